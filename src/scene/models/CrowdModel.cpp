#include "scene/models/CrowdModel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>


#include "scene/models/CharacterModel.h"
#include "platform/render/Geometry.h"
#include "platform/render/MeshBuilder.h"
#include "scene/models/Models.h"

namespace hw::render {

namespace {

// Small deterministic generator (splitmix64) so a seed always builds the same crowd.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Unit() { return float(Next() >> 40) / float(1ull << 24); }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Unit(); }
    int Index(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t s_;
};

// Vertex colours of the template name what each vertex wears; members replace them.
const glm::vec4 kShirt(1, 0, 0, 1), kSkin(0, 1, 0, 1), kLegs(0, 0, 1, 1), kHair(1, 1, 0, 1);
enum Part { kBody = 0, kIdleArms = 1, kJumpArms = 2, kClapArms = 3 };

glm::mat4 At(float x, float y, float z) {
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

// One spectator sitting on a seat at the origin, facing +z, with the arms of one mood: hanging
// while idle, else those of the cheering style. Nobody sees the bottoms of boxes. The lean one
// (half the triangles) wears its hanging arms inside a wider shirt, keeps only the tops and fronts
// of its legs and its raised arms' fronts and backs: seen from the court's cameras the stands
// look the same, a few pixels to a spectator.
Mesh SpectatorTemplate(bool cheering, bool claps, bool lean = false) {
    const unsigned open = kBoxAll & ~kBoxBottom;
    MeshBuilder b;
    b.Custom({0, 0, 0, kBody})
        .Color(kLegs)
        .Box({0.34f, 0.13f, 0.42f}, At(0, 0.065f, 0.1f), lean ? kBoxTop | kBoxFront : open & ~kBoxBack);
    const bool armsInShirt = lean && !cheering;
    b.Color(kShirt).Box({armsInShirt ? 0.58f : 0.4f, 0.52f, 0.24f}, At(0, 0.39f, -0.06f), open);
    b.Color(kSkin).Box({0.22f, 0.25f, 0.22f}, At(0, 0.785f, -0.04f), open);
    const unsigned arms = lean ? kBoxFront | kBoxBack | kBoxTop : kBoxAll;
    for (float s : {-1.0f, 1.0f}) {
        if (armsInShirt)
            continue;
        else if (!cheering)
            b.Custom({0, 0, 0, kIdleArms})
                .Color(kShirt)
                .Box({0.09f, 0.42f, 0.12f}, At(s * 0.245f, 0.37f, -0.03f), open);
        else if (claps)
            b.Custom({0, 0, 0, kClapArms})
                .Color(kShirt)
                .Box({0.1f, 0.11f, 0.36f}, Place({s * 0.11f, 0.56f, 0.12f}, {0, s * 14, 0}),
                     lean ? kBoxTop | kBoxFront | (s < 0 ? kBoxLeft : kBoxRight) : kBoxAll);
        else
            b.Custom({0, 0, 0, kJumpArms})
                .Color(kShirt)
                .Box({0.1f, 0.46f, 0.12f}, Place({s * 0.29f, 0.95f, -0.05f}, {0, 0, -s * 18}), arms);
    }
    Mesh m = b.Build();
    // The top of the head is the hair.
    for (std::size_t v = 0; v < m.positions.size(); ++v)
        if (m.colors[v] == kSkin && m.normals[v].y > 0.5f) m.colors[v] = kHair;
    return m;
}

// A spectator far away: a card of three quads, the tops of the legs, the shirt (as wide as the
// lean spectator's, arms inside, while seated) and the head (skin below, hair on top), and for a
// cheering jumper two raised arms. Every corner sits on the spectator's axis; its uv is the
// corner's offset in metres (right, up), which the crowd shader turns about the vertical to face
// the camera, so the card reads from any side. Parts are tagged 4 and up (card body 4, raised
// arms 6). Lit as if facing the court and tilted up a little: fronts and tops are what is seen.
Mesh CardTemplate(bool cheering, bool claps) {
    Mesh m;
    const glm::vec3 axis(0.0f, 0.0f, -0.05f);
    const glm::vec3 normal = glm::normalize(glm::vec3(0.0f, 0.35f, 1.0f));
    // Corners bottom-left, bottom-right, top-right, top-left as the camera sees them.
    auto quad = [&](std::initializer_list<glm::vec2> corners, const glm::vec4& low, const glm::vec4& high,
                    float part) {
        const auto base = std::uint32_t(m.positions.size());
        int i = 0;
        for (const glm::vec2& c : corners) {
            m.positions.push_back(axis);
            m.normals.push_back(normal);
            m.colors.push_back(i++ < 2 ? low : high);
            m.uvs.push_back(c);
            m.custom.push_back({0.0f, 0.0f, 0.0f, part});
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    const float shirt = cheering ? 0.21f : 0.29f;  // half widths
    quad({{-0.17f, -0.08f}, {0.17f, -0.08f}, {0.17f, 0.12f}, {-0.17f, 0.12f}}, kLegs, kLegs, 4.0f);
    quad({{-shirt, 0.12f}, {shirt, 0.12f}, {shirt, 0.67f}, {-shirt, 0.67f}}, kShirt, kShirt, 4.0f);
    quad({{-0.11f, 0.67f}, {0.11f, 0.67f}, {0.11f, 0.92f}, {-0.11f, 0.92f}}, kSkin, kHair, 4.0f);
    if (cheering && !claps) {
        quad({{-0.28f, 0.55f}, {-0.18f, 0.55f}, {-0.3f, 1.04f}, {-0.4f, 1.04f}}, kShirt, kShirt, 6.0f);
        quad({{0.18f, 0.55f}, {0.28f, 0.55f}, {0.4f, 1.04f}, {0.3f, 1.04f}}, kShirt, kShirt, 6.0f);
    }
    return m;
}

void Append(Mesh& mesh, const Mesh& tmpl, const glm::mat4& place, const glm::vec4 (&colors)[4],
            const glm::vec4& custom, bool card = false) {
    const glm::mat3 turn(place);
    const std::uint32_t base = std::uint32_t(mesh.positions.size());
    for (std::size_t v = 0; v < tmpl.positions.size(); ++v) {
        mesh.positions.push_back(glm::vec3(place * glm::vec4(tmpl.positions[v], 1.0f)));
        mesh.normals.push_back(turn * tmpl.normals[v]);
        const glm::vec4 c = tmpl.colors[v];
        mesh.colors.push_back(c == kShirt  ? colors[0]
                              : c == kSkin ? colors[1]
                              : c == kLegs ? colors[2]
                                           : colors[3]);
        mesh.uvs.push_back(card ? tmpl.uvs[v] : glm::vec2(0.0f));
        mesh.custom.push_back({custom.x, custom.y, custom.z, tmpl.custom[v].w});
    }
    for (std::uint32_t i : tmpl.indices) mesh.indices.push_back(base + i);
}

glm::vec4 ShirtColor(Rng& rng, bool redSide) {
    static constexpr glm::vec4 kOthers[] = {{0.95f, 0.95f, 0.93f, 1}, {0.12f, 0.12f, 0.14f, 1},
                                            {0.55f, 0.56f, 0.6f, 1},  {0.95f, 0.8f, 0.2f, 1},
                                            {0.2f, 0.6f, 0.3f, 1},    {0.95f, 0.55f, 0.15f, 1}};
    if (rng.Unit() < 0.55f) {
        const glm::vec4 team = redSide ? TeamColor(Team::Red) : TeamColor(Team::Blue);
        return glm::vec4(glm::vec3(team) * rng.Range(0.75f, 1.1f), 1.0f);
    }
    return kOthers[rng.Index(6)];
}

glm::vec4 HairColor(Rng& rng) {
    static constexpr glm::vec4 kHairs[] = {{0.08f, 0.06f, 0.05f, 1},
                                           {0.25f, 0.15f, 0.08f, 1},
                                           {0.75f, 0.6f, 0.3f, 1},
                                           {0.6f, 0.6f, 0.6f, 1},
                                           {0.45f, 0.2f, 0.08f, 1}};
    return kHairs[rng.Index(5)];
}

}  // namespace

CrowdModel::CrowdModel(std::uint32_t seed, float occupancy) {
    material_ = std::make_shared<Material>(ShaderKind::Crowd);
    material_->SetColor("_Color", glm::vec4(1.0f));
    material_->SetFloat("_Specular", 0.08f);
    material_->SetFloat("_Cheer", 0.0f);
    const std::vector<glm::vec4> skins = CharacterModel::SkinColors();
    Rng rng(seed);
    std::map<int, int> chunkOf, freeChunkOf;  // (stand side, 10 m stretch) -> chunk
    std::vector<std::vector<SeatPlace>> free;
    for (const SeatPlace& seat : StandSeats()) {
        const int side = int(seat.yawDeg) + 360;
        const int stretch =
            int(std::floor((std::abs(seat.yawDeg) == 90.0f ? seat.position.z : seat.position.x) / 10.0f));
        const int key = side * 64 + stretch + 32;
        if (rng.Unit() >= std::clamp(occupancy, 0.0f, 1.0f)) {
            const auto [it, added] = freeChunkOf.try_emplace(key, int(free.size()));
            if (added) {
                free.emplace_back();
                freeSeats_.emplace_back();
            }
            free[std::size_t(it->second)].push_back(seat);
            freeSeats_[std::size_t(it->second)].where.Add(seat);
            continue;
        }
        const auto [it, added] = chunkOf.try_emplace(key, int(chunks_.size()));
        if (added) {
            for (auto* set : {&chunks_, &cheerChunks_, &leanChunks_, &leanCheerChunks_, &cardChunks_, &cardCheerChunks_})
                set->push_back(std::make_shared<Mesh>());
            stretches_.emplace_back();
        }
        stretches_[std::size_t(it->second)].Add(seat);
        Member m;
        m.chunk = it->second;
        m.place = Place(seat.position, {0, seat.yawDeg, 0});
        m.shirt = ShirtColor(rng, seat.redSide);
        m.skin = skins[std::size_t(rng.Index(int(skins.size())))];
        m.legs = glm::vec4(rng.Range(0.1f, 0.3f), rng.Range(0.1f, 0.25f), rng.Range(0.15f, 0.35f), 1.0f);
        m.hair = HairColor(rng);
        m.phase = rng.Unit();
        members_.push_back(m);
    }
    for (std::size_t i = 0; i < free.size(); ++i) {
        freeSeats_[i].full = SeatsMesh(free[i]);
        freeSeats_[i].lean = SeatsMesh(free[i], SeatFaces::Lean);
        freeSeats_[i].far = SeatsMesh(free[i], SeatFaces::Far);
    }
    Reroll(seed ^ 0x5bd1e995u);
}

void CrowdModel::Reroll(std::uint32_t seed) {
    Rng rng(seed);
    for (Member& m : members_) {
        m.speed = rng.Range(0.7f, 1.0f);
        m.claps = rng.Unit() >= 0.5f;
    }
    Rebuild();
}

void CrowdModel::Rebuild() {
    const Mesh idle = SpectatorTemplate(false, false), jumper = SpectatorTemplate(true, false),
               clapper = SpectatorTemplate(true, true), leanIdle = SpectatorTemplate(false, false, true),
               leanJumper = SpectatorTemplate(true, false, true), leanClapper = SpectatorTemplate(true, true, true);
    const Mesh card = CardTemplate(false, false), cardJumper = CardTemplate(true, false),
               cardClapper = CardTemplate(true, true);
    for (auto* set : {&chunks_, &cheerChunks_, &leanChunks_, &leanCheerChunks_, &cardChunks_, &cardCheerChunks_})
        for (auto& c : *set) c->Clear();
    for (const Member& m : members_) {
        const glm::vec4 colors[4] = {m.shirt, m.skin, m.legs, m.hair};
        const glm::vec4 custom{m.phase, m.speed, m.claps ? 1.0f : 0.0f, 0.0f};
        const std::size_t chunk = std::size_t(m.chunk);
        Append(*chunks_[chunk], idle, m.place, colors, custom);
        Append(*cheerChunks_[chunk], m.claps ? clapper : jumper, m.place, colors, custom);
        Append(*leanChunks_[chunk], leanIdle, m.place, colors, custom);
        Append(*leanCheerChunks_[chunk], m.claps ? leanClapper : leanJumper, m.place, colors, custom);
        Append(*cardChunks_[chunk], card, m.place, colors, custom, true);
        Append(*cardCheerChunks_[chunk], m.claps ? cardClapper : cardJumper, m.place, colors, custom, true);
    }
}

void CrowdModel::Idle() {
    target_ = 0.0f;
}

void CrowdModel::Cheer(std::uint32_t seed) {
    Reroll(seed);
    target_ = 1.0f;
}

void CrowdModel::Update(float dt) {
    const float k = std::clamp(dt * 4.0f, 0.0f, 1.0f);
    SetCheerAmount(cheer_ + (target_ - cheer_) * k);
}

void CrowdModel::SetCheerAmount(float amount) {
    cheer_ = std::clamp(amount, 0.0f, 1.0f);
    material_->SetFloat("_Cheer", cheer_);
}

float CrowdModel::JumperShare() const {
    if (members_.empty()) return 0.0f;
    int jumpers = 0;
    for (const Member& m : members_) jumpers += m.claps ? 0 : 1;
    return float(jumpers) / float(members_.size());
}

float CrowdModel::MemberSpeed(int member) const {
    if (member < 0 || member >= MemberCount()) return 0.0f;
    return members_[std::size_t(member)].speed;
}

const std::vector<std::shared_ptr<Mesh>>& CrowdModel::Chunks(bool lean) const {
    if (lean) return cheer_ > 0.5f ? leanCheerChunks_ : leanChunks_;
    return cheer_ > 0.5f ? cheerChunks_ : chunks_;
}

const std::vector<std::shared_ptr<Mesh>>& CrowdModel::Cards() const {
    return cheer_ > 0.5f ? cardCheerChunks_ : cardChunks_;
}

void CrowdModel::Stretch::Add(const SeatPlace& seat) {
    seats.Add(seat.position);
    if (int(rows.size()) <= seat.row) rows.resize(std::size_t(seat.row) + 1);
    rows[std::size_t(seat.row)].Add(seat.position);
}

float CrowdModel::Stretch::Distance(const glm::vec3& eye) const {
    return glm::length(glm::max(glm::max(seats.min - eye, eye - seats.max), glm::vec3(0.0f)));
}

bool CrowdModel::Stretch::InView(const Frustum& view) const {
    // Row by row: the stands slope, so one box around a whole stretch reaches far over its seats.
    for (const Bounds& row : rows) {
        if (row.Empty()) continue;
        // Where the row's members can reach: sway, arms, a jump with the arms up (a seat less).
        if (view.BoxVisible(row.min - glm::vec3(0.7f, 0.3f, 0.7f), row.max + glm::vec3(0.7f, 1.7f, 0.7f)))
            return true;
    }
    return false;
}

void CrowdModel::Emit(RenderList& list) const {
    const auto& full = Chunks();
    const auto& lean = Chunks(true);
    const auto& cards = Cards();
    const glm::vec3 eye = list.camera.position;
    const Frustum view(list.camera.ViewProjection());
    for (std::size_t i = 0; i < full.size(); ++i) {
        // The renderer's test of a chunk's bounding sphere keeps the stands under and behind the
        // overview's camera, a quarter of the crowd, which the rows' boxes rule out.
        const Stretch& where = stretches_[i];
        if (!where.InView(view)) continue;
        list.Add(full[i], material_, glm::mat4(1.0f), false);
        list.items.back().lean = where.Distance(eye) >= kCardsBeyond ? cards[i] : lean[i];
    }
}

void CrowdModel::EmitFreeSeats(RenderList& list, const std::shared_ptr<const Material>& material) const {
    const glm::vec3 eye = list.camera.position;
    const Frustum view(list.camera.ViewProjection());
    for (const FreeSeatChunk& c : freeSeats_) {
        if (!c.where.InView(view)) continue;
        list.Add(c.full, material, glm::mat4(1.0f), false);
        list.items.back().lean = c.where.Distance(eye) >= kCardsBeyond ? c.far : c.lean;
    }
}

}  // namespace hw::render
