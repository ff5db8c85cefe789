// The stylised player.
//
// [SECTION] Skeleton     joints and pose
// [SECTION] Body         the body parts
// [SECTION] Hair         the hair styles, in the head's object space (head centre = origin)
// [SECTION] Glasses      the glasses styles, same space
// [SECTION] Looks and emission
#include "scene/models/CharacterModel.h"

#include <algorithm>
#include <cmath>


#include "scene/models/JerseyNumberStrip.h"
#include "platform/render/Geometry.h"
#include "platform/render/MeshBuilder.h"

namespace hw::render {

namespace {

glm::mat4 At(float x, float y, float z) {
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}
// The scale is applied before `m`, so a shape is stretched along its own axes and `m` still places
// it where it says.
glm::mat4 Scaled(const glm::mat4& m, const glm::vec3& s) {
    return glm::scale(m, s);
}

// Head: centre above the Head joint, half-extents of the skull.
constexpr glm::vec3 kHeadCentre{0.0f, 0.15f, 0.01f};
// The skull and the hair caps are both sized from this. The glasses and the afro use fixed numbers
// and do not follow a change here.
constexpr glm::vec3 kHeadHalf{0.1395f, 0.1575f, 0.1455f};

// Torso cross-section at the number's height, and the torso's lathe scale.
constexpr float kTorsoScaleX = 1.3f, kTorsoScaleZ = 0.78f;

}  // namespace

// [SECTION] Skeleton ---------------------------------------------------------------------------

int CharacterModel::AddJoint(std::string name, int parent, const glm::vec3& offset, const glm::quat& rest) {
    // Returns the new joint's index for use as a parent. A parent must be added before its
    // children, because JointWorlds resolves the list in one forward pass.
    joints_.push_back({std::move(name), parent, offset, rest});
    return int(joints_.size()) - 1;
}

// Offsets are metres from the parent joint. At rest the Head joint ends up at 1.0 + 0.04 + 0.27 +
// 0.21 + 0.08 = 1.60 above the root.
void CharacterModel::BuildSkeleton() {
    const int root = AddJoint("Root", -1, {0, 0, 0});
    // Limbs and hips as long as the animation rig's, so posed hands and feet land where its do.
    const int hips = AddJoint("Hips", root, {0, 1.0f, 0});
    const int spine = AddJoint("Spine", hips, {0, 0.04f, 0});
    const int chest = AddJoint("Chest", spine, {0, 0.27f, 0});
    const int neck = AddJoint("Neck", chest, {0, 0.21f, 0});
    AddJoint("Head", neck, {0, 0.08f, 0});
    for (float side : {-1.0f, 1.0f}) {
        // Left lies at negative x; BuildBody uses the same sign for its mirrored parts.
        const std::string s = side < 0 ? "Left" : "Right";
        // Arms hang slightly away from the body at rest.
        const glm::quat out = glm::angleAxis(glm::radians(7.0f * side), glm::vec3(0, 0, 1));
        // The outward turn is stored as the rest rotation, so an identity pose still leaves the
        // arms hanging clear. At 7 degrees the elbow lies about 0.30 * sin 7 = 0.037 further out
        // than the shoulder.
        const int shoulder = AddJoint(s + "Shoulder", chest, {0.21f * side, 0.17f, 0}, out);
        const int elbow = AddJoint(s + "Elbow", shoulder, {0, -0.30f, 0});
        const int hand = AddJoint(s + "Hand", elbow, {0, -0.27f, 0});
        // Only the right hand has this joint, so the two arms add different numbers of joints.
        // Look joints up by name instead of counting on a fixed step between left and right.
        if (side > 0) AddJoint("BallAnchor", hand, {0.0f, -0.09f, 0.06f});
    }
    for (float side : {-1.0f, 1.0f}) {
        const std::string s = side < 0 ? "Left" : "Right";
        // At rest the hip is at 0.95, the knee at 0.50 and the foot at 0.05 above the root.
        const int hip = AddJoint(s + "Hip", hips, {0.1f * side, -0.05f, 0});
        const int knee = AddJoint(s + "Knee", hip, {0, -0.45f, 0});
        AddJoint(s + "Foot", knee, {0, -0.45f, 0});
    }
}

// A linear search that gives -1 for an unknown name; the joint accessors below accept that value.
int CharacterModel::FindJoint(std::string_view name) const {
    for (std::size_t i = 0; i < joints_.size(); ++i)
        if (joints_[i].name == name) return int(i);
    return -1;
}

// An index out of range is ignored, so a failed FindJoint can be passed straight in.
void CharacterModel::SetJointRotation(int joint, const glm::quat& rotation) {
    if (joint < 0 || joint >= JointCount()) return;
    joints_[std::size_t(joint)].pose = rotation;
}

// The result tells whether the name exists; for an unknown name nothing is changed.
bool CharacterModel::SetJointRotation(std::string_view name, const glm::quat& rotation) {
    const int j = FindJoint(name);
    SetJointRotation(j, rotation);
    return j >= 0;
}

// An unknown joint reads as the identity rotation; glm's constructor takes w first.
glm::quat CharacterModel::JointRotation(int joint) const {
    if (joint < 0 || joint >= JointCount()) return {1, 0, 0, 0};
    return joints_[std::size_t(joint)].pose;
}

glm::vec3 CharacterModel::JointOffset(int joint) const {
    if (joint < 0 || joint >= JointCount()) return glm::vec3(0.0f);
    return joints_[std::size_t(joint)].offset;
}

glm::quat CharacterModel::JointRest(int joint) const {
    if (joint < 0 || joint >= JointCount()) return {1, 0, 0, 0};
    return joints_[std::size_t(joint)].rest;
}

// Clears only the pose and the root offset. The rest rotations stay, so the arms return to their
// slight outward hang.
void CharacterModel::ResetPose() {
    for (auto& j : joints_) j.pose = glm::quat(1, 0, 0, 0);
    rootOffset_ = glm::vec3(0.0f);
}

// Allocates a new vector on each call; the overload below fills one the caller keeps, as Emit does
// every frame.
std::vector<glm::mat4> CharacterModel::JointWorlds(const glm::mat4& world) const {
    std::vector<glm::mat4> out;
    JointWorlds(world, out);
    return out;
}

// One pass is enough because a parent's matrix is already in `out` when its child is reached. The
// result is indexed like the joints.
void CharacterModel::JointWorlds(const glm::mat4& world, std::vector<glm::mat4>& out) const {
    out.resize(joints_.size());
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        const Joint& j = joints_[i];
        // The root offset applies only to a joint without a parent and is measured along the axes
        // of `world`; the rest of the body inherits it.
        const glm::mat4 parent =
            j.parent < 0 ? glm::translate(world, rootOffset_) : out[std::size_t(j.parent)];
        // The offset is turned by the parent's rotation, not by the joint's own. The pose acts
        // inside the rest rotation, so a pose is always given relative to the rest stance.
        out[i] = glm::translate(parent, j.offset) * glm::mat4_cast(j.rest * j.pose);
    }
}

