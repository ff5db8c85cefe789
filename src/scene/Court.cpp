#include "scene/Court.h"

#include <cmath>
#include <string>

#include "common/Team.h"
#include "match/GK.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/Geometry.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"

namespace hw {

namespace {

using namespace court;

GameObject* Point(World& w, const std::string& name, Vec3 pos, GameObject* parent) {
    GameObject* o = w.CreateObject(name, parent);
    o->transform().SetPosition(pos);
    return o;
}

GameObject* Solid(World& w, const std::string& name, Vec3 pos, Shape shape, Layer layer, GameObject* parent,
                  Material material = {}, bool trigger = false, Quat rot = Quat(1, 0, 0, 0)) {
    GameObject* o = Point(w, name, pos, parent);
    o->transform().SetRotation(rot);
    o->SetLayer(static_cast<int>(layer));
    ColliderDesc d;
    d.shape = std::move(shape);
    d.layer = layer;
    d.isTrigger = trigger;
    d.material = material;
    o->AddComponent<Collider>(d);
    return o;
}

GameObject* Box(World& w, const std::string& name, Vec3 centre, Vec3 half, Layer layer, GameObject* parent,
                Material material = {}) {
    return Solid(w, name, centre, Shape::Box(half), layer, parent, material);
}

// The rim: a ring of short capsules the ball really bounces off.
Shape RimShape() {
    constexpr int kSegments = 16;
    std::vector<ChildShape> parts;
    const float segmentLength = 2.f * kRimRadius * std::sin(3.14159265f / kSegments);
    for (int i = 0; i < kSegments; ++i) {
        const float a = (i + 0.5f) * 360.f / kSegments;
        const float rad = glm::radians(a);
        ChildShape c;
        c.shape = Shape::Capsule(kRimTube, segmentLength + 2.f * kRimTube);
        c.position = Vec3(std::sin(rad), 0.f, std::cos(rad)) * kRimRadius * std::cos(3.14159265f / kSegments);
        // Capsules run along local y: lay each one along the ring's tangent.
        c.rotation = math::FromEuler(Vec3(0.f, a, 0.f)) * math::FromEuler(Vec3(0.f, 0.f, 90.f));
        parts.push_back(c);
    }
    return Shape::Compound(std::move(parts));
}

// The keeper box's look in its own unit square (the object's scale sizes it): a light fill inside
// a bright frame, both taking the marker's tint.
std::shared_ptr<const render::Mesh> KeeperBoxMesh() {
    static const std::shared_ptr<const render::Mesh> mesh = [] {
        render::MeshBuilder b;
        b.Color(Vec4(1.f, 1.f, 1.f, 0.3f)).Plane(Vec2(1.f));
        constexpr float kFrame = 0.04f;  // of the box's size
        b.Color(Vec4(1.f, 1.f, 1.f, 0.9f));
        for (float side : {-1.f, 1.f}) {
            b.Plane(Vec2(1.f, kFrame), {1, 1}, {1, 1}, glm::translate(glm::mat4(1.f), Vec3(0.f, 0.001f, side * (0.5f - kFrame / 2))));
            b.Plane(Vec2(kFrame, 1.f), {1, 1}, {1, 1}, glm::translate(glm::mat4(1.f), Vec3(side * (0.5f - kFrame / 2), 0.001f, 0.f)));
        }
        return b.BuildShared();
    }();
    return mesh;
}

// The keeper box painted in front of a hoop; it fades as the camera comes near.
void KeeperMarker(World& w, bool blue, GameObject* hoop) {
    const float away = blue ? 1.f : -1.f;
    GameObject* marker = Point(w, blue ? "BlueKeeperBox" : "RedKeeperBox",
                               Vec3(away * (kHoopX - kKeeperBoxInset), 0.01f, 0.f), hoop);
    marker->transform().SetLocalScale(kKeeperBoxSize);
    auto tint = render::Material::Transparent(Vec4(1.f));
    tint->name = "KeeperBox";
    // The side's colour lightened, so the box still reads on its own paint.
    tint->SetColor("_TintColor", Vec4(glm::mix(Vec3(TeamColor(blue ? Team::Blue : Team::Red)), Vec3(1.f), 0.5f), 1.f));
    auto* look = marker->AddComponent<render::MeshRenderer>(KeeperBoxMesh(), std::vector{tint});
    look->castShadow = false;
    auto* gk = marker->AddComponent<GK>();
    gk->refPos = marker;
}

GameObject* BuildHoop(World& w, bool blue, GameObject* parent, CourtLinks& links) {
    const Vec3 rim = RimCentre(blue);
    const float away = blue ? 1.f : -1.f;  // from the court centre towards the baseline
    GameObject* hoop = Point(w, blue ? "BlueHoop" : "RedHoop", rim, parent);
    const Material rimMat{0.4f, 0.6f};
    Solid(w, "Rim", rim, RimShape(), Layer::Default, hoop, rimMat);
    const float boardX = rim.x + away * (kRimRadius + kBoardGap + kBoardSize.x);
    Box(w, "Backboard", Vec3(boardX, kBoardBottom + kBoardSize.y * 0.5f, 0.f), kBoardSize * 0.5f,
        Layer::Walls, hoop, Material{0.5f, 0.5f});
    const float postX = boardX + away * 1.2f;
    Box(w, "Post", Vec3(postX, (kBoardBottom + 0.5f) * 0.5f, 0.f),
        Vec3(0.12f, (kBoardBottom + 0.5f) * 0.5f, 0.12f), Layer::Walls, hoop);
    Box(w, "PostArm", Vec3((postX + boardX) * 0.5f, kBoardBottom + 0.4f, 0.f),
        Vec3(std::fabs(postX - boardX) * 0.5f, 0.08f, 0.08f), Layer::Walls, hoop);
    // The net: a volume the ball drops through (queries only).
    Solid(w, "Net", rim - Vec3(0, 0.25f, 0), Shape::Box(Vec3(kRimRadius * 0.8f, 0.25f, kRimRadius * 0.8f)),
          Layer::Default, hoop, {}, /*trigger=*/true);
    // The aiming plane at the hoop's depth, across the court, for the crosshair ray.
    GameObject* wall =
        Solid(w, blue ? "BluePredictWall" : "RedPredictWall", Vec3(rim.x, 5.f, 0.f),
              Shape::Box(Vec3(0.01f, 5.f, 5.f)), Layer::PredictWalls, hoop, {}, /*trigger=*/true);
    GameObject* goal = Solid(w, blue ? "inGoalBlue" : "inGoalRed", rim - Vec3(0, kGoalVolumeDrop, 0),
                             Shape::Box(kGoalVolumeHalf), Layer::Default, hoop, {}, /*trigger=*/true);
    goal->transform().SetLocalScale(kGoalVolumeHalf * 2.f);  // the goal test reads the box's scale
    KeeperMarker(w, blue, hoop);
    GameObject* helper = Point(w, blue ? "inGoalBlueHelper" : "inGoalRedHelper", rim, hoop);
    if (blue) {
        links.blueHoop = hoop;
        links.bluePredictWall = wall;
        links.inGoalBlue = goal;
        links.inGoalBlueHelper = helper;
    } else {
        links.redHoop = hoop;
        links.redPredictWall = wall;
        links.inGoalRed = goal;
        links.inGoalRedHelper = helper;
    }
    return hoop;
}

void BuildArena(World& w, GameObject* root) {
    const Material floorMat{0.7f, 0.8f};
    Solid(w, "Floor", Vec3(0), Shape::Plane(Vec3(0, 1, 0), 0.f), Layer::Ground, root, floorMat);
    const float h = kWallHeight * 0.5f;
    const Material wallMat{0.5f, 0.5f};
    Box(w, "WallEast", Vec3(kWallX + 0.5f, h, 0), Vec3(0.5f, h, kWallZ + 1.f), Layer::Walls, root, wallMat);
    Box(w, "WallWest", Vec3(-kWallX - 0.5f, h, 0), Vec3(0.5f, h, kWallZ + 1.f), Layer::Walls, root, wallMat);
    Box(w, "WallNorth", Vec3(0, h, kWallZ + 0.5f), Vec3(kWallX + 1.f, h, 0.5f), Layer::Walls, root, wallMat);
    Box(w, "WallSouth", Vec3(0, h, -kWallZ - 0.5f), Vec3(kWallX + 1.f, h, 0.5f), Layer::Walls, root, wallMat);
    // Stands: rising tiers behind the walls (the crowd sits here), kept outside the ball's bounds.
    for (int tier = 0; tier < 4; ++tier) {
        const float y = 1.f + tier * 1.2f;
        const float off = 2.f + tier * 1.5f;
        const std::string n = std::to_string(tier);
        Box(w, "StandNorth" + n, Vec3(0, y * 0.5f + tier * 0.3f, kWallZ + off), Vec3(kWallX, y * 0.5f, 0.75f),
            Layer::Walls, root);
        Box(w, "StandSouth" + n, Vec3(0, y * 0.5f + tier * 0.3f, -kWallZ - off),
            Vec3(kWallX, y * 0.5f, 0.75f), Layer::Walls, root);
    }
}

void BuildLobby(World& w, GameObject* root, CourtLinks& links) {
    GameObject* lobby = Point(w, "Lobby", kLobby, root);
    const Vec3 half = kLobbyHalfSize;
    Box(w, "BalconyFloor", kLobby - Vec3(0, half.y, 0), half, Layer::Ground, lobby);
    // Rails on all four sides: the character cannot leave the balcony.
    const float railY = kLobby.y + kRailHeight * 0.5f;
    const Vec3 railX(0.1f, kRailHeight * 0.5f, half.z);
    const Vec3 railZ(half.x, kRailHeight * 0.5f, 0.1f);
    Box(w, "RailWest", Vec3(kLobby.x - half.x, railY, kLobby.z), railX, Layer::Walls, lobby);
    Box(w, "RailEast", Vec3(kLobby.x + half.x, railY, kLobby.z), railX, Layer::Walls, lobby);
    Box(w, "RailFront", Vec3(kLobby.x, railY, kLobby.z - half.z), railZ, Layer::Walls, lobby);
    Box(w, "RailBack", Vec3(kLobby.x, railY, kLobby.z + half.z), railZ, Layer::Walls, lobby);
    links.startingSpawn = Point(w, "startingSpawn", kLobby, lobby);
}

void BuildPoints(World& w, GameObject* root, CourtLinks& links) {
    const Vec3 blue[3] = {{6, 0, 0}, {12, 0, -6}, {12, 0, 6}};
    const Vec3 red[3] = {{-6, 0, 0}, {-12, 0, 6}, {-12, 0, -6}};
    GameObject* spawns = Point(w, "Spawns", Vec3(0), root);
    for (int i = 0; i < 3; ++i) {
        links.team1Spawns[i] = Point(w, "team1Spawn" + std::to_string(i), blue[i], spawns);
        links.team2Spawns[i] = Point(w, "team2Spawn" + std::to_string(i), red[i], spawns);
        // Spawned characters face the hoop they attack.
        links.team1Spawns[i]->transform().SetRotation(math::FromEuler(Vec3(0, -90, 0)));
        links.team2Spawns[i]->transform().SetRotation(math::FromEuler(Vec3(0, 90, 0)));
    }
    links.team1BlueBallSpawn = Point(w, "team1BlueBallSpawn", Vec3(5, 0, 0), spawns);
    links.team2RedBallSpawn = Point(w, "team2RedBallSpawn", Vec3(-5, 0, 0), spawns);
    GameObject* row = Point(w, "GameEndSpawns", Vec3(0, 0, kEndRowZ), root);
    for (int i = 0; i < kEndSpawnCount; ++i) {
        const float side = i % 2 == 1 ? 1.0f : -1.0f;
        const float x = side * kEndSpacing * static_cast<float>((i + 1) / 2);
        links.GameEndSpawns.push_back(
            Point(w, "GameEndSpawn" + std::to_string(i), Vec3(x, 0, kEndRowZ), row));
    }
    links.GameEndCamPos = Point(w, "GameEndCamPos", kEndCam, root);
    links.GameEndCamPos->transform().SetRotation(
        math::LookRotation(Vec3(0, 0, kEndRowZ) - kEndCam + Vec3(0, 1, 0)));
}

}  // namespace

CourtLinks BuildCourt(World& world) {
    CourtLinks links;
    world.BeginBuild();
    links.root = world.CreateObject("Court");
    BuildArena(world, links.root);
    BuildHoop(world, false, links.root, links);
    BuildHoop(world, true, links.root, links);
    BuildLobby(world, links.root, links);
    BuildPoints(world, links.root, links);
    world.EndBuild();
    return links;
}

}  // namespace hw
