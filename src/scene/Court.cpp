#include "scene/Court.h"

#include <cmath>
#include <map>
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

// The rim: a ring of short capsules the ball really bounces off.
Shape RimShape(const SolidPart& part) {
    constexpr int kSegments = 16;
    const float radius = part.size.x * 0.5f, tube = part.size.y * 0.5f;
    std::vector<ChildShape> parts;
    const float segmentLength = 2.f * radius * std::sin(3.14159265f / kSegments);
    for (int i = 0; i < kSegments; ++i) {
        const float a = (i + 0.5f) * 360.f / kSegments;
        const float rad = glm::radians(a);
        ChildShape c;
        c.shape = Shape::Capsule(tube, segmentLength + 2.f * tube);
        c.position = Vec3(std::sin(rad), 0.f, std::cos(rad)) * radius * std::cos(3.14159265f / kSegments);
        // Capsules run along local y: lay each one along the ring's tangent.
        c.rotation = math::FromEuler(Vec3(0.f, a, 0.f)) * math::FromEuler(Vec3(0.f, 0.f, 90.f));
        parts.push_back(c);
    }
    return Shape::Compound(std::move(parts));
}

Shape ShapeOf(const SolidPart& part) {
    switch (part.shape) {
        case PartShape::Ring: return RimShape(part);
        case PartShape::Plane: return Shape::Plane(Vec3(0, 1, 0), part.centre.y);
        case PartShape::Box: break;
    }
    return Shape::Box(part.Half());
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

// The hoop's own pieces beyond its solid parts: the keeper box and the aiming point, and the links.
void LinkHoop(World& w, bool blue, GameObject* hoop, CourtLinks& links) {
    KeeperMarker(w, blue, hoop);
    GameObject* helper = Point(w, blue ? "inGoalBlueHelper" : "inGoalRedHelper", RimCentre(blue), hoop);
    GameObject* goal = w.Find(blue ? "inGoalBlue" : "inGoalRed");
    goal->transform().SetLocalScale(kGoalVolumeHalf * 2.f);  // the goal test reads the box's scale
    GameObject* wall = w.Find(blue ? "BluePredictWall" : "RedPredictWall");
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
}

void BuildSolids(World& w, const std::map<std::string, GameObject*>& parents) {
    for (const SolidPart& part : Layout()) {
        GameObject* o = Point(w, part.name, part.centre, parents.at(part.parent));
        o->transform().SetRotation(part.rotation);
        o->SetLayer(static_cast<int>(part.layer));
        ColliderDesc d;
        d.shape = ShapeOf(part);
        d.layer = part.layer;
        d.isTrigger = part.trigger;
        d.material = part.surface;
        // A plane carries its height in its shape: its object stays at the origin.
        if (part.shape == PartShape::Plane) o->transform().SetPosition(Vec3(0.f));
        o->AddComponent<Collider>(d);
    }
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
        math::LookRotation(Vec3(0, kEndLookHeight, kEndRowZ) - kEndCam));
}

}  // namespace

CourtLinks BuildCourt(World& world) {
    CourtLinks links;
    world.BeginBuild();
    links.root = world.CreateObject("Court");
    GameObject* red = Point(world, "RedHoop", RimCentre(false), links.root);
    GameObject* blue = Point(world, "BlueHoop", RimCentre(true), links.root);
    GameObject* lobby = Point(world, "Lobby", kLobby, links.root);
    BuildSolids(world, {{"Court", links.root}, {"RedHoop", red}, {"BlueHoop", blue}, {"Lobby", lobby}});
    LinkHoop(world, false, red, links);
    LinkHoop(world, true, blue, links);
    links.startingSpawn = Point(world, "startingSpawn", kLobby, lobby);
    BuildPoints(world, links.root, links);
    world.EndBuild();
    return links;
}

}  // namespace hw