// [SECTION] Body -------------------------------------------------------------------------------

namespace {

std::shared_ptr<Mesh> TorsoMesh() {
    MeshBuilder b;
    b.Lathe({{0.0f, -0.04f},
             {0.15f, -0.04f},
             {0.15f, -0.04f},
             {0.155f, 0.1f},
             {0.17f, 0.24f},
             {0.175f, 0.33f},
             {0.155f, 0.41f},
             {0.1f, 0.46f},
             {0.0f, 0.47f}},
            20, 0.0f, 360.0f, Scaled(glm::mat4(1.0f), {kTorsoScaleX, 1.0f, kTorsoScaleZ}));
    return b.BuildShared();
}

// The top lies 0.09 above the Hips joint while the torso starts level with that joint. This
// overlap keeps the waist covered when the spine bends.
std::shared_ptr<Mesh> PelvisMesh() {
    MeshBuilder b;
    b.Lathe(
        {{0.0f, -0.15f}, {0.15f, -0.15f}, {0.15f, -0.15f}, {0.16f, -0.02f}, {0.152f, 0.09f}, {0.0f, 0.09f}},
        18, 0.0f, 360.0f, Scaled(glm::mat4(1.0f), {1.25f, 1.0f, 0.85f}));
    return b.BuildShared();
}

// A decal that follows the torso's curve at spine height `y`, centred on `centreDeg` (0 front,
// 180 back), `width` metres across, reading left to right for a viewer facing it.
std::shared_ptr<Mesh> NumberDecal(float centreDeg, float width, float y) {
    // 0.172 is about the torso's profile radius at the heights used, 0.25 and 0.28. The extra
    // 0.006 holds the decal just outside the cloth; if the torso's profile changes, this must
    // follow.
    const float r = 0.172f, a = r * kTorsoScaleX + 0.006f, c = r * kTorsoScaleZ + 0.006f;
    const float height = width * 0.75f;                    // the strip's cells are 4:3
    // For a width of 0.3 the half-angle is 0.3 / (2 * 0.179), about 0.84 radians or 48 degrees to
    // each side.
    const float half = width / (2.0f * std::sqrt(a * c));  // arc half-angle, radians (approximately)
    Mesh raw;
    const int n = 8;
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / n;
        // Viewer's left to right: decreasing angle at the back and at the front alike.
        const float th = glm::radians(centreDeg) + half - 2.0f * half * t;
        const glm::vec3 p(a * std::sin(th), 0.0f, c * std::cos(th));
        // On an ellipse the normal is not the direction from the centre, so each component is
        // divided by its own semi-axis.
        const glm::vec3 nrm = glm::normalize(glm::vec3(std::sin(th) / a, 0.0f, std::cos(th) / c));
        for (int k = 0; k < 2; ++k) {
            raw.positions.push_back(p + glm::vec3(0, y + (k ? height * 0.5f : -height * 0.5f), 0));
            raw.normals.push_back(nrm);
            raw.uvs.push_back({t, float(k)});
        }
    }
    // Nine columns of two points make eight quads; column i owns vertices 2i (lower) and 2i + 1
    // (upper).
    for (std::uint32_t i = 0; i < std::uint32_t(n); ++i) {
        const std::uint32_t v = i * 2;
        raw.indices.insert(raw.indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
    }
    return MeshBuilder().Merge(raw).BuildShared();
}

// The pieces are placed from the head centre and share the skin material, so they overlap freely
// without a visible seam of colour.
std::shared_ptr<Mesh> HeadMesh() {
    MeshBuilder b;
    const glm::mat4 c = At(kHeadCentre.x, kHeadCentre.y, kHeadCentre.z);
    b.Sphere(1.0f, 20, 14, Scaled(c, kHeadHalf));
    b.Sphere(0.026f, 8, 6, c * At(0, -0.015f, 0.145f));  // nose
    for (float s : {-1.0f, 1.0f})
        b.Sphere(1.0f, 8, 6, Scaled(c * At(s * 0.135f, 0.0f, -0.005f), {0.015f, 0.035f, 0.026f}));
    b.Sphere(1.0f, 12, 8, Scaled(c * At(0, -0.075f, 0.05f), {0.095f, 0.07f, 0.09f}));  // jaw
    return b.BuildShared();
}

// The colours are stored in the vertices, which lets eyes, brows and mouth be one part with one
// material.
std::shared_ptr<Mesh> FaceMesh() {
    MeshBuilder b;
    const glm::mat4 c = At(kHeadCentre.x, kHeadCentre.y, kHeadCentre.z);
    for (float s : {-1.0f, 1.0f}) {
        b.Color(glm::vec3(0.97f, 0.97f, 0.95f));
        b.Sphere(1.0f, 10, 8, Scaled(c * At(s * 0.05f, 0.018f, 0.122f), {0.028f, 0.027f, 0.02f}));
        b.Color(glm::vec3(0.06f, 0.05f, 0.05f));
        // The pupil's front reaches 0.151 and the white's only 0.142, so the pupil stands out
        // instead of being buried.
        b.Sphere(0.014f, 8, 6, c * At(s * 0.049f, 0.016f, 0.137f));
        b.Color(glm::vec3(0.12f, 0.08f, 0.06f));
        // The turn changes sign with the side, so the brows mirror each other and both slope down
        // outwards.
        b.Box({0.05f, 0.012f, 0.016f}, c * Place({s * 0.052f, 0.062f, 0.13f}, {0, 0, -s * 8.0f}));
    }
    b.Color(glm::vec3(0.35f, 0.12f, 0.1f));
    b.Box({0.05f, 0.01f, 0.012f}, c * At(0, -0.065f, 0.13f));  // mouth
    return b.BuildShared();
}

std::shared_ptr<Mesh> ShoeMesh() {
    MeshBuilder b;
    b.Color(glm::vec3(0.12f, 0.12f, 0.14f));
    // The capsule is built upright and laid along z by the 90 degree turn.
    b.Capsule(0.055f, 0.29f, 12, 8, Scaled(Place({0, -0.045f, 0.05f}, {90, 0, 0}), {1.0f, 1.0f, 0.9f}));
    b.Color(glm::vec3(0.95f, 0.95f, 0.93f));
    // The sole's underside is at -0.102. With the part's lift of 0.05 and the ankle at 0.05 it
    // lands within 2 mm of the floor at rest.
    b.Box({0.112f, 0.028f, 0.3f}, At(0, -0.088f, 0.05f));
    b.Color(glm::vec3(0.95f, 0.95f, 0.93f));
    for (float s : {-1.0f, 1.0f})
        b.Box({0.004f, 0.02f, 0.11f}, Place({s * 0.054f, -0.04f, 0.04f}, {0, 0, 0}));
    return b.BuildShared();
}

// Limbs hang down their joint's negative y axis, so callers pass a negative `centreY`, about half
// the bone's length.
std::shared_ptr<Mesh> Capsule(float radius, float length, float centreY) {
    return MeshBuilder().Capsule(radius, length, 12, 8, At(0, centreY, 0)).BuildShared();
}

std::shared_ptr<Mesh> Band(float radius, float height, float centreY) {
    return MeshBuilder().Cylinder(radius, height, 14, true, At(0, centreY, 0)).BuildShared();
}

}  // namespace

