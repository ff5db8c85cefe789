#include "app/WorldView.h"

#include <cmath>

#include "common/Team.h"
#include "frontend/Options.h"
#include "common/TextLabel.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneCamera.h"
#include "platform/render/TextTexture.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "presentation/CrowdSentiment.h"
#include "presentation/PlayerVisibility.h"
#include "scene/MatchHud.h"

namespace hw::app {

using namespace render;

WorldView::WorldView() : ball_(BuildBall()) {}

namespace {

// The character's networked looks, as far as they are known on this client.
CharacterLooks LooksOf(Player& p) {
    CharacterLooks l;
    if (!p.IsSpawned()) return l;
    l.jerseyColor = TeamColor(p.TeamID.Get());
    l.jerseyNumber = std::clamp(static_cast<int>(p.jerseyNumber.Get()), 0, 20);
    l.hairStyle = p.hairIndex.Get();
    l.hairTop = p.hairColor.Get();
    l.hairBottom = p.hairColor2.Get();
    l.hairGradient = p.hairGradient.Get();
    l.glasses = p.glassesIndex.Get();
    // The skin is what the game put on the body's skin material.
    if (const Material* skin = p.playerGFX ? p.playerGFX->Slot(0) : nullptr; skin && skin->HasProperty("_Color"))
        l.skinColor = skin->GetColor("_Color");
    return l;
}

// The preview character's looks as the profile has put them on it: the active hair and glasses
// models, the skin in the body's slot 0, the hair material's colours and gradient.
CharacterLooks LooksOfPreview(const CustomizationManager& profile) {
    CharacterLooks l;
    l.jerseyNumber = std::clamp(profile.curJerseyNumber, 0, 20);
    l.hairStyle = -1;
    for (std::size_t i = 0; i < profile.hairs.size(); ++i) {
        const GameObject* hair = profile.hairs[i];
        if (!hair || !hair->activeSelf()) continue;
        l.hairStyle = static_cast<int>(i);
        const auto* r = hair->GetComponent<MeshRenderer>();
        if (const Material* m = r ? r->Slot(0) : nullptr) {
            if (m->HasProperty("_TopColor")) l.hairTop = m->GetColor("_TopColor");
            if (m->HasProperty("_BottomColor")) l.hairBottom = m->GetColor("_BottomColor");
            if (m->HasProperty("_MaxY")) l.hairGradient = m->GetFloat("_MaxY");
        }
        break;
    }
    l.glasses = -1;
    for (std::size_t i = 0; i < profile.glassesPreviews.size(); ++i)
        if (profile.glassesPreviews[i] && profile.glassesPreviews[i]->activeSelf()) l.glasses = static_cast<int>(i);
    const Material* skin = profile.playerGFXPreview ? profile.playerGFXPreview->Slot(0) : nullptr;
    if (skin && skin->HasProperty("_Color")) l.skinColor = skin->GetColor("_Color");
    return l;
}

bool SameLooks(const CharacterLooks& a, const CharacterLooks& b) {
    return a.skinColor == b.skinColor && a.jerseyColor == b.jerseyColor && a.jerseyNumber == b.jerseyNumber &&
           a.hairStyle == b.hairStyle && a.hairTop == b.hairTop && a.hairBottom == b.hairBottom &&
           a.hairGradient == b.hairGradient && a.glasses == b.glasses;
}

}  // namespace

// The animator has run this frame (it updates before the view); the drawn body copies its pose.
void WorldView::PoseCharacter(Player& p, Character& c) {
    PoseFrom(p.anim, c);
}

void WorldView::PoseFrom(anim::AnimatorBehaviour* anim, Character& c) {
    if (!anim || !anim->animator().rig()) return;
    if (!c.pose) {
        c.body = &anim->gameObject();
        c.pose = std::make_unique<CharacterPose>(*anim->animator().rig(), *c.model);
    }
    c.pose->Apply(anim->animator(), *c.model);
}

// The profile's preview, drawn only while a customization screen is open.
void WorldView::UpdatePreview(World& world) {
    const CustomizationManager* profile = CustomizationManager::Instance(world);
    if (!profile || !profile->PreviewShown() || !profile->anim) {
        preview_ = Character{};
        return;
    }
    if (!preview_.model || preview_.object.get() != &profile->anim->gameObject()) {
        preview_ = Character{};
        preview_.object = &profile->anim->gameObject();
        preview_.model = std::make_unique<CharacterModel>();
    }
    const CharacterLooks looks = LooksOfPreview(*profile);
    if (!SameLooks(looks, preview_.model->Looks())) preview_.model->SetLooks(looks);
    PoseFrom(profile->anim, preview_);
}

// The trail keeps the ball's own lifetime and is gone while the ball has none (held, or a goal
// just scored), so a dribble never streaks.
void WorldView::FollowBall(World& world) {
    GameObject* object = world.Find("Ball");
    const Ball* ball = object ? object->GetComponent<Ball>() : nullptr;
    if (!ball || !(ball->trailTime > 0.0f)) {
        trail_.Clear();
        return;
    }
    trail_.SetLifetime(ball->trailTime);
    trail_.AddPoint(object->transform().position(), time_);
    trail_.Update(time_, ViewCamera(world, 16.0f / 9.0f).position);
}

// The stands stand up when the match's crowd cheers and sit when it goes idle.
void WorldView::FollowCrowd(World& world) {
    const CrowdSentiment* sentiment = world.FindObjectOfType<CrowdSentiment>(true);
    const bool cheering = sentiment && sentiment->crowd().state() == CrowdState::Cheer;
    if (cheering && !crowdCheering_) arena_.crowd().Cheer(++cheers_);
    if (!cheering && crowdCheering_) arena_.crowd().Idle();
    crowdCheering_ = cheering;
}

void WorldView::UpdateNameTag(World& world, Player& p, Character& c) {
    const GameManager* gm = GameManager::Instance(world);
    const bool local = gm && gm->localPlayer.get() == &p;
    // On the end screen every character in the row shows its name, the player's own included.
    const bool endScreen = gm && gm->IsSpawned() && gm->GameEnded;
    const TextLabel* label = p.NameTag;
    c.showTag = (!local || endScreen) && !c.hidden && label && !label->text.empty() && label->gameObject().activeInHierarchy();
    if (!c.showTag) return;
    const glm::vec4 color = TeamColor(p.TeamID.Get());
    if (!c.tag.texture || label->text != c.tagText || color != c.tagColor) {
        c.tagText = label->text;
        c.tagColor = color;
        c.tag.texture = TextTexture::Make(c.tagText, TextTexture::NameTagStyle(color));
    }
    // 0.3 m tall at scale 1; the label's own scale grows it with distance.
    const Transform& at = label->transform();
    const float scale = std::abs(at.localScale().y);
    const glm::vec2 px(float(c.tag.texture->GetImage().Width()), float(c.tag.texture->GetImage().Height()));
    c.tag.position = at.position();
    c.tag.size = glm::vec2(px.y > 0.0f ? px.x / px.y : 1.0f, 1.0f) * (0.3f * scale);
    c.tag.pivot = {0.5f, 0.0f};
}

void WorldView::Update(World& world, float dt) {
    time_ += dt;
    FollowCrowd(world);
    arena_.crowd().Update(dt);
    // The arena's screen shows what the match put on it, so it changes with the HUD's scores.
    if (const MatchHud* hud = MatchHud::Of(world); hud && hud->stadiumScore)
        arena_.SetScoreText(hud->stadiumScore->text);
    FollowBall(world);
    std::erase_if(characters_, [](const auto& e) { return !e.second.object; });
    for (Player* p : world.FindObjectsOfType<Player>()) {
        auto& c = characters_[&p->gameObject()];
        if (!c.model) {
            c.object = &p->gameObject();
            c.model = std::make_unique<CharacterModel>();
        }
        // An invisible character keeps the looks it had: its slots hold the invisible material.
        c.hidden = DrawsNothing(p->playerGFX ? p->playerGFX->Slot(0) : nullptr);
        if (!c.hidden) {
            // Looks rebuild meshes: only when they change.
            const CharacterLooks looks = LooksOf(*p);
            if (!SameLooks(looks, c.model->Looks())) c.model->SetLooks(looks);
        }
        c.model->SetOpacity(p->cameraFade);  // see-through while it stands in front of our camera
        PoseCharacter(*p, c);
        UpdateNameTag(world, *p, c);
    }
    UpdatePreview(world);
}

namespace {

// Without a character of this client (the menu, the lobby before a spawn): the whole court from
// above the south stands, drifting slowly so the arena reads as a place.
Camera OverviewCamera(float aspect, float time) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.f;
    c.fieldOfView = 58.f;
    const float sway = std::sin(time * 0.1f) * 6.f;
    c.position = {sway, 17.f, -27.5f};
    c.LookAt({sway * 0.3f, 0.f, 1.5f});
    return c;
}

}  // namespace

