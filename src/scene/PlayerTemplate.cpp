#include "scene/PlayerTemplate.h"

#include <string>

#include "platform/render/MeshRenderer.h"
#include "common/TextLabel.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "presentation/AnimEvents.h"
#include "presentation/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/kcc/KCC.h"
#include "platform/net/Net.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/SceneCamera.h"
#include "player/CameraShake.h"
#include "player/HandAnchor.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "presentation/NameTag.h"
#include "presentation/PlayerVisibility.h"
#include "scene/BlobShadow.h"
#include "scene/ClipTable.h"
#include "scene/HudAnimators.h"
#include "skills/SkillPlayer.h"

// Sections: [helpers] [model and looks] [ball points] [hit volumes] [skill boxes] [camera and labels]
// [template]

namespace hw {

namespace {

// -------------------------------------------------------------------------------[helpers]
GameObject* Child(World& w, GameObject* parent, const std::string& name, Vec3 local, bool active = true) {
    GameObject* o = w.CreateObject(name, parent);
    o->transform().SetLocalPosition(local);
    o->SetActive(active);
    return o;
}

// A volume the defence tests as an oriented box: its size is the object's scale.
GameObject* Volume(World& w, GameObject* parent, const std::string& name, Vec3 centre, Vec3 size,
                   bool active = true) {
    GameObject* o = Child(w, parent, name, centre, active);
    o->transform().SetLocalScale(size);
    return o;
}

// -----------------------------------------------------------------------[model and looks]
void BuildModel(World& w, GameObject* root, Player& p) {
    GameObject* model = Child(w, root, "Model", Vec3(0.0f));
    p.anim = model->AddComponent<anim::AnimatorBehaviour>(BuildCharacterController());
    // The clips' sound events, heard on every client that animates the character.
    const SoundBank& sounds = Sounds(Services::Of(w).audio().hasDevice());
    p.FootstepAudioClips = sounds.footsteps;
    p.LandingAudioClip = sounds.landing;
    auto* events = model->AddComponent<AnimEvents>();
    events->UseSounds(sounds);
    p.anim->SetEventReceiver(events);
    // No mesh of its own: the drawn character reads its skin and jersey from these slots.
    auto* body = model->AddComponent<render::MeshRenderer>();
    body->materials = {render::NamedMaterial("Skin"), render::NamedMaterial("Jersey")};
    p.playerGFX = body;
    GameObject* number = Child(w, model, "JerseyNumber", Vec3(0.0f, 1.3f, -0.2f));
    p.jerseyNumberRenderer = number->AddComponent<render::MeshRenderer>();
    p.jerseyNumberRenderer->materials = {render::NamedMaterial("JerseyNumber")};
    // Every style starts hidden: the networked index shows one.
    GameObject* hairs = Child(w, model, "Hairs", Vec3(0.0f, 1.75f, 0.0f));
    for (int i = 0; i < kHairStyles; ++i) {
        GameObject* hair = Child(w, hairs, "Hair" + std::to_string(i), Vec3(0.0f), false);
        hair->AddComponent<render::MeshRenderer>()->materials = {render::NamedMaterial("Hair", render::ShaderKind::Hair)};
        p.hairs.push_back(hair);
    }
    GameObject* glasses = Child(w, model, "Glasses", Vec3(0.0f, 1.65f, 0.12f));
    for (int i = 0; i < kGlassesModels; ++i)
        p.glasses.push_back(Child(w, glasses, "Glasses" + std::to_string(i), Vec3(0.0f), false));
}

// ---------------------------------------------------------------------------[ball points]
void BuildBallPoints(World& w, GameObject* root, Player& p) {
    // The ball anchor hangs on the drawn body and follows its posed hands.
    p.ballRefPos = Child(w, &p.anim->gameObject(), "ballRefPos", Vec3(0.4f, 1.0f, 0.35f));
    auto* hands = p.ballRefPos->AddComponent<HandAnchor>();
    hands->body = p.anim;
    hands->handCurve = character_anim::kBallHandCurve;
    hands->inHand = [player = Ref<Player>(&p)] { return player && player->HoldsBall(); };
    p.kickPos = Child(w, root, "kickPos", Vec3(0.15f, 2.3f, 0.35f));       // above the head
    p.closeShotPos = Child(w, root, "closeShotPos", Vec3(0.25f, 1.9f, 0.45f));
    p.dunkPos = Child(w, root, "dunkPos", Vec3(0.0f, 2.6f, 0.6f));
    p.passPos = Child(w, root, "passPos", Vec3(0.0f, 1.3f, 0.6f));
    p.overheadPos = Child(w, root, "overheadPos", Vec3(0.0f, 2.2f, 0.4f));
    p.downPassPos = Child(w, root, "downPassPos", Vec3(0.0f, 0.8f, 0.6f));
    p.flickPos = Child(w, root, "flickPos", Vec3(0.4f, 1.2f, 0.5f));
    p.ballPossessSphere = Child(w, root, "ballPossessSphere", Vec3(0.0f, 0.02f, 0.0f), false);
}

// ---------------------------------------------------------------------------[hit volumes]
// Sized for a fair game: the body box a little wider than the capsule, the stance box reaching
// a step ahead, the block boxes at chest and above the head.
void BuildHitVolumes(World& w, GameObject* root, Player& p) {
    p.PlayerHitbox = Volume(w, root, "PlayerHitbox", Vec3(0.0f, 0.95f, 0.0f), Vec3(0.8f, 1.9f, 0.8f));
    p.LaggingHitbox = Volume(w, root, "LaggingHitbox", Vec3(0.0f, 0.95f, 0.0f), Vec3(0.8f, 1.9f, 0.8f));
    const Vec3 stance(1.4f, 1.2f, 1.0f);
    p.TackleStanceHitbox = Volume(w, root, "TackleStanceHitbox", Vec3(0.0f, 0.9f, 0.6f), stance, false);
    ColliderDesc blocker;
    blocker.shape = Shape::Box(stance * 0.5f);
    blocker.layer = Layer::PlayerBlocker;
    blocker.isTrigger = true;
    p.TackleStanceHitbox->SetLayer(static_cast<int>(Layer::PlayerBlocker));
    p.TackleStanceHitbox->AddComponent<Collider>(blocker);
    p.BlockMiddleHitbox =
        Volume(w, root, "BlockMiddleHitbox", Vec3(0.0f, 1.2f, 0.5f), Vec3(1.2f, 0.8f, 0.8f));
    p.BlockUpHitbox = Volume(w, root, "BlockUpHitbox", Vec3(0.0f, 2.4f, 0.4f), Vec3(1.0f, 1.0f, 0.8f));
    p.StealHitbox = Volume(w, root, "StealHitbox", Vec3(0.0f, 1.0f, 0.6f), Vec3(1.0f, 1.0f, 1.0f));
    // The block boxes are on exactly while their animation windows are.
    p.anim->BindWindow(character_anim::kBlockMiddleHitbox, p.BlockMiddleHitbox);
    p.anim->BindWindow(character_anim::kBlockUpHitbox, p.BlockUpHitbox);
    // What the skills' searches for characters find: the body on the player-check layer.
    GameObject* check = Child(w, root, "PlayerCheck", Vec3(0.0f, 0.95f, 0.0f));
    ColliderDesc body;
    body.shape = Shape::Box(Vec3(0.4f, 0.95f, 0.4f));
    body.layer = Layer::PlayerCheck;
    body.isTrigger = true;
    check->SetLayer(static_cast<int>(Layer::PlayerCheck));
    check->AddComponent<Collider>(body);
    p.ClientPrediction = Child(w, root, "ClientPrediction", Vec3(0.0f), false);
    p.SphereClientPrediction = Child(w, root, "SphereClientPrediction", Vec3(0.0f), false);
}

// ---------------------------------------------------------------------------[skill boxes]
// The boxes the skill moves test, off until used: the block and catch boxes are switched by the
// windows of their animations; the ankle-break box is only read at the moment of a dribble.
void BuildSkillBoxes(World& w, GameObject* root, Player& p) {
    SkillPlayer& s = *p.skill;
    s.AnkleBreakPlayerDetect =
        Volume(w, root, "AnkleBreakPlayerDetect", Vec3(0.0f, 0.95f, 1.5f), Vec3(3.0f, 1.9f, 3.0f));
    s.jumpTackleBox = Volume(w, root, "jumpTackleBox", Vec3(0.0f, 1.9f, 0.7f), Vec3(1.6f, 2.2f, 1.4f), false);
    s.DunkHitbox = Volume(w, root, "DunkHitbox", Vec3(0.0f, 2.8f, 0.5f), Vec3(1.4f, 1.6f, 1.4f), false);
    p.anim->BindWindow(character_anim::kJumpTackleBox, s.jumpTackleBox);
    p.anim->BindWindow(character_anim::kDunkHitbox, s.DunkHitbox);
}

// ----------------------------------------------------------------------[camera and labels]
void BuildCameraRig(World& w, GameObject* root, Player& p) {
    // High and well back: the kick-off look is 30 degrees down, and from here it still takes in
    // the court ahead up to the hoop being attacked; looking fully up keeps the lens above the floor.
    p.CameraPivot = Child(w, root, "CameraPivot", Vec3(0.0f, 3.0f, 0.0f));
    p.CameraHandle = Child(w, p.CameraPivot, "CameraHandle", Vec3(0.5f, 1.4f, -7.6f));  // right shoulder
    GameObject* botHolder = Child(w, root, "BotCamHolder", Vec3(0.0f, 2.1f, -3.5f), false);
    p.botCam = Child(w, botHolder, "BotCam", Vec3(0.0f));
    p.botCamShake = p.botCam->AddComponent<CameraShake>();
    p.botCam->AddComponent<SceneCamera>()->fieldOfView = 55.0f;
    p.botCamShake->shaker.SetEnabled(false);
}

TextLabel* Label(World& w, GameObject* root, const std::string& name, Vec3 at, bool active = true) {
    return Child(w, root, name, at, active)->AddComponent<TextLabel>();
}

void BuildLabels(World& w, GameObject* root, Player& p) {
    p.NameTag = Label(w, root, "NameTag", Vec3(0.0f, 2.3f, 0.0f));
    p.NameTag->gameObject().AddComponent<NameTag>();
    p.commsText = Label(w, root, "commsText", Vec3(0.0f, 2.7f, 0.0f));
    p.commsAnim = p.commsText->gameObject().AddComponent<anim::AnimatorBehaviour>(BuildCommsController());
    p.MVPTEXT = Label(w, root, "MVPTEXT", Vec3(0.0f, 2.9f, 0.0f), false);
    p.WifiPing = Child(w, root, "WifiPing", Vec3(0.0f, 2.55f, 0.0f));
    p.WifiPing->AddComponent<render::MeshRenderer>()->materials = {render::NamedMaterial("WifiPing", render::ShaderKind::Unlit)};
    p.ImpactFrameCanvas = Child(w, root, "ImpactFrameCanvas", Vec3(0.0f));
    p.DirectionIndicator = Child(w, root, "DirectionIndicator", Vec3(0.0f, 0.05f, 1.0f));
}

}  // namespace

// ------------------------------------------------------------------------------[template]
GameObject* BuildPlayerTemplate(World& world, std::optional<SkillStyle> style) {
    GameObject* root = world.CreateObject("Player");
    root->AddComponent<NetworkObject>();
    root->AddComponent<NetworkTransform>()->rotation = RotationSync::Yaw;
    auto* kcc = root->AddComponent<KCC>();
    auto* input = root->AddComponent<PlayerInput>();
    auto* p = root->AddComponent<Player>();
    p->kcc = kcc;
    p->playerInput = input;
    p->skill = root->AddComponent<SkillPlayer>();
    p->skill->player = p;
    p->skill->sessionStyle = style;
    // The team-mates a pass may home on: a wide box reaching 18 ahead of the body.
    p->skill->detectPlayerBox = Volume(world, root, "detectPlayerBox", Vec3(0.0f, 1.0f, 9.5f), Vec3(9.0f, 4.0f, 19.0f));
    BuildModel(world, root, *p);
    BuildBallPoints(world, root, *p);
    BuildHitVolumes(world, root, *p);
    BuildSkillBoxes(world, root, *p);
    BuildCameraRig(world, root, *p);
    BuildLabels(world, root, *p);
    AddBlobShadow(world, root, root, 0.45f);
    // Last: it records every renderer the character has.
    root->AddComponent<PlayerVisibility>()->invisibleMaterial = InvisibleMaterial();
    return root;
}

}  // namespace hw