// Parts start without a blob shadow or a lean mesh; BuildBody sets the first on the part just
// added, the constructor fills in the second.
void CharacterModel::AddPart(std::string name, int joint, Slot slot, std::shared_ptr<Mesh> mesh,
                             const glm::mat4& local) {
    body_.push_back({std::move(name), joint, slot, std::move(mesh), local, 0.0f});
}

// The constructor runs this twice and pairs the results by index, so the parts and their order
// must not depend on the detail level. Joint names must be ones BuildSkeleton created, because
// Emit uses the stored index unchecked.
void CharacterModel::BuildBody() {
    AddPart("Shorts", FindJoint("Hips"), Slot::Jersey, PelvisMesh());
    // Only the shorts carry a blob shadow, so a character adds one and not one per limb.
    body_.back().blobShadow = 0.45f;
    AddPart("Waistband", FindJoint("Hips"), Slot::Trim,
            MeshBuilder()
                .Cylinder(1.0f, 0.03f, 18, true, Scaled(At(0, 0.075f, 0), {0.193f, 1.0f, 0.131f}))
                .BuildShared());
    AddPart("Torso", FindJoint("Spine"), Slot::Jersey, TorsoMesh());
    AddPart("Collar", FindJoint("Spine"), Slot::Trim,
            MeshBuilder()
                .Torus(0.085f, 0.014f, 20, 6, Scaled(At(0, 0.445f, 0.01f), {1.15f, 1.0f, 0.9f}))
                .BuildShared());
    // Both numbers hang on the same joint as the torso, so they move with the cloth they lie on.
    // The front one is half the width of the back one.
    AddPart("NumberBack", FindJoint("Spine"), Slot::Number, NumberDecal(180.0f, 0.3f, 0.25f));
    AddPart("NumberFront", FindJoint("Spine"), Slot::Number, NumberDecal(0.0f, 0.15f, 0.28f));
    AddPart("Neck", FindJoint("Neck"), Slot::Skin, Band(0.056f, 0.19f, 0.055f));
    AddPart("Head", FindJoint("Head"), Slot::Skin, HeadMesh());
    AddPart("Face", FindJoint("Head"), Slot::Face, FaceMesh());
    for (const char* s : {"Left", "Right"}) {
        const std::string side = s;
        const float sign = side == "Left" ? -1.0f : 1.0f;
        // Attached to the chest and not the shoulder, so the trim stays with the jersey when the
        // arm swings.
        AddPart(side + "Armhole", FindJoint("Chest"), Slot::Trim,
                MeshBuilder()
                    .Torus(0.072f, 0.013f, 16, 6, Place({sign * 0.2f, 0.11f, 0.0f}, {0, 0, 90 - sign * 12}))
                    .BuildShared());
        // The arm capsules are longer than their bones, 0.34 over 0.30 here and 0.30 over 0.27 for
        // the forearm, so they overlap at the elbow and no gap opens when it bends.
        MeshBuilder upper;
        upper.Sphere(0.064f, 12, 8, At(0, -0.01f, 0));
        upper.Capsule(0.055f, 0.34f, 12, 8, At(0, -0.15f, 0));
        AddPart(side + "UpperArm", FindJoint(side + "Shoulder"), Slot::Skin, upper.BuildShared());
        AddPart(side + "Forearm", FindJoint(side + "Elbow"), Slot::Skin, Capsule(0.047f, 0.3f, -0.135f));
        AddPart(side + "Wristband", FindJoint(side + "Elbow"), Slot::Jersey, Band(0.053f, 0.06f, -0.235f));
        MeshBuilder hand;
        hand.Sphere(1.0f, 10, 8, Scaled(At(0, -0.055f, 0.005f), {0.042f, 0.062f, 0.03f}));
        // The thumb takes the opposite sign to the arm, which puts it on the side facing the body.
        hand.Capsule(0.016f, 0.07f, 6, 4, Place({-sign * 0.03f, -0.04f, 0.02f}, {0, 0, sign * 30}));
        AddPart(side + "Hand", FindJoint(side + "Hand"), Slot::Skin, hand.BuildShared());
        // Hung on the hip, so it swings with the thigh. Its radius of about 0.09 leaves room
        // around the thigh's 0.068.
        AddPart(
            side + "ShortsLeg", FindJoint(side + "Hip"), Slot::Jersey,
            MeshBuilder()
                .Lathe({{0.0f, -0.25f}, {0.088f, -0.25f}, {0.088f, -0.25f}, {0.094f, 0.02f}, {0.0f, 0.05f}},
                       14)
                .BuildShared());
        AddPart(side + "Thigh", FindJoint(side + "Hip"), Slot::Skin, Capsule(0.068f, 0.46f, -0.22f));
        AddPart(side + "Shin", FindJoint(side + "Knee"), Slot::Skin, Capsule(0.056f, 0.44f, -0.215f));
        AddPart(side + "Sock", FindJoint(side + "Knee"), Slot::Trim, Band(0.059f, 0.16f, -0.34f));
        AddPart(side + "Shoe", FindJoint(side + "Foot"), Slot::Shoes, ShoeMesh(),
                At(0, 0.05f, 0));  // the ankle sits 5 cm up
    }
}

