// Procedural models of the arena.
//
// [SECTION] Helpers         noise, placement, flat pieces
// [SECTION] Textures        wood floor, ball, net, LED boards, scoreboard
// [SECTION] Model           parts and emission
// [SECTION] Court           floor, paint, lines
// [SECTION] Arena           walls, stands, seats, roof, light rig, scoreboard
// [SECTION] Hoop, ball, lobby, blob shadow
// [SECTION] Lighting
#include "scene/models/Models.h"
#include "scene/CourtLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>


#include "platform/render/Geometry.h"
#include "platform/render/ImageCache.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/TextTexture.h"

namespace hw::render {

using namespace court;

namespace {

// [SECTION] Helpers ----------------------------------------------------------------------------

float Hash(int x, int y, int seed) {
    // Unsigned arithmetic lets the products wrap without undefined behaviour. The result depends
    // on the arguments alone, so a texture comes out the same on each run.
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 24 bits fit a float exactly, so the result is in [0, 1) and never reaches 1. Callers
    // that scale it by a size rely on that to stay below the size.
    return float((h ^ (h >> 16)) & 0xffffffu) / float(0x1000000);
}

// Smooth value noise that repeats every `period` cells.
float Noise(float x, float y, int period, int seed) {
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - float(xi), fy = y - float(yi);
    auto h = [&](int a, int b) {
        // The second modulo brings negative cells into range: with a period of 21, cell -1 becomes
        // 20. The period must be above zero.
        return Hash(((a % period) + period) % period, ((b % period) + period) % period, seed);
    };
    // Smoothstep weights have zero slope at the cell borders, which hides the lattice that plain
    // linear mixing would show.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = glm::mix(h(xi, yi), h(xi + 1, yi), sx);
    const float bottom = glm::mix(h(xi, yi + 1), h(xi + 1, yi + 1), sx);
    return glm::mix(top, bottom, sy);
}

Rgba8 ToRgba8(const glm::vec3& c, float a = 1.0f) {
    // Clamping comes first so that no channel leaves the byte range; the added half rounds to
    // nearest, and a full 1.0 becomes 255.5, which is cut to 255.
    return Rgba8(glm::vec4(glm::clamp(c, 0.0f, 1.0f), glm::clamp(a, 0.0f, 1.0f)) * 255.0f + 0.5f);
}

glm::mat4 At(float x, float y, float z) {
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

// A flat strip on the floor from a to b (x, z), `width` wide, at height y.
void FloorStrip(MeshBuilder& b, glm::vec2 a, glm::vec2 c, float width, float y) {
    const glm::vec2 d = c - a;
    const float len = glm::length(d);
    if (len <= 0.0f) return;
    // A positive yaw turns +x towards -z, hence the minus sign: a strip running along +z has d =
    // (0, 1) and gets -90 degrees. The ends stop square at the two points, so callers lengthen
    // strips themselves where corners must close.
    const float yaw = glm::degrees(std::atan2(-d.y, d.x));
    const glm::vec2 mid = (a + c) * 0.5f;
    b.Plane({len, width}, {1, 1}, {1, 1}, Place({mid.x, y, mid.y}, {0, yaw, 0}));
}

// An upright quad facing `normal` (horizontal), reading left to right for a viewer facing it.
void FacingQuad(MeshBuilder& b, const glm::vec3& center, const glm::vec3& normal, float width, float height) {
    const glm::vec3 up(0, 1, 0);
    // For a normal of -z this gives +x as the viewer's right. A vertical normal would make the
    // cross product zero, which cannot be normalised.
    const glm::vec3 right = glm::normalize(glm::cross(up, -normal)) * (width * 0.5f);
    const glm::vec3 u = up * (height * 0.5f);
    b.Quad(center - right - u, center + right - u, center + right + u, center - right + u, normal);
}

std::shared_ptr<Material> LitTextured(const std::shared_ptr<Texture>& tex, const glm::vec4& color,
                                      glm::vec2 tiling = {1, 1}) {
    // Each call makes a new material, so pieces that share a texture can still have their own
    // gloss, tint and tiling.
    auto m = Material::Lit(color);
    m->SetTexture("_MainTex", tex);
    m->SetTextureScale("_MainTex", tiling);
    return m;
}

// The stands' four sides: the wall line, the way out of the court, the way along, its length.
struct StandSide {
    glm::vec3 wall;
    glm::vec3 out;
    glm::vec3 along;
    float length;
    float yawDeg;  // spectators face back into the court
};

constexpr int kSides = 4;
// StandSeats tests these indices directly, 0 for the stand under the lobby and 3 for Red's end, so
// renumbering the sides means changing it as well. Any other index falls through to the west side.
StandSide Side(int i) {
    switch (i) {
        case 0:
            return {{0, 0, kWallZ}, {0, 0, 1}, {1, 0, 0}, 2 * kWallX, 180.0f};  // north, under the lobby
        case 1:
            return {{0, 0, -kWallZ}, {0, 0, -1}, {1, 0, 0}, 2 * kWallX, 0.0f};  // south
        case 2:
            return {{kWallX, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2 * kWallZ, -90.0f};  // east, Blue's end
        default:
            return {{-kWallX, 0, 0}, {-1, 0, 0}, {0, 0, 1}, 2 * kWallZ, 90.0f};  // west, Red's end
    }
}

// [SECTION] Textures ---------------------------------------------------------------------------

// Raise when the drawing of a cached image changes: the old files are then built again.
constexpr std::uint32_t kTextureVersion = 1;

template <typename Build>
Image Cached(const char* name, Build build) {
    // The cache knows an image by name and version alone, not by its size. That is why the names
    // carry the size, as in "floor512": a new size needs a new name.
    return ImageCache::Shared().Get(name, kTextureVersion, build);
}

Image LedBoardImage() {
    TextStyle s;
    s.textColor = glm::vec4(1.0f, 0.55f, 0.15f, 1.0f);
    s.outlineColor = glm::vec4(0.6f, 0.15f, 0.02f, 1.0f);
    s.outline = 2;
    s.padding = 0;
    s.scale = 6;
    const Image text = TextTexture::RenderImage("HOOPWIRE * 3 ON 3 * ARCADE HOOPS *", s);
    // The board leaves 20 pixels free on either side of the text. The star at the end of the text
    // parts one repeat from the next when the materials tile the image along the walls.
    Image img(std::max(text.Width() + 40, 64), 64, ToRgba8({0.02f, 0.025f, 0.05f}));
    for (int y = 0; y < img.Height(); y += 4)  // LED rows
        for (int x = 0; x < img.Width(); ++x) img.Set(x, y, ToRgba8({0.01f, 0.01f, 0.02f}));
    const int oy = (img.Height() - text.Height()) / 2;
    // The text goes on after the dark rows, so they show in the background and don't cut through
    // the letters. Blending keeps the soft or empty pixels of the text from punching holes in the
    // panel.
    for (int y = 0; y < text.Height(); ++y)
        for (int x = 0; x < text.Width(); ++x) img.Blend(20 + x, oy + y, text.At(x, y));
    return img;
}

// The image takes its size from the text, and the quad that shows it stretches it to its own
// shape, so a longer text looks narrower on the same quad.
Image BannerImage(std::string_view text, const glm::vec3& panel) {
    TextStyle s;
    s.textColor = glm::vec4(1.0f);
    s.outline = 0;
    s.panelColor = glm::vec4(panel, 1.0f);
    s.cornerRadius = 0;
    s.padding = 10;
    s.scale = 6;
    return TextTexture::RenderImage(text, s);
}

}  // namespace

Image WoodFloorImage(int size) {
    size = std::clamp(size, 64, 2048);
    Image img(size, size);
    const int planks = 32;  // 4 m of floor per repeat: 12.5 cm boards
    // Whole pixel rows per board: a size of 512 gives 16. Use sizes that divide by 32, so that the
    // boards fill the image to its last row.
    const int boardH = size / planks;
    // The second joint lies between a half and three quarters of the width after the first,
    // wrapped round. At 512 pixels for 4 m, one board of the row is thus 2 to 3 m long and the
    // other 1 to 2 m.
    for (int row = 0; row < planks; ++row) {
        // Board joints along the row, staggered per row, wrapping so the texture tiles.
        const int jointA = int(Hash(row, 1, 7) * size),
                  jointB = (jointA + size / 2 + int(Hash(row, 2, 7) * size / 4)) % size;
        for (int y = row * boardH; y < (row + 1) * boardH; ++y) {
            for (int x = 0; x < size; ++x) {
                // True between the two joints only. The pieces left of the first joint and right
                // of the last get the same tone, because they are one board running across the
                // texture's edge.
                const bool secondBoard = (x >= std::min(jointA, jointB)) != (x >= std::max(jointA, jointB));
                const float tone = Hash(row, secondBoard ? 5 : 3, 11);
                // Dividing x by far more than y draws the noise out along the board: a grain cell
                // is 24 pixels long and 1.5 high. The row number in the seed gives each row its
                // own pattern.
                const float grain = Noise(float(x) / 24.0f, float(y) / 1.5f, size / 24, row);
                const float streak = Noise(float(x) / 6.0f, float(y) / 0.8f, size / 6, 3 * row + 1);
                glm::vec3 c = glm::vec3(0.84f, 0.59f, 0.35f) * (0.9f + 0.16f * tone);
                c *= 0.9f + 0.12f * grain - 0.06f * streak * streak;
                // Seams are one pixel wide, about 8 mm at 512 pixels. Only the upper edge of a row
                // is darkened, as its lower edge is the next row's seam.
                const bool seam = y == row * boardH || x == jointA || x == jointB;
                if (seam) c *= 0.72f;
                img.Set(x, y, ToRgba8(c));
            }
        }
    }
    return img;
}

Image WoodGrainImage(int size) {
    Image img = WoodFloorImage(size);
    // Doubles keep the sum exact enough over hundreds of thousands of pixels; 512 by 512 already
    // has 262,144.
    double sum = 0.0;
    auto lum = [](Rgba8 c) { return 0.3 * c.x + 0.59 * c.y + 0.11 * c.z; };
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) sum += lum(img.At(x, y));
    const double mean = sum / (double(img.Width()) * img.Height());
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            // Dividing by the mean takes the wood's own brightness out, so a paint colour
            // multiplied by this image stays close to the chosen one, at about 0.93 of it. Pixels
            // more than about 7.5% brighter than the mean clip to white.
            const float g = float(std::clamp(lum(img.At(x, y)) / mean * 0.93, 0.0, 1.0));
            img.Set(x, y, ToRgba8(glm::vec3(g)));
        }
    return img;
}

Image BallImage(int width, int height) {
    width = std::clamp(width, 16, 4096);
    height = std::clamp(height, 8, 2048);
    Image img(width, height);
    const glm::vec3 leather(0.86f, 0.36f, 0.1f), seam(0.07f, 0.05f, 0.04f);
    for (int y = 0; y < height; ++y) {
        // Image rows are top first; v = 1 is the ball's top.
        const float lat = glm::half_pi<float>() - glm::pi<float>() * (float(y) + 0.5f) / float(height);
        for (int x = 0; x < width; ++x) {
            const float lon = glm::two_pi<float>() * (float(x) + 0.5f) / float(width);
            // Each pixel becomes a point on the unit sphere, and the seams are measured there.
            // Measured in the image they would swell and pinch towards the poles, where one row
            // covers a tiny circle.
            const glm::vec3 d(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            // Equator, the meridian through x = 0 and the two curved seams around the x axis.
            const float dist = std::min({std::abs(d.y), std::abs(d.x), std::abs(std::abs(d.x) - 0.72f)});
            // About 18% of the pixels are darkened by a tenth, which gives the leather its
            // speckle.
            const float pebble = Hash(x, y, 17) > 0.82f ? 0.9f : 1.0f;
            // Up to 0.012 from a seam is pure seam colour, from 0.022 on pure leather, with a soft
            // edge between.
            const float t = glm::smoothstep(0.012f, 0.022f, dist);
            img.Set(x, y, ToRgba8(glm::mix(seam, leather * pebble, t)));
        }
    }
    return img;
}

Image NetImage(int size) {
    size = std::clamp(size, 8, 512);
    // Empty texels are white as well as transparent, close to the cords' own colour, so filtering
    // does not darken the cord edges.
    Image img(size, size, Rgba8(255, 255, 255, 0));
    const float w = 0.08f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Both sums change by a whole number from one edge of the image to the other, so the
            // pattern tiles. In the middle, u + v = 1 and u - v = 0, so two cords cross; at u =
            // 0.5, v = 0 both are half a unit from a cord, the centre of a hole.
            const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            // Two diagonal cords crossing: the net's diamonds.
            auto toLine = [](float t) {
                const float f = t - std::floor(t);
                return std::min(f, 1.0f - f);
            };
            const float d = std::min(toLine(u + v), toLine(u - v));
            const float cord = 1.0f - glm::smoothstep(w * 0.5f, w, d);
            img.Set(x, y, Rgba8(250, 250, 250, std::uint8_t(255.0f * glm::clamp(cord, 0.0f, 1.0f))));
        }
    return img;
}

std::shared_ptr<Texture> ScoreboardTexture(int scoreRed, int scoreBlue) {
    TextStyle s;
    s.outline = 0;
    s.padding = 0;
    s.scale = 10;
    // The clamp limits the text to three digits without a minus sign. Both scores are drawn at
    // scale 10 before the style is changed to 4 for the names.
    const Image red = TextTexture::RenderImage(std::to_string(std::clamp(scoreRed, 0, 999)), s);
    const Image blue = TextTexture::RenderImage(std::to_string(std::clamp(scoreBlue, 0, 999)), s);
    s.scale = 4;
    const Image redName = TextTexture::RenderImage("RED", s), blueName = TextTexture::RenderImage("BLUE", s);
    Image img(512, 256, ToRgba8({0.02f, 0.02f, 0.04f}));
    img.FillRect(8, 8, 252, 248, ToRgba8(glm::vec3(TeamColor(Team::Red)) * 0.55f));
    img.FillRect(260, 8, 504, 248, ToRgba8(glm::vec3(TeamColor(Team::Blue)) * 0.55f));
    // Takes the centre of the text, so scores of one, two or three digits stay in the middle of
    // their half: the panels run from 8 to 252 and from 260 to 504, with centres at 130 and 382.
    auto paste = [&](const Image& src, int cx, int cy) {
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                img.Blend(cx - src.Width() / 2 + x, cy - src.Height() / 2 + y, src.At(x, y));
    };
    paste(redName, 130, 50);
    paste(blueName, 382, 50);
    paste(red, 130, 150);
    paste(blue, 382, 150);
    return std::make_shared<Texture>(std::move(img), TextureFilter::Mipmapped, TextureWrap::Clamp);
}

// [SECTION] Model ------------------------------------------------------------------------------

void Model::Add(std::string name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                bool castShadow, const glm::mat4& local) {
    // The braces are positional and must follow the field order of ModelPart. Callers that need a
    // solid name or a blob shadow set it on parts.back() straight after this call, before another
    // part is added.
    parts.push_back({std::move(name), {}, std::move(mesh), std::move(material), local, castShadow, 0.0f});
}

ModelPart* Model::Find(std::string_view name) {
    // The first part with exactly this name wins; names are not checked for duplicates when added.
    // Look the part up after the last Add, since growing the list can move the parts.
    for (auto& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

void Model::Emit(RenderList& list, const glm::mat4& world) const {
    // The local matrix is applied first, then the model's place in the world, so a part keeps its
    // position within the model.
    for (const auto& p : parts) list.Add(p.mesh, p.material, world * p.local, p.castShadow, p.blobShadow);
}

// [SECTION] Court ------------------------------------------------------------------------------

namespace {

constexpr float kLine = 0.1f;       // painted line width
// Surfaces lying on each other need different heights or they flicker: wood at 0, paint at 3 mm,
// lines at 6 mm and the logo 2 mm above the lines.
constexpr float kPaintY = 0.003f;   // keys and circles above the wood
constexpr float kLineY = 0.006f;    // lines above the paint
constexpr float kKeyLength = 6.5f;  // baseline to free-throw line
constexpr float kKeyHalfWidth = 3.6f;
constexpr float kFreeThrowRadius = 2.4f;
constexpr float kCentreRadius = 3.0f;

void KeyLines(MeshBuilder& b, float side) {  // side -1: Red's end, +1: Blue's
    const float base = side * kCourtHalfLength, ft = side * (kCourtHalfLength - kKeyLength);
    FloorStrip(b, {base, -kKeyHalfWidth}, {ft, -kKeyHalfWidth}, kLine, kLineY);
    FloorStrip(b, {base, kKeyHalfWidth}, {ft, kKeyHalfWidth}, kLine, kLineY);
    // Half a line width more at both ends fills the outer corners where this line meets the two
    // lane lines.
    FloorStrip(b, {ft, -kKeyHalfWidth - kLine / 2}, {ft, kKeyHalfWidth + kLine / 2}, kLine, kLineY);
    // Free-throw circle: solid towards mid-court, dashed inside the key.
    const float out = side < 0 ? 0.0f : 180.0f;
    // A sweep of 180 degrees from 0 covers the +x half, and from 180 the -x half. Red's end lies
    // at negative x, so it starts at 0 to face mid-court.
    b.Ring(kFreeThrowRadius - kLine / 2, kFreeThrowRadius + kLine / 2, 32, out, 180.0f, At(ft, kLineY, 0));
    // Eight dashes share the half circle at 22.5 degrees apiece: the first runs from 4 to 16
    // degrees and the next starts at 26.5. The added 180 puts them on the side away from
    // mid-court.
    for (int i = 0; i < 8; ++i)
        b.Ring(kFreeThrowRadius - kLine / 2, kFreeThrowRadius + kLine / 2, 3, out + 180.0f + i * 22.5f + 4.0f,
               12.0f, At(ft, kLineY, 0));
    // Three-point arc around the rim, meeting the sidelines; restricted-area arc under the rim.
    const float rimX = side * kHoopX;
    b.Ring(kThreePointRadius - kLine / 2, kThreePointRadius + kLine / 2, 96, out, 180.0f,
           At(rimX, kLineY, 0));
    b.Ring(2.5f - kLine / 2, 2.5f + kLine / 2, 24, out, 180.0f, At(rimX, kLineY, 0));
    // Lane hash marks.
    for (float d : {2.0f, 3.2f, 4.4f})
        for (float z : {-1.0f, 1.0f}) {
            // Distances run from the baseline towards mid-court, so the sign flips with the side:
            // at Red's end the first mark is at base + 2.0, at Blue's at base - 2.0. The marks
            // point outwards from the lane.
            const float x = base - side * d;
            FloorStrip(b, {x, z * kKeyHalfWidth}, {x, z * (kKeyHalfWidth + 0.35f)}, kLine, kLineY);
        }
}

std::shared_ptr<Mesh> CourtLines() {
    MeshBuilder b;
    const float hx = kCourtHalfLength, hz = kCourtHalfWidth, h = kLine / 2;
    // The long lines reach half a line width past the end lines, so the corners are square with no
    // notch. Lines are centred on the court's edge, half inside and half outside.
    FloorStrip(b, {-hx - h, -hz}, {hx + h, -hz}, kLine, kLineY);
    FloorStrip(b, {-hx - h, hz}, {hx + h, hz}, kLine, kLineY);
    FloorStrip(b, {-hx, -hz}, {-hx, hz}, kLine, kLineY);
    FloorStrip(b, {hx, -hz}, {hx, hz}, kLine, kLineY);
    FloorStrip(b, {0, -hz}, {0, hz}, kLine, kLineY);
    b.Ring(kCentreRadius - h, kCentreRadius + h, 64, 0, 360, At(0, kLineY, 0));
    b.Ring(1.0f - h, 1.0f + h, 32, 0, 360, At(0, kLineY, 0));
    KeyLines(b, -1.0f);
    KeyLines(b, 1.0f);
    return b.BuildShared();
}

std::shared_ptr<Mesh> KeyPaint(float side) {
    MeshBuilder b;
    const float x = side * (kCourtHalfLength - kKeyLength / 2);
    // One texture repeat stands for 4 m, as on the bare floor, so the grain keeps its scale under
    // the paint: 6.5 m by 7.2 m gives 1.625 by 1.8 repeats.
    b.Plane({kKeyLength, 2 * kKeyHalfWidth}, {1, 1}, {kKeyLength / 4, 2 * kKeyHalfWidth / 4},
            At(x, kPaintY, 0));
    const float ft = side * (kCourtHalfLength - kKeyLength);
    // An inner radius of zero makes a filled half disc. It faces mid-court and meets the rectangle
    // at the free-throw line without overlapping it, which matters because both lie at the same
    // height.
    b.Ring(0.0f, kFreeThrowRadius, 32, side < 0 ? 0.0f : 180.0f, 180.0f, At(ft, kPaintY, 0));
    return b.BuildShared();
}

// The apron between the painted court and the walls: four flat pieces around the court.
std::shared_ptr<Mesh> Apron(bool ends) {
    MeshBuilder b;
    const float ax = kWallX - kCourtHalfLength, az = kWallZ - kCourtHalfWidth;
    // The end pieces take the full depth between the walls, corners included, and the side pieces
    // only the length of the court. The four therefore meet without overlapping at height 0.
    if (ends) {
        for (float s : {-1.0f, 1.0f})
            b.Plane({ax, 2 * kWallZ}, {1, 1}, {ax / 4, 2 * kWallZ / 4},
                    At(s * (kCourtHalfLength + ax / 2), 0, 0));
    } else {
        for (float s : {-1.0f, 1.0f})
            b.Plane({2 * kCourtHalfLength, az}, {1, 1}, {2 * kCourtHalfLength / 4, az / 4},
                    At(0, 0, s * (kCourtHalfWidth + az / 2)));
    }
    return b.BuildShared();
}

}  // namespace

Model BuildCourt() {
    Model m;
    // The floor and the side aprons share this one texture and differ only in material, so their
    // boards match in colour and scale.
    auto wood = std::make_shared<Texture>(Cached("floor512", [] { return WoodFloorImage(512); }));
    auto floor = LitTextured(wood, glm::vec4(1.0f));
    floor->SetFloat("_Glossiness", 0.7f);
    floor->SetFloat("_Specular", 0.22f);
    MeshBuilder fb;
    fb.Plane({2 * kCourtHalfLength, 2 * kCourtHalfWidth}, {6, 4},
             {2 * kCourtHalfLength / 4, 2 * kCourtHalfWidth / 4});
    m.Add("Floor", fb.BuildShared(), floor, false);
    // AddSolid builds nothing for parts with the floor look, so the floor and both aprons carry
    // the solid's name here instead.
    m.parts.back().solid = "Floor";

    // Painted areas keep the boards' grain under the paint.
    auto grain = std::make_shared<Texture>(Cached("grain512", [] { return WoodGrainImage(512); }));
    auto sideApron = LitTextured(wood, glm::vec4(0.62f, 0.5f, 0.42f, 1.0f));
    sideApron->SetFloat("_Glossiness", 0.5f);
    m.Add("ApronSides", Apron(false), sideApron, false);
    m.parts.back().solid = "Floor";
    // The grey grain takes the dark blue tint cleanly; the brown wood image would pull it towards
    // brown.
    auto endApron = LitTextured(grain, glm::vec4(0.16f, 0.17f, 0.24f, 1.0f));
    m.Add("ApronEnds", Apron(true), endApron, false);
    m.parts.back().solid = "Floor";

    auto redPaint = LitTextured(grain, glm::vec4(glm::vec3(TeamColor(Team::Red)) * 0.95f, 1.0f));
    auto bluePaint = LitTextured(grain, glm::vec4(glm::vec3(TeamColor(Team::Blue)) * 0.95f, 1.0f));
    for (auto* p : {&redPaint, &bluePaint}) (*p)->SetFloat("_Glossiness", 0.55f);
    m.Add("KeyRed", KeyPaint(-1.0f), redPaint, false);
    m.Add("KeyBlue", KeyPaint(1.0f), bluePaint, false);

    MeshBuilder cb;
    cb.Disc(kCentreRadius, 64, At(0, kPaintY, 0));
    auto centre = LitTextured(grain, glm::vec4(0.13f, 0.15f, 0.3f, 1.0f));
    m.Add("CentreCircle", cb.BuildShared(), centre, false);

    auto lines = Material::Lit(glm::vec4(0.97f, 0.97f, 0.95f, 1.0f));
    lines->SetFloat("_Glossiness", 0.5f);
    m.Add("Lines", CourtLines(), lines, false);

    // The name across the centre circle, reading from the south side.
    TextStyle logoStyle;
    logoStyle.textColor = glm::vec4(1.0f, 0.62f, 0.2f, 1.0f);
    logoStyle.outlineColor = glm::vec4(0.1f, 0.08f, 0.2f, 1.0f);
    logoStyle.outline = 3;
    logoStyle.padding = 2;
    logoStyle.scale = 8;
    auto logoTex = TextTexture::Make("HOOPWIRE", logoStyle);
    auto logo = Material::Lit(glm::vec4(1.0f));
    logo->SetTexture("_MainTex", logoTex);
    // Alpha testing cuts away the empty background of the text, so the logo can stay a plain lit
    // material without blending.
    logo->SetFloat("_Cutoff", 0.5f);
    // The height follows from the image's proportions, so the text isn't stretched when the style
    // or the wording changes.
    const float logoW = 4.6f,
                logoH = logoW * float(logoTex->GetImage().Height()) / float(logoTex->GetImage().Width());
    MeshBuilder lb;
    // The centre line and the 1 m ring pass under the logo, which is why it lies higher than the
    // lines.
    lb.Plane({logoW, logoH}, {1, 1}, {1, 1}, At(0, kLineY + 0.002f, 0));
    m.Add("Logo", lb.BuildShared(), logo, false);
    return m;
}

// [SECTION] Arena ------------------------------------------------------------------------------

std::vector<SeatPlace> StandSeats() {
    // Seats come out side by side of the arena, then row by row, then along the row. Seats dropped
    // under the lobby leave no placeholder, so an index can't be worked out from side, row and
    // column.
    std::vector<SeatPlace> seats;
    const float spacing = 0.65f;
    for (int s = 0; s < kSides; ++s) {
        const StandSide side = Side(s);
        // Leaves about half a metre free at each end of the stand. A side of 30 m would take
        // int(29 / 0.65) = 44 seats.
        const int count = int((side.length - 1.0f) / spacing);
        for (int row = 0; row < kStandRows; ++row) {
            const float out = kStandGap + (float(row) + 0.62f) * kRowDepth;
            // The position is the top of the seat cushion, 42 cm above the step; SeatsMesh builds
            // the seat downwards and the back upwards from there.
            const float y = RowTop(row) + 0.42f;
            for (int i = 0; i < count; ++i) {
                // Centres the row on the middle of the wall: 44 seats would run from -13.975 to
                // 13.975 m.
                const float a = (float(i) - float(count - 1) * 0.5f) * spacing;
                const glm::vec3 p = side.wall + side.out * out + side.along * a + glm::vec3(0, y, 0);
                // The balcony floor is at 5.7 m: its rows stay empty.
                const bool underLobby =
                    s == 0 && std::abs(p.x) < kLobbyHalfX + 0.5f && y + 1.0f > kLobby.y - 0.3f;
                // The test asks for 1 m of headroom above the seat, ending 0.3 m below the balcony
                // floor, and half a metre of room at the balcony's ends. With the floor at 5.7 m,
                // seats higher than 4.4 m are dropped, and only in the north stand.
                if (underLobby) continue;
                // Red has the whole west end and the western half of both long stands. A seat
                // exactly at x = 0 counts as Blue's.
                const bool red = (s == 3) || (s < 2 && p.x < 0.0f);
                seats.push_back({p, side.yawDeg, row, red});
            }
        }
    }
    return seats;
}

std::shared_ptr<Mesh> SeatsMesh(const std::vector<SeatPlace>& seats, SeatFaces faces) {
    // Bottom faces are left out at all three levels. The full seat draws 9 faces, the lean one 5
    // and the far one 3, so a seat costs 18, 10 or 6 triangles.
    const unsigned sides = kBoxLeft | kBoxRight;
    const unsigned seat = faces == SeatFaces::Far    ? kBoxTop
                          : faces == SeatFaces::Lean ? kBoxTop | kBoxFront
                                                     : kBoxTop | kBoxFront | sides;
    const unsigned back = faces == SeatFaces::Far    ? kBoxFront | kBoxBack
                          : faces == SeatFaces::Lean ? kBoxFront | kBoxBack | kBoxTop
                                                     : kBoxAll & ~kBoxBottom;
    MeshBuilder b;
    for (const SeatPlace& s : seats) {
        const glm::vec3 c = s.redSide ? glm::vec3(0.55f, 0.14f, 0.15f) : glm::vec3(0.14f, 0.24f, 0.55f);
        // Every third row is darker, starting with the third. The colour is stored in the mesh, so
        // one white material serves both teams' seats.
        b.Color(s.row % 3 == 2 ? c * 0.75f : c);
        const glm::mat4 at = Place(s.position, {0, s.yawDeg, 0});
        b.Box({0.46f, 0.07f, 0.42f}, at * At(0, -0.035f, 0.02f), seat);
        // Reaches from 2 cm below the cushion's top to 38 cm above it, and overlaps the cushion at
        // the rear, so no gap shows between the two. The sitter faces local +z.
        b.Box({0.46f, 0.4f, 0.06f}, at * At(0, 0.18f, -0.2f), back);
    }
    return b.BuildShared();
}

namespace {

std::shared_ptr<Mesh> LedFaces(bool longSides) {
    MeshBuilder b;
    // The boards stand 1 cm in front of the wall so the two don't flicker, and end 30 cm short of
    // each corner.
    const float h = 0.8f, y = kWallHeight * 0.5f, inset = 0.01f;
    for (float s : {-1.0f, 1.0f}) {
        if (longSides)
            FacingQuad(b, {0, y, s * (kWallZ - inset)}, {0, 0, -s}, 2 * kWallX - 0.6f, h);
        else
            FacingQuad(b, {s * (kWallX - inset), y, 0}, {-s, 0, 0}, 2 * kWallZ - 0.6f, h);
    }
    return b.BuildShared();
}

std::shared_ptr<Mesh> Rig() {
    MeshBuilder b;
    b.Color(glm::vec3(0.22f, 0.23f, 0.26f));
    for (float z : {-9.0f, 9.0f}) b.Box({58.0f, 0.45f, 0.45f}, At(0, 16.0f, z));
    for (float x : {-24.0f, -12.0f, 12.0f, 24.0f}) b.Box({0.4f, 0.4f, 18.4f}, At(x, 16.0f, 0));
    for (float x : {-2.0f, 2.0f})  // scoreboard hangers
        for (float z : {-1.5f, 1.5f}) b.Box({0.06f, 1.8f, 0.06f}, At(x, 15.0f, z));
    b.Color(glm::vec3(0.05f, 0.05f, 0.07f));
    // The body spans heights 10.7 to 14.1, so the hangers start right on its top. The ring below
    // reaches up to 10.75, 5 cm into the body, which closes the joint.
    b.Box({7.0f, 3.4f, 4.6f}, At(0, 12.4f, 0));  // scoreboard body
    b.Box({5.0f, 0.9f, 3.0f}, At(0, 10.3f, 0));  // its lower ring
    return b.BuildShared();
}

std::shared_ptr<Mesh> RigLamps() {
    MeshBuilder b;
    // Nine lamps per truss, from x = -26 to 26, just under the beams. They are a mesh of their own
    // because they need an unlit material to look bright whatever the lighting.
    for (float z : {-9.0f, 9.0f})
        for (int i = 0; i < 9; ++i) b.Box({0.9f, 0.18f, 0.6f}, At(-26.0f + 6.5f * float(i), 15.65f, z));
    return b.BuildShared();
}

std::shared_ptr<Mesh> ScoreboardScreens() {
    MeshBuilder b;
    // The screens float 1 cm off the body built in Rig, whose faces are at z = 2.3 and x = 3.5
    // either way. If that box changes, these positions must change with it.
    FacingQuad(b, {0, 12.45f, -2.31f}, {0, 0, -1}, 6.4f, 3.0f);
    FacingQuad(b, {0, 12.45f, 2.31f}, {0, 0, 1}, 6.4f, 3.0f);
    FacingQuad(b, {-3.51f, 12.45f, 0}, {-1, 0, 0}, 4.2f, 2.1f);
    FacingQuad(b, {3.51f, 12.45f, 0}, {1, 0, 0}, 4.2f, 2.1f);
    return b.BuildShared();
}

std::shared_ptr<Mesh> ScoreboardRing() {
    MeshBuilder b;
    // Same rule as the screens, for the lower box: its faces are at z = 1.5 and x = 2.5 either
    // way, and these quads sit 1 cm outside them.
    FacingQuad(b, {0, 10.3f, -1.51f}, {0, 0, -1}, 4.9f, 0.7f);
    FacingQuad(b, {0, 10.3f, 1.51f}, {0, 0, 1}, 4.9f, 0.7f);
    FacingQuad(b, {-2.51f, 10.3f, 0}, {-1, 0, 0}, 2.9f, 0.7f);
    FacingQuad(b, {2.51f, 10.3f, 0}, {1, 0, 0}, 2.9f, 0.7f);
    return b.BuildShared();
}

// Team banners hanging over the end stands.
std::shared_ptr<Mesh> Banners(float side) {
    MeshBuilder b;
    const float x = side * (kWallX + StandDepth() - 0.05f);
    for (int i = 0; i < 4; ++i)
        FacingQuad(b, {x, 14.0f, -13.5f + 9.0f * float(i)}, {-side, 0, 0}, 2.4f, 3.75f);
    return b.BuildShared();
}

Image BannerArt(const glm::vec3& team, std::string_view text) {
    Image img(128, 200, ToRgba8(team * 0.8f));
    img.FillRect(0, 0, 128, 10, ToRgba8({0.95f, 0.95f, 0.92f}));
    img.FillRect(0, 190, 128, 200, ToRgba8({0.95f, 0.95f, 0.92f}));
    TextStyle s;
    s.outline = 0;
    s.padding = 0;
    s.scale = 5;
    const Image t = TextTexture::RenderImage(text, s);
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) img.Blend((128 - t.Width()) / 2 + x, 40 + y, t.At(x, y));
    // A ball: orange disc with its seams.
    const glm::vec2 c(64.0f, 125.0f);
    const float r = 34.0f;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            // Scales the pixel's centre so that the ball has radius 1. The side seams are arcs of
            // circles centred 1.25 out with radius 0.9, so they cross the horizontal axis at 0.35
            // on either side; beyond 0.93 the dark outline begins.
            const glm::vec2 d = (glm::vec2(float(x), float(y)) + 0.5f - c) / r;
            const float len = glm::length(d);
            if (len > 1.0f) continue;
            const bool seam = std::abs(d.x) < 0.06f || std::abs(d.y) < 0.06f ||
                              std::abs(glm::length(d - glm::vec2(1.25f, 0.0f)) - 0.9f) < 0.06f ||
                              std::abs(glm::length(d + glm::vec2(1.25f, 0.0f)) - 0.9f) < 0.06f || len > 0.93f;
            img.Set(x, y, seam ? ToRgba8({0.08f, 0.05f, 0.04f}) : ToRgba8({0.93f, 0.45f, 0.12f}));
        }
    return img;
}

}  // namespace

Model BuildArena() {
    Model m;
    // Takes the solid parts of the arena from the layout; the rest of this function adds
    // decoration around them that has no solid name.
    AddSolids(m, "Court");
    auto led = std::make_shared<Texture>(LedBoardImage());
    auto ledLong = Material::Unlit(glm::vec4(1.0f));
    ledLong->SetTexture("_MainTex", led);
    ledLong->SetTextureScale("_MainTex", {7.0f, 1.0f});
    // A clone lets the shorter boards repeat the image 4 times instead of 7 without changing the
    // long boards' material. Both still use the same texture.
    auto ledShort = ledLong->Clone();
    ledShort->SetTextureScale("_MainTex", {4.0f, 1.0f});
    m.Add("LedBoardsLong", LedFaces(true), ledLong, false);
    m.Add("LedBoardsEnds", LedFaces(false), ledShort, false);
    auto seatMat = Material::Lit(glm::vec4(1.0f));
    seatMat->SetFloat("_Glossiness", 0.6f);
    // All the seats are one part under this name, so the whole set can be swapped for the crowd's
    // free seats while the crowd is shown.
    m.Add("Seats", SeatsMesh(StandSeats()), seatMat, false);
    m.Add("Rig", Rig(), Material::Lit(glm::vec4(1.0f)), false);
    m.Add("RigLamps", RigLamps(), Material::Unlit(glm::vec4(1.0f, 0.96f, 0.85f, 1.0f)), false);
    auto screen = Material::Unlit(glm::vec4(1.0f));
    // Starts at 0 to 0. The score is part of the texture, so showing another one takes a new
    // texture on this part's material.
    screen->SetTexture("_MainTex", ScoreboardTexture(0, 0));
    m.Add("ScoreboardScreen", ScoreboardScreens(), screen, false);
    for (int side : {-1, 1}) {
        const bool red = side < 0;
        auto mat = Material::Unlit(glm::vec4(0.85f, 0.85f, 0.85f, 1.0f));
        mat->SetTexture("_MainTex",
                        std::make_shared<Texture>(BannerArt(glm::vec3(red ? TeamColor(Team::Red) : TeamColor(Team::Blue)),
                                                            red ? "RED" : "BLUE")));
        m.Add(red ? "BannersRed" : "BannersBlue", Banners(float(side)), mat, false);
    }
    auto ring = Material::Unlit(glm::vec4(1.0f));
    ring->SetTexture("_MainTex", std::make_shared<Texture>(BannerImage("HOOPWIRE", {0.9f, 0.4f, 0.08f})));
    m.Add("ScoreboardRing", ScoreboardRing(), ring, false);
    return m;
}

// [SECTION] Hoop, ball, lobby ------------------------------------------------------------------

namespace {

// The materials of the layout's looks; the parts' colours tint them.
std::shared_ptr<Material> LookMaterial(court::Look look) {
    using court::Look;
    // White leaves the colours stored in the mesh unchanged. A look without a case below keeps the
    // defaults of the lit material.
    auto m = Material::Lit(glm::vec4(1.0f));
    switch (look) {
        case Look::Stand: m->SetFloat("_Specular", 0.05f); break;
        case Look::Shell: m->SetFloat("_Specular", 0.0f); break;
        case Look::Rim:
            m->SetFloat("_Glossiness", 0.75f);
            m->SetFloat("_Specular", 0.8f);
            break;
        case Look::Pad: m->SetFloat("_Glossiness", 0.2f); break;
        case Look::Rail:
            m->SetFloat("_Glossiness", 0.8f);
            m->SetFloat("_Specular", 0.7f);
            break;
        default: break;
    }
    return m;
}

bool CastsShadow(court::Look look) {
    using court::Look;
    // A new look casts a shadow unless it is excluded here.
    return look != Look::Stand && look != Look::Shell;
}

std::shared_ptr<Material> Glass(const glm::vec4& tint) {
    auto m = Material::Lit(tint);
    m->blend = BlendMode::Alpha;
    // Without depth writes, things behind the pane that are drawn after it still show through.
    m->depthWrite = false;
    return m;
}

// The backboard: a white frame filling the part's box, the shooter's square on its court face.
void BoardMesh(MeshBuilder& b, const court::SolidPart& part) {
    const glm::vec3 c = part.centre, s = part.size;
    // The sign of x decides which way the board faces. The boxes below are centred on z = 0 and
    // ignore the part's rotation, so the layout must keep a board unrotated on the court's long
    // axis.
    const float facing = c.x < 0.0f ? 1.0f : -1.0f;  // towards the court
    const float t = 0.05f, bottom = c.y - s.y / 2, top = c.y + s.y / 2, bw = s.z;
    b.Box({s.x, t, bw}, At(c.x, bottom + t / 2, 0));
    b.Box({s.x, t, bw}, At(c.x, top - t / 2, 0));
    b.Box({s.x, s.y, t}, At(c.x, c.y, -bw / 2 + t / 2));
    b.Box({s.x, s.y, t}, At(c.x, c.y, bw / 2 - t / 2));
    // The square is 59 by 45 cm with its lower edge at rim height. Its bars are 1 cm thick and lie
    // 1 to 2 cm from the board's middle on the court side, right on the face of the glass that
    // AddSolid adds.
    const float sw = 0.59f, sh = 0.45f, sb = kRimHeight, st = 0.04f, sx = c.x + facing * 0.015f;
    b.Box({0.01f, st, sw}, At(sx, sb + st / 2, 0));
    b.Box({0.01f, st, sw}, At(sx, sb + sh - st / 2, 0));
    b.Box({0.01f, sh, st}, At(sx, sb + sh / 2, -sw / 2 + st / 2));
    b.Box({0.01f, sh, st}, At(sx, sb + sh / 2, sw / 2 - st / 2));
}

// A railing filling the part's box: the top rail along its long side, posts down to the floor.
void RailMesh(MeshBuilder& b, const court::SolidPart& part) {
    const glm::vec3 c = part.centre, s = part.size;
    const bool alongX = s.x > s.z;
    // The longer horizontal side is the rail's direction and the shorter one its thickness. The
    // rail's centre lies one radius below the top of the box, so the rail doesn't stick out of it.
    const float length = alongX ? s.x : s.z, r = (alongX ? s.z : s.x) / 2;
    const float floorY = c.y - s.y / 2, railY = c.y + s.y / 2 - r;
    b.Cylinder(r, length, 12, true, Place({c.x, railY, c.z}, alongX ? glm::vec3(0, 0, 90) : glm::vec3(90, 0, 0)));
    const float span = length - 0.2f, postLength = railY - floorY;
    // Rounding up keeps neighbouring posts at most 1 m apart, with the outer ones 10 cm from the
    // ends: a 4.7 m rail has a span of 4.5 and gets 6 posts 0.9 m apart. The rail must be longer
    // than 0.2 m, as the spacing divides by posts - 1.
    const int posts = int(std::ceil(span)) + 1;
    for (int i = 0; i < posts; ++i) {
        const float a = -span / 2 + span * float(i) / float(posts - 1);
        b.Cylinder(0.03f, postLength, 8, true,
                   At(c.x + (alongX ? a : 0.0f), floorY + postLength / 2, c.z + (alongX ? 0.0f : a)));
    }
}

void AddSolid(Model& m, const court::SolidPart& part,
              std::vector<std::pair<court::Look, std::shared_ptr<Material>>>& materials) {
    using court::Look;
    // Parts with the same look share one material within a call of AddSolids. That works because
    // their colours are in the meshes; changing a material later changes all the parts that share
    // it.
    auto material = [&](Look look) {
        for (auto& [l, mat] : materials)
            if (l == look) return mat;
        materials.emplace_back(look, LookMaterial(look));
        return materials.back().second;
    };
    MeshBuilder b;
    b.Color(part.colour);
    switch (part.look) {
        case Look::None:
        case Look::Floor: return;  // unseen, or painted by the court model
        case Look::Board: BoardMesh(b, part); break;
        case Look::Rail: RailMesh(b, part); break;
        default:
            // A ring uses only its centre and the halves of size.x and size.y, and its rotation is
            // not read. Boxes do turn with the part.
            if (part.shape == court::PartShape::Ring)
                b.Torus(part.size.x / 2, part.size.y / 2, 40, 8, At(part.centre.x, part.centre.y, part.centre.z));
            else
                b.Box(part.size, glm::translate(glm::mat4(1.0f), part.centre) * glm::mat4_cast(part.rotation),
                      part.look == Look::Stand ? kBoxAll & ~kBoxBottom : kBoxAll);
    }
    m.Add(part.name, b.BuildShared(), material(part.look), CastsShadow(part.look));
    m.parts.back().solid = part.name;
    // Glass inside the frame or under the rail belongs to the same part.
    if (part.look == Look::Board) {
        MeshBuilder glass;
        const float facing = part.centre.x < 0.0f ? 1.0f : -1.0f;
        // The pane is 3 cm thick and shifted half a centimetre away from the court, so its front
        // face ends 1 cm from the middle, where the bars of the shooter's square begin.
        glass.Box({0.03f, part.size.y, part.size.z}, At(part.centre.x - facing * 0.005f, part.centre.y, 0));
        auto mat = Glass(glm::vec4(0.75f, 0.88f, 1.0f, 0.22f));
        mat->SetFloat("_Glossiness", 0.9f);
        mat->SetFloat("_Specular", 1.0f);
        m.Add(part.name + "Glass", glass.BuildShared(), mat, false);
        m.parts.back().solid = part.name;
    } else if (part.glazed) {
        // The pane runs along x, so a glazed part must have its length in that direction. It
        // reaches from 5 to 95 cm above the floor and stops 10 cm short of both ends.
        MeshBuilder glass;
        const float floorY = part.centre.y - part.size.y / 2;
        glass.Box({part.size.x - 0.2f, 0.9f, 0.02f}, At(part.centre.x, floorY + 0.5f, part.centre.z));
        m.Add(part.name + "Glass", glass.BuildShared(), Glass(glm::vec4(0.7f, 0.85f, 1.0f, 0.18f)), false);
        m.parts.back().solid = part.name;
    }
}

// What a hoop has beyond its solid parts, built facing +x with the rim centre above the origin:
// the hooks that hold the net, and the net.
void HoopDressing(Model& m) {
    const float rimY = kRimHeight;
    MeshBuilder hooks;
    // Both hoops use the red rim's colour for their hooks, so the two rims are expected to match.
    hooks.Color(court::Part("RedRim").colour);
    for (int i = 0; i < 12; ++i) {
        const float a = glm::two_pi<float>() * float(i) / 12.0f;
        hooks.Box({0.02f, 0.035f, 0.02f}, At(std::sin(a) * kRimRadius, rimY - 0.03f, std::cos(a) * kRimRadius));
    }
    m.Add("RimHooks", hooks.BuildShared(), LookMaterial(court::Look::Rim), true);

    // Net: a tapered open tube of cords hanging from the rim.
    MeshBuilder net;
    // The profile goes from the narrow lower opening, 46 cm below the rim, up to just inside the
    // rim.
    net.Lathe({{0.24f, rimY - 0.46f},
               {0.3f, rimY - 0.3f},
               {0.4f, rimY - 0.12f},
               {kRimRadius - 0.005f, rimY - 0.02f}},
              24);
    auto netMat = Material::Transparent(glm::vec4(1.0f));
    netMat->SetTexture("_MainTex", std::make_shared<Texture>(Cached("net64", [] { return NetImage(64); })));
    // Twelve repeats round the tube give one for each 30 degrees, the same spacing as the hooks.
    netMat->SetTextureScale("_MainTex", {12.0f, 3.0f});
    netMat->SetFloat("_Cutoff", 0.25f);
    // Writing depth lets the cords hide what is behind them. The cutoff above discards the nearly
    // empty texels, so the holes write no depth and stay open to view.
    netMat->depthWrite = true;
    m.Add("Net", net.BuildShared(), netMat, false);
}

}  // namespace

void AddSolids(Model& m, std::string_view parent) {
    // The list lives for one call, so models built separately don't share materials and one can be
    // changed without the other. A parent that matches no part adds nothing.
    std::vector<std::pair<court::Look, std::shared_ptr<Material>>> materials;
    for (const court::SolidPart& part : court::Layout())
        if (part.parent == parent) AddSolid(m, part, materials);
}

Model BuildHoop(bool redHoop) {
    Model m;
    // The order matters: the dressing is built around the origin and must be moved to its hoop,
    // while the solid parts already have their place in the layout. Adding them before the loop
    // would move them twice.
    HoopDressing(m);
    // The dressing faces +x, which is right for the red hoop at negative x; the blue one is turned
    // by 180 degrees to face the court.
    const glm::mat4 place = redHoop ? At(-kHoopX, 0, 0) : Place({kHoopX, 0, 0}, {0, 180, 0});
    for (auto& p : m.parts) p.local = place * p.local;
    AddSolids(m, redHoop ? "RedHoop" : "BlueHoop");
    return m;
}

Model BuildBall() {
    Model m;
    MeshBuilder b;
    b.Sphere(kBallRadius, 32, 20);
    auto mat = Material::Lit(glm::vec4(1.0f));
    // Twice as wide as high, because the width covers 360 degrees and the height 180.
    mat->SetTexture("_MainTex", std::make_shared<Texture>(Cached("ball512", [] { return BallImage(512, 256); })));
    mat->SetFloat("_Glossiness", 0.35f);
    mat->SetFloat("_Specular", 0.3f);
    mat->SetFloat("_Rim", 0.15f);
    m.Add("Ball", b.BuildShared(), mat, true);
    m.parts.back().blobShadow = 0.22f;
    return m;
}

Model BuildLobby() {
    Model m;
    AddSolids(m, "Lobby");
    const glm::vec3 c = kLobby;
    const float hx = kLobbyHalfX, z0 = kLobbyMinZ, z1 = kLobbyMaxZ, zc = (z0 + z1) / 2, depth = z1 - z0;
    MeshBuilder floor;
    // The carpet lies 2 mm above the balcony floor to avoid flicker, and 10 cm in from its edges.
    floor.Plane({2 * hx - 0.2f, depth - 0.2f}, {1, 1}, {3, 2}, At(0, c.y + 0.002f, zc));
    auto carpet = Material::Lit(glm::vec4(0.55f, 0.2f, 0.16f, 1.0f));
    carpet->SetFloat("_Specular", 0.05f);
    m.Add("LobbyFloor", floor.BuildShared(), carpet, false);

    MeshBuilder sign;
    // Hangs 1 cm in front of the lobby's rear edge and faces the court.
    FacingQuad(sign, {0, c.y + 2.6f, z1 - 0.01f}, {0, 0, -1}, 4.0f, 1.0f);
    auto signMat = Material::Unlit(glm::vec4(1.0f));
    signMat->SetTexture("_MainTex", std::make_shared<Texture>(BannerImage("LOBBY", {0.9f, 0.4f, 0.08f})));
    m.Add("LobbySign", sign.BuildShared(), signMat, false);
    return m;
}

Model BuildBlobShadow() {
    Model m;
    Image img(64, 64, Rgba8(0, 0, 0, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Measured from the middle of the image, between pixels 31 and 32. At the middle of an
            // edge r is about 0.98, so the shadow has faded to almost nothing at the border, and
            // clamping the texture draws no visible rim.
            const float r = glm::length(glm::vec2(float(x) - 31.5f, float(y) - 31.5f)) / 32.0f;
            const float a = 1.0f - glm::smoothstep(0.15f, 1.0f, r);
            // Squaring the alpha softens the outer part of the blob. The material's 0.6 then
            // limits the darkest point to 60%.
            img.Set(x, y, Rgba8(0, 0, 0, std::uint8_t(255.0f * a * a)));
        }
    auto mat = Material::Transparent(glm::vec4(0.0f, 0.0f, 0.0f, 0.6f));
    mat->SetTexture("_MainTex",
                    std::make_shared<Texture>(std::move(img), TextureFilter::Linear, TextureWrap::Clamp));
    mat->cull = CullMode::Back;
    MeshBuilder b;
    // One unit square, so the scale in the matrix it is drawn with gives the shadow's size
    // directly.
    b.Plane({1.0f, 1.0f});
    m.Add("BlobShadow", b.BuildShared(), mat, false);
    return m;
}

// [SECTION] Lighting ---------------------------------------------------------------------------

Lighting ArenaLighting() {
    // The sun's vector is the way the light travels: down, slightly east and towards the north
    // stand at +z.
    Lighting l;
    // Steep and towards the north stands, so the floor's shine stays away from the cameras.
    l.sunDirection = glm::normalize(glm::vec3(0.25f, -1.0f, 0.3f));
    l.sunColor = glm::vec3(1.0f, 0.97f, 0.9f);
    l.sunIntensity = 2.0f;
    l.skyAmbient = glm::vec3(0.34f, 0.37f, 0.46f);
    l.groundAmbient = glm::vec3(0.3f, 0.22f, 0.15f);
    l.clearColor = glm::vec3(0.02f, 0.025f, 0.04f);
    l.fogColor = glm::vec3(0.05f, 0.06f, 0.09f);
    l.fogDensity = 0.006f;
    l.exposure = 1.0f;
    // Shadows are worked out around the middle of the court, so objects that should cast one need
    // to stay within this radius.
    l.shadowCenter = glm::vec3(0.0f);
    l.shadowRadius = 36.0f;
    // Four warm lamps placed symmetrically over the court, below the rig's beams at 16 m.
    for (float x : {-16.0f, 16.0f})
        for (float z : {-8.0f, 8.0f}) l.points.push_back({{x, 11.0f, z}, {1.0f, 0.9f, 0.75f}, 1.5f, 26.0f});
    l.points.push_back({{0.0f, 9.0f, 24.0f}, {1.0f, 0.7f, 0.45f}, 1.5f, 9.0f});  // the lobby
    return l;
}

}  // namespace hw::render