bool WorldView::followsCharacter(World& world) {
    GameManager* gm = GameManager::Instance(world);
    return gm && gm->localPlayer && world.Find("MainCamera");
}

Camera WorldView::ViewCamera(World& world, float aspect) const {
    if (followsCharacter(world))
        if (const SceneCamera* cam = world.Find("MainCamera")->GetComponent<SceneCamera>()) {
            Camera c = cam->Snapshot();
            c.aspect = aspect;  // the drawable's, which the world's screen follows
            return c;
        }
    if (const CustomizationManager* profile = CustomizationManager::Instance(world);
        profile && profile->PreviewShown() && profile->previewCam)
        if (const SceneCamera* cam = profile->previewCam->GetComponent<SceneCamera>()) {
            Camera c = cam->Snapshot();
            c.aspect = aspect;
            return c;
        }
    return OverviewCamera(aspect, time_);
}

void WorldView::Fill(World& world, RenderList& list, float aspect) const {
    list.Clear();
    list.camera = ViewCamera(world, aspect);
    list.lighting = ArenaLighting();
    list.time = time_;
    const Options* options = world.FindObjectOfType<Options>(true);
    arena_.Emit(list, !options || options->crowdOn);
    EmitRenderers(world, list);  // what scene objects carry: keeper-box markers, blob shadows
    // The scene's blob shadows lie under the ball and the characters; the models draw none of their own.
    const std::size_t firstDressed = list.items.size();
    for (const auto& [key, c] : characters_) {
        if (!c.object || !c.object->activeInHierarchy() || c.hidden) continue;
        c.model->Emit(list, (c.body ? c.body.get() : c.object.get())->transform().localToWorldMatrix());
        if (c.showTag) list.billboards.push_back(c.tag);
    }
    if (preview_.model && preview_.object && preview_.object->activeInHierarchy())
        preview_.model->Emit(list, preview_.object->transform().localToWorldMatrix());
    if (GameObject* ball = world.Find("Ball")) {
        // Drawn where the visual is: it rolls with the flight.
        const Transform* gfx = ball->transform().Find("BallGFX");
        ball_.Emit(list, (gfx ? *gfx : ball->transform()).localToWorldMatrix());
        trail_.Emit(list);
    }
    for (std::size_t i = firstDressed; i < list.items.size(); ++i) list.items[i].blobShadow = 0.0f;
}

}  // namespace hw::app