// [SECTION] Hair -------------------------------------------------------------------------------

namespace {

// A shell over the skull from latitude `fromDeg` to the crown, tilted about x (negative raises
// the front edge off the forehead), `scale` times the skull.
void Cap(MeshBuilder& b, float fromDeg, float tiltDeg, float scale) {
    // Nine points along a unit arc, later stretched to the skull. A `fromDeg` of -2 starts just
    // below the skull's widest line, and a scale of 1.07 leaves the shell 7% outside the skin.
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= 8; ++i) {
        const float a = glm::radians(fromDeg + (90.0f - fromDeg) * float(i) / 8.0f);
        profile.push_back({std::cos(a), std::sin(a)});
    }
    // The cosine of 90 degrees is not exactly zero in floats; setting it closes the shell at the
    // crown.
    profile.back().x = 0.0f;
    b.Lathe(profile, 20, 0.0f, 360.0f, Scaled(Place({0, 0, 0}, {tiltDeg, 0, 0}), kHeadHalf * scale));
}

// Numbers match the order of HairStyleName. Any other value, including the -1 that stands for no
// hair, gives null, and SetHairStyle relies on that.
std::shared_ptr<Mesh> HairMesh(int style) {
    MeshBuilder b;
    switch (style) {
        case 0:  // crop
            Cap(b, -2.0f, -20.0f, 1.07f);
            break;
        case 1: {  // afro
            b.Sphere(0.19f, 18, 12, At(0, 0.08f, -0.06f));
            // Steps of 137.5 degrees spread the puffs round the head without lining them up, while
            // the elevation cycles through 15, 30, 45, 60 and 75 degrees.
            for (int i = 0; i < 14; ++i) {
                const float az = glm::radians(float(i) * 137.5f),
                            el = glm::radians(15.0f + float(i % 5) * 15.0f);
                // Shrinking and shifting z pushes the puffs towards the back, away from the face.
                // The vector is no longer of unit length after this, hence the normalize below.
                const glm::vec3 d(std::cos(el) * std::sin(az), std::sin(el),
                                  std::cos(el) * std::cos(az) * 0.7f - 0.3f);
                b.Sphere(0.06f, 8, 6,
                         At(0, 0.08f, -0.06f) * glm::translate(glm::mat4(1.0f), glm::normalize(d) * 0.165f));
            }
            break;
        }
        case 2: {  // mohawk
            Cap(b, 8.0f, -20.0f, 1.02f);
            for (int i = 0; i < 7; ++i) {
                // Runs from -50 degrees at the forehead over the crown to 70 at the back, as
                // negative angles point to positive z.
                const float th = glm::radians(-50.0f + float(i) * 20.0f);
                const glm::vec3 n(0.0f, std::cos(th), -std::sin(th));
                const glm::vec3 p = n * (kHeadHalf.y * 1.0f) + n * 0.045f;
                // Turning by -th about x aligns the box's height with the skull's normal. Heights
                // alternate between 0.10 and 0.12 for a ragged edge.
                b.Box({0.035f, 0.1f + 0.02f * float(i % 2), 0.065f}, Place(p, {-glm::degrees(th), 0, 0}));
            }
            break;
        }
        case 3: {  // spikes
            Cap(b, 0.0f, -15.0f, 1.06f);
            for (int i = 0; i < 11; ++i) {
                const float az = glm::radians(float(i) * 137.5f + 20.0f),
                            el = glm::radians(40.0f + float(i % 4) * 14.0f);
                const glm::vec3 d = glm::normalize(glm::vec3(std::cos(el) * std::sin(az), std::sin(el),
                                                             std::cos(el) * std::cos(az) - 0.25f));
                // Turns the cone's y axis onto `d`. The elevations of 40 to 82 degrees keep `d`
                // pointing upwards, so the ambiguous case of opposite vectors cannot arise.
                const glm::quat q = glm::rotation(glm::vec3(0, 1, 0), d);
                b.Cone(0.04f, 0.1f, 8, glm::translate(glm::mat4(1.0f), d * 0.145f) * glm::mat4_cast(q));
            }
            break;
        }
        case 4:  // bun
            Cap(b, -2.0f, -20.0f, 1.06f);
            b.Sphere(0.075f, 12, 8, At(0, 0.15f, -0.085f));
            break;
        case 5:  // flat top
            Cap(b, -2.0f, -20.0f, 1.05f);
            b.Box({0.26f, 0.14f, 0.26f}, At(0, 0.17f, -0.015f));
            break;
        case 6:  // long
            Cap(b, -2.0f, -14.0f, 1.08f);
            b.Box({0.28f, 0.34f, 0.08f}, Place({0, -0.09f, -0.12f}, {-8, 0, 0}));
            b.Sphere(1.0f, 12, 8, Scaled(At(0, -0.25f, -0.13f), {0.14f, 0.05f, 0.05f}));
            break;
        default:
            return nullptr;
    }
    return b.BuildShared();
}

