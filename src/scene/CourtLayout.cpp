#include "scene/CourtLayout.h"

#include <cmath>
#include <stdexcept>

#include "common/Team.h"

namespace hw::court {

namespace {

struct Builder {
    std::vector<SolidPart>& parts;
    std::string parent;

    SolidPart& Box(std::string name, Vec3 centre, Vec3 size, Look look, Vec3 colour = Vec3(1.f),
                   Layer layer = Layer::Walls) {
        SolidPart p;
        p.name = std::move(name);
        p.centre = centre;
        p.size = size;
        p.look = look;
        p.colour = colour;
        p.layer = layer;
        p.parent = parent;
        parts.push_back(std::move(p));
        return parts.back();
    }
    // A query-only volume: nothing bounces off it and nothing draws it.
    SolidPart& Volume(std::string name, Vec3 centre, Vec3 size, Layer layer) {
        SolidPart& p = Box(std::move(name), centre, size, Look::None, Vec3(1.f), layer);
        p.trigger = true;
        return p;
    }
};

void Arena(std::vector<SolidPart>& parts) {
    Builder b{parts, "Court"};
    SolidPart& floor = b.Box("Floor", Vec3(0.f), Vec3(2 * kWallX, 0.f, 2 * kWallZ), Look::Floor, Vec3(1.f),
                             Layer::Ground);
    floor.shape = PartShape::Plane;
    floor.surface = Material{0.7f, 0.8f};

    // The boards round the court, and above them the unseen barrier up to kBarrierTop.
    const Material wall{0.5f, 0.5f};
    const float t = kWallThickness, h = kWallHeight, barrier = kBarrierTop - kWallHeight;
    const Vec3 board(0.08f, 0.09f, 0.12f);
    for (float s : {1.f, -1.f}) {
        const std::string ew = s > 0 ? "East" : "West", ns = s > 0 ? "North" : "South";
        const Vec3 endSize(t, h, 2 * kWallZ + 2 * t), sideSize(2 * kWallX, h, t);
        const Vec3 endAt(s * (kWallX + t / 2), 0.f, 0.f), sideAt(0.f, 0.f, s * (kWallZ + t / 2));
        b.Box("Wall" + ew, endAt + Vec3(0, h / 2, 0), endSize, Look::Wall, board).surface = wall;
        b.Box("Wall" + ns, sideAt + Vec3(0, h / 2, 0), sideSize, Look::Wall, board).surface = wall;
        b.Box("Barrier" + ew, endAt + Vec3(0, h + barrier / 2, 0), Vec3(t, barrier, endSize.z), Look::None).surface =
            wall;
        b.Box("Barrier" + ns, sideAt + Vec3(0, h + barrier / 2, 0), Vec3(sideSize.x, barrier, t), Look::None)
            .surface = wall;
    }

    // Stand rows on all four sides, rising away from the court, and blocks in the corners.
    struct Side {
        const char* name;
        Vec3 wall, out;
        bool alongX;
    };
    const Side sides[] = {{"North", {0, 0, kWallZ}, {0, 0, 1}, true},
                          {"South", {0, 0, -kWallZ}, {0, 0, -1}, true},
                          {"East", {kWallX, 0, 0}, {1, 0, 0}, false},
                          {"West", {-kWallX, 0, 0}, {-1, 0, 0}, false}};
    for (const Side& side : sides) {
        const float length = side.alongX ? 2 * kWallX : 2 * kWallZ;
        for (int row = 0; row < kStandRows; ++row) {
            const float top = RowTop(row);
            const Vec3 at = side.wall + side.out * (kStandGap + (static_cast<float>(row) + 0.5f) * kRowDepth) +
                            Vec3(0, top / 2, 0);
            const Vec3 size = side.alongX ? Vec3(length, top, kRowDepth) : Vec3(kRowDepth, top, length);
            const Vec3 tone = row % 2 ? Vec3(0.3f, 0.31f, 0.35f) : Vec3(0.34f, 0.35f, 0.39f);
            b.Box(std::string("Stand") + side.name + std::to_string(row), at, size, Look::Stand, tone);
        }
    }
    const float d = StandDepth(), cornerTop = RowTop(kStandRows - 1);
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            b.Box(std::string("StandCorner") + (sz > 0 ? "North" : "South") + (sx > 0 ? "East" : "West"),
                  Vec3(sx * (kWallX + d / 2), cornerTop / 2, sz * (kWallZ + d / 2)), Vec3(d, cornerTop, d),
                  Look::Stand, Vec3(0.16f, 0.17f, 0.2f));

    // The shell: back walls up to the roof, the roof and its beams, a band of suites over the stands.
    const float ox = kWallX + d, oz = kWallZ + d, top = kShellTop;
    const Vec3 back(0.07f, 0.08f, 0.11f), roof(0.035f, 0.04f, 0.055f), beam(0.09f, 0.1f, 0.13f),
        suites(0.12f, 0.13f, 0.17f);
    for (float s : {1.f, -1.f}) {
        const std::string ew = s > 0 ? "East" : "West", ns = s > 0 ? "North" : "South";
        b.Box("ShellWall" + ew, Vec3(s * (ox + 0.5f), top / 2, 0), Vec3(1.f, top, 2 * oz + 2), Look::Shell, back);
        b.Box("ShellWall" + ns, Vec3(0, top / 2, s * (oz + 0.5f)), Vec3(2 * ox + 2, top, 1.f), Look::Shell, back);
    }
    b.Box("Roof", Vec3(0, top + 0.25f, 0), Vec3(2 * ox + 2, 0.5f, 2 * oz + 2), Look::Shell, roof);
    for (int i = -4; i <= 4; ++i)
        b.Box("RoofBeam" + std::to_string(i + 4), Vec3(static_cast<float>(i) * 10.f, top - 0.6f, 0),
              Vec3(0.5f, 1.2f, 2 * oz), Look::Shell, beam);
    for (float s : {1.f, -1.f}) {
        const std::string ew = s > 0 ? "East" : "West", ns = s > 0 ? "North" : "South";
        b.Box("Suites" + ew, Vec3(s * (ox - 0.3f), 8.6f, 0), Vec3(0.6f, 2.2f, 2 * oz), Look::Shell, suites);
        b.Box("Suites" + ns, Vec3(0, 8.6f, s * (oz - 0.3f)), Vec3(2 * ox, 2.2f, 0.6f), Look::Shell, suites);
    }
}

// One hoop. Distances run from the rim centre back towards the baseline (`away`).
void Hoop(std::vector<SolidPart>& parts, bool blue) {
    const std::string side = blue ? "Blue" : "Red";
    Builder b{parts, side + "Hoop"};
    const float away = blue ? 1.f : -1.f;
    const float x0 = away * kHoopX, y = kRimHeight;
    auto at = [&](float back, float height) { return Vec3(x0 + away * back, height, 0.f); };

    const Material rimSurface{0.4f, 0.6f};
    const Vec3 orange(1.f, 0.36f, 0.05f);
    SolidPart& rim = b.Box(side + "Rim", at(0.f, y), Vec3(2 * kRimRadius, 2 * kRimTube, 2 * kRimRadius),
                           Look::Rim, orange, Layer::Default);
    rim.shape = PartShape::Ring;
    rim.surface = rimSurface;
    // The bracket from the rim's back to the board.
    const float bracketFrom = kRimRadius - 0.02f, bracketTo = kBoardFront + 0.03f;
    b.Box(side + "RimBracket", at((bracketFrom + bracketTo) / 2, y - 0.01f),
          Vec3(bracketTo - bracketFrom, 0.04f, 0.14f), Look::Rim, orange, Layer::Default)
        .surface = rimSurface;
    b.Box(side + "Backboard", at(kBoardFront + kBoardDepth / 2, kBoardBottom + kBoardHeight / 2),
          Vec3(kBoardDepth, kBoardHeight, kBoardWidth), Look::Board, Vec3(0.96f))
        .surface = Material{0.5f, 0.5f};

    // The stanchion behind the baseline: padded base, post, arm to the board's back, a brace.
    const float post = 4.3f, armEnd = kBoardFront + 0.01f;
    const Vec3 steel(0.16f, 0.17f, 0.2f);
    b.Box(side + "Post", at(post, 2.65f), Vec3(0.26f, 3.3f, 0.26f), Look::Stanchion, steel);
    b.Box(side + "PostArm", at((post + armEnd) / 2, y + 0.55f), Vec3(post - armEnd, 0.2f, 0.2f),
          Look::Stanchion, steel);
    b.Box(side + "BoardMount", at(kBoardFront + 0.09f, y + 0.5f), Vec3(0.08f, 0.7f, 0.5f), Look::Stanchion, steel);
    const float rise = 1.f, run = 2.6f;
    SolidPart& brace = b.Box(side + "PostBrace", at(post - run / 2, y + 0.05f),
                             Vec3(std::sqrt(run * run + rise * rise), 0.12f, 0.12f), Look::Stanchion, steel);
    // Its end at the post is the lower one.
    brace.rotation = math::FromEuler(Vec3(0.f, 0.f, -away * glm::degrees(std::atan2(rise, run))));
    const Vec3 team(TeamColor(blue ? Team::Blue : Team::Red));
    b.Box(side + "PostPad", at(post + 0.3f, 0.5f), Vec3(1.4f, 1.f, 1.6f), Look::Pad, team);
    b.Box(side + "PostPadTop", at(post - 0.1f, 1.45f), Vec3(0.3f, 0.9f, 0.3f), Look::Pad, team);

    // Query volumes: the net the ball drops through, the goal volume below the rim centre, and the
    // aiming plane at the hoop's depth for the crosshair ray. The plane fills the arena's whole
    // cross-section, floor to roof and out to the back walls, so wherever the player looks the shot
    // goes there (above the hoop too). It is a thin slab: thinner, the physics' ray test starts
    // missing its far corners; the shot reads the hit on its middle plane.
    b.Volume(side + "NetVolume", at(0.f, y - 0.25f), Vec3(kRimRadius * 1.6f, 0.5f, kRimRadius * 1.6f),
             Layer::Default);
    b.Volume(blue ? "inGoalBlue" : "inGoalRed", at(0.f, y - kGoalVolumeDrop), kGoalVolumeHalf * 2.f, Layer::Default);
    b.Volume(side + "PredictWall", at(0.f, kShellTop / 2), Vec3(0.1f, kShellTop, 2 * (kWallZ + StandDepth())),
             Layer::PredictWalls);
}

void Lobby(std::vector<SolidPart>& parts) {
    Builder b{parts, "Lobby"};
    const Vec3 c = kLobby;
    const float hx = kLobbyHalfX, z0 = kLobbyMinZ, z1 = kLobbyMaxZ, zc = (z0 + z1) / 2, depth = z1 - z0;
    const Vec3 deck(0.2f, 0.21f, 0.25f), frame(0.14f, 0.15f, 0.18f);
    b.Box("LobbyDeck", Vec3(0, c.y - 0.15f, zc), Vec3(2 * hx, 0.3f, depth), Look::Deck, deck, Layer::Ground);
    for (float x : {-hx + 0.4f, hx - 0.4f})
        b.Box(x < 0 ? "LobbySupportWest" : "LobbySupportEast", Vec3(x, (c.y - 0.3f) / 2, z1 - 0.4f),
              Vec3(0.4f, c.y - 0.3f, 0.4f), Look::Deck, frame);
    b.Box("LobbyBackWall", Vec3(0, c.y + 2.f, z1 + 0.15f), Vec3(2 * hx, 4.f, 0.3f), Look::Deck, frame);
    // Railings: the glazed front over the court and the two sides; the back wall closes the rest.
    const float rail = 0.07f, railY = c.y + kRailTop / 2;
    const Vec3 steel(0.8f, 0.82f, 0.86f);
    b.Box("LobbyRailFront", Vec3(0, railY, z0 + 0.1f), Vec3(2 * hx, kRailTop, rail), Look::Rail, steel).glazed = true;
    for (float x : {-hx + 0.1f, hx - 0.1f})
        b.Box(x < 0 ? "LobbyRailWest" : "LobbyRailEast", Vec3(x, railY, zc), Vec3(rail, kRailTop, depth), Look::Rail,
              steel);
}

std::vector<SolidPart> Build() {
    std::vector<SolidPart> parts;
    Arena(parts);
    Hoop(parts, false);
    Hoop(parts, true);
    Lobby(parts);
    return parts;
}

}  // namespace

const std::vector<SolidPart>& Layout() {
    static const std::vector<SolidPart> parts = Build();
    return parts;
}

const SolidPart& Part(std::string_view name) {
    for (const SolidPart& p : Layout())
        if (p.name == name) return p;
    throw std::out_of_range("the court has no part named " + std::string(name));
}

}  // namespace hw::court