// [SECTION] Glasses ----------------------------------------------------------------------------

constexpr float kLensY = 0.018f, kLensZ = 0.162f, kLensX = 0.05f;

// The arms run from just behind the lens plane, z 0.157, back to about -0.003, where the ears are.
// All styles share them.
void Temples(MeshBuilder& b) {
    for (float s : {-1.0f, 1.0f})
        b.Box({0.007f, 0.008f, 0.16f}, At(s * 0.138f, kLensY + 0.01f, kLensZ - 0.085f));
}

// An empty `frame` means no glasses, and an alpha below 1 in `lensColor` makes SetGlasses blend
// the lenses.
struct GlassesMeshes {
    std::shared_ptr<Mesh> frame, lens;
    glm::vec4 lensColor;
};

GlassesMeshes GlassesMesh(int style) {
    MeshBuilder f, l;
    // The see-through default serves the round and square styles; the other two replace it with an
    // opaque colour.
    glm::vec4 lensColor(0.75f, 0.88f, 1.0f, 0.3f);
    switch (style) {
        case 0:  // round
            for (float s : {-1.0f, 1.0f}) {
                // Torus and disc are built lying flat, so both are turned 90 degrees to face
                // forward.
                f.Torus(0.032f, 0.005f, 20, 5, Place({s * kLensX, kLensY, kLensZ}, {90, 0, 0}));
                l.Disc(0.03f, 16, Place({s * kLensX, kLensY, kLensZ}, {90, 0, 0}));
                f.Box({0.06f, 0.007f, 0.007f}, At(s * 0.11f, kLensY + 0.01f, kLensZ - 0.005f));
            }
            f.Box({0.038f, 0.006f, 0.006f}, At(0, kLensY + 0.012f, kLensZ));
            break;
        case 1:  // shades
            for (float s : {-1.0f, 1.0f}) {
                l.Box({0.064f, 0.042f, 0.01f}, At(s * 0.052f, kLensY - 0.002f, kLensZ));
                f.Box({0.05f, 0.009f, 0.009f}, At(s * 0.11f, kLensY + 0.014f, kLensZ - 0.008f));
            }
            f.Box({0.18f, 0.013f, 0.013f}, At(0, kLensY + 0.021f, kLensZ + 0.002f));
            lensColor = glm::vec4(0.04f, 0.04f, 0.05f, 1.0f);
            break;
        case 2:  // sport visor
            // The lens spans -62 to 62 degrees and its frame -64 to 64, so the rim reaches 2
            // degrees past the lens at each end.
            l.Lathe({{0.168f, kLensY - 0.03f}, {0.172f, kLensY + 0.028f}}, 16, -62.0f, 124.0f);
            f.Lathe({{0.173f, kLensY + 0.027f}, {0.171f, kLensY + 0.036f}}, 16, -64.0f, 128.0f);
            lensColor = glm::vec4(0.25f, 0.75f, 1.0f, 1.0f);
            break;
        case 3:  // square
            for (float s : {-1.0f, 1.0f}) {
                const float x = s * kLensX, w = 0.072f, h = 0.052f, t = 0.008f;
                f.Box({w, t, t}, At(x, kLensY + h / 2, kLensZ));
                f.Box({w, t, t}, At(x, kLensY - h / 2, kLensZ));
                f.Box({t, h, t}, At(x - w / 2, kLensY, kLensZ));
                f.Box({t, h, t}, At(x + w / 2, kLensY, kLensZ));
                l.Box({w, h, 0.003f}, At(x, kLensY, kLensZ));
                f.Box({0.05f, 0.008f, 0.008f}, At(s * 0.11f, kLensY + 0.012f, kLensZ - 0.008f));
            }
            f.Box({0.03f, 0.008f, 0.008f}, At(0, kLensY + 0.012f, kLensZ));
            break;
        default:
            return {};
    }
    // An unknown style has already returned by now. Adding the temples earlier would give it a
    // frame, and SetGlasses would then show it.
    Temples(f);
    return {f.BuildShared(), l.BuildShared(), lensColor};
}

}  // namespace

// [SECTION] Looks and emission -----------------------------------------------------------------

const char* CharacterModel::HairStyleName(int style) {
    // The order must follow the case numbers in HairMesh; an index outside the table gives an
    // empty string, not null.
    static constexpr const char* kNames[kHairStyles] = {"Crop", "Afro",     "Mohawk", "Spikes",
                                                        "Bun",  "Flat top", "Long"};
    return style >= 0 && style < kHairStyles ? kNames[style] : "";
}

const char* CharacterModel::GlassesStyleName(int style) {
    static constexpr const char* kNames[kGlassesStyles] = {"Round", "Shades", "Visor", "Square"};
    return style >= 0 && style < kGlassesStyles ? kNames[style] : "";
}

std::vector<glm::vec4> CharacterModel::SkinColors() {
    return {{0.96f, 0.8f, 0.69f, 1}, {0.9f, 0.69f, 0.54f, 1},  {0.78f, 0.56f, 0.4f, 1},
            {0.6f, 0.41f, 0.28f, 1}, {0.42f, 0.27f, 0.18f, 1}, {0.28f, 0.18f, 0.12f, 1}};
}

// The order matters: parts look up joints by name, so the skeleton comes first, and the setters
// called by SetLooks write into materials that must already exist.
CharacterModel::CharacterModel(const CharacterLooks& looks, std::shared_ptr<const Texture> numberStrip) {
    BuildSkeleton();
    {
        // The same body with half the segments round, drawn for characters far off.
        const MeshBuilder::DetailScope lean(0.5f);
        // The detail scope ends with this block, so the second BuildBody runs at full detail.
        BuildBody();
    }
    // A moved-from vector has no guaranteed content, so it is cleared before the body is built
    // again.
    std::vector<Part> leanBody = std::move(body_);
    body_.clear();
    BuildBody();
    // Only the mesh of each lean part is kept; joint, slot and placement come from the full part
    // of the same index.
    for (std::size_t i = 0; i < body_.size(); ++i) body_[i].lean = leanBody[i].mesh;
    skin_ = Material::Lit(looks.skinColor);
    skin_->SetFloat("_Glossiness", 0.35f);
    skin_->SetFloat("_Specular", 0.15f);
    skin_->SetFloat("_Rim", 0.12f);
    jersey_ = Material::Lit(looks.jerseyColor);
    jersey_->SetFloat("_Glossiness", 0.45f);
    jersey_->SetFloat("_Rim", 0.25f);
    trim_ = Material::Lit(glm::vec4(0.96f, 0.96f, 0.94f, 1.0f));
    // White leaves the vertex colours of the face as they are; the shoes below rely on the same.
    face_ = Material::Lit(glm::vec4(1.0f));
    face_->SetFloat("_Glossiness", 0.7f);
    shoes_ = Material::Lit(glm::vec4(1.0f));
    shoes_->SetFloat("_Glossiness", 0.6f);
    hair_ = Material::Hair(looks.hairTop, looks.hairBottom);
    hair_->cull = CullMode::None;  // the open edge of a cap may show its inside
    frame_ = Material::Lit(glm::vec4(0.07f, 0.07f, 0.08f, 1.0f));
    frame_->SetFloat("_Glossiness", 0.8f);
    lens_ = Material::Lit(glm::vec4(1.0f));
    number_ = Material::Lit(glm::vec4(1.0f));
    // Passing a strip lets several characters share one texture; null falls back to building it
    // here.
    number_->SetTexture("_MainTex", numberStrip ? std::move(numberStrip) : JerseyNumberStrip::Build());
    number_->SetFloat("_Cutoff", 0.5f);
    SetLooks(looks);
}

// Goes through the single setters, so looks_ ends up with the corrected values, for example a
// clamped number or -1 for an unknown style.
void CharacterModel::SetLooks(const CharacterLooks& looks) {
    SetSkinColor(looks.skinColor);
    SetJerseyColor(looks.jerseyColor);
    SetJerseyNumber(looks.jerseyNumber);
    SetHairStyle(looks.hairStyle);
    SetHairColors(looks.hairTop, looks.hairBottom);
    SetHairGradient(looks.hairGradient);
    SetGlasses(looks.glasses);
}

void CharacterModel::SetSkinColor(const glm::vec4& c) {
    looks_.skinColor = c;
    skin_->SetColor("_Color", c);
}

void CharacterModel::SetJerseyColor(const glm::vec4& c) {
    looks_.jerseyColor = c;
    jersey_->SetColor("_Color", c);
}

// Null keeps the current material. From then on SetJerseyColor writes into the given one, so
// anything else using it changes colour too.
void CharacterModel::SetJerseyMaterial(std::shared_ptr<Material> m) {
    if (m) jersey_ = std::move(m);
}

// The decals' coordinates run from 0 to 1; scale (x, y) and offset (z, w) map them onto one cell
// of the strip. Front and back share the material and so change together.
void CharacterModel::SetJerseyNumber(int number) {
    looks_.jerseyNumber = std::clamp(number, 0, JerseyNumberStrip::kMaxNumber);
    const glm::vec4 st = JerseyNumberStrip::TextureST(looks_.jerseyNumber);
    number_->SetTextureScale("_MainTex", {st.x, st.y});
    number_->SetTextureOffset("_MainTex", {st.z, st.w});
}

// An unknown style is stored as -1 and leaves the hair list empty. Hair is placed at the head
// centre because its meshes take that point as origin.
void CharacterModel::SetHairStyle(int style) {
    looks_.hairStyle = style >= 0 && style < kHairStyles ? style : -1;
    hairParts_.clear();
    if (auto mesh = HairMesh(looks_.hairStyle))
        hairParts_.push_back(
            {"Hair", FindJoint("Head"), Slot::Hair, mesh, At(kHeadCentre.x, kHeadCentre.y, kHeadCentre.z)});
}

void CharacterModel::SetHairColors(const glm::vec4& top, const glm::vec4& bottom) {
    looks_.hairTop = top;
    looks_.hairBottom = bottom;
    hair_->SetColor("_TopColor", top);
    hair_->SetColor("_BottomColor", bottom);
}

// The value given is the upper end of the blend: 0.05 sets the range from -0.05 to 0.05.
void CharacterModel::SetHairGradient(float centre) {
    looks_.hairGradient = centre;
    hair_->SetFloat("_MinY", centre - 0.1f);
    hair_->SetFloat("_MaxY", centre);
}

void CharacterModel::SetGlasses(int style) {
    looks_.glasses = style >= 0 && style < kGlassesStyles ? style : -1;
    glassesParts_.clear();
    GlassesMeshes g = GlassesMesh(looks_.glasses);
    // The old parts are already gone, so an unknown style simply takes the glasses off.
    if (!g.frame) return;
    const glm::mat4 at = At(kHeadCentre.x, kHeadCentre.y, kHeadCentre.z);
    const int head = FindJoint("Head");
    glassesParts_.push_back({"GlassesFrame", head, Slot::Frame, g.frame, at});
    glassesParts_.push_back({"GlassesLens", head, Slot::Lens, g.lens, at});
    lens_->SetColor("_Color", g.lensColor);
    // One lens material serves all styles, so blend and depth writing are set both ways on every
    // change. Clear lenses write no depth, so they cannot hide what is drawn behind them later.
    const bool clear = g.lensColor.w < 1.0f;
    lens_->blend = clear ? BlendMode::Alpha : BlendMode::Opaque;
    lens_->depthWrite = !clear;
    lens_->SetFloat("_Glossiness", 0.9f);
    lens_->SetFloat("_Specular", 1.0f);
}

// An override replaces the material of every slot, hair, glasses and number included.
const std::shared_ptr<Material>& CharacterModel::MaterialFor(Slot slot) const {
    if (override_) return override_;
    switch (slot) {
        case Slot::Skin:
            return skin_;
        case Slot::Jersey:
            return jersey_;
        case Slot::Trim:
            return trim_;
        case Slot::Face:
            return face_;
        case Slot::Shoes:
            return shoes_;
        case Slot::Hair:
            return hair_;
        case Slot::Frame:
            return frame_;
        case Slot::Lens:
            return lens_;
        case Slot::Number:
            return number_;
    }
    return skin_;
}

std::size_t CharacterModel::PartCount() const {
    return body_.size() + hairParts_.size() + glassesParts_.size();
}

// Keeps one blended clone per source material and finds it again through a weak pointer. Entries
// whose source has gone are dropped first, so replaced materials do not pile up. The reference
// points into that cache, so use it before the next call.
const std::shared_ptr<Material>& CharacterModel::Faded(const std::shared_ptr<Material>& m) const {
    std::erase_if(faded_, [](const FadedCopy& f) { return f.of.expired(); });
    auto it = std::find_if(faded_.begin(), faded_.end(), [&](const FadedCopy& f) { return f.of.lock() == m; });
    if (it == faded_.end()) {
        auto copy = m->Clone();
        copy->blend = BlendMode::Alpha;
        it = faded_.insert(faded_.end(), FadedCopy{m, std::move(copy)});
    }
    glm::vec4 tint = m->GetColor("_TintColor", glm::vec4(1.0f));
    // The tint is read from the source each time, so opacity does not build up over frames: 0.8 at
    // opacity 0.5 gives 0.4 on every call.
    tint.w *= opacity_;
    it->copy->SetColor("_TintColor", tint);
    return it->copy;
}

// Metres from the camera past which a character is drawn with its lean body where the quality
// asks for it: a dozen pixels to a head at 720 lines, where half the segments do not show.
constexpr float kLeanBeyond = 8.0f;

// The joint matrices go into a buffer kept between frames, so one model must not be emitted from
// two threads at once. Below full opacity the parts switch to faded copies and drop both kinds of
// shadow.
void CharacterModel::Emit(RenderList& list, const glm::mat4& world) const {
    JointWorlds(world, emitJoints_);
    const bool faded = opacity_ < 1.0f;
    for (const auto* parts : {&body_, &hairParts_, &glassesParts_})
        for (const Part& p : *parts) {
            const std::shared_ptr<Material>& m = MaterialFor(p.slot);
            list.Add(p.mesh, faded && m ? Faded(m) : m, emitJoints_[std::size_t(p.joint)] * p.local, !faded,
                     faded ? 0.0f : p.blobShadow);
            // These lines amend the item just added, so nothing may be put into the list between
            // them and Add. Hair and glasses have no lean mesh and pass on an empty one.
            list.items.back().lean = p.lean;
            list.items.back().leanBeyond = kLeanBeyond;
        }
}

}  // namespace hw::render
