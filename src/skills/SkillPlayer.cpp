// Style choice, the checks that refuse a move, receiver detection, cooldowns and the upkeep order.
//
// Sections: [style names] [style choice] [activation] [refusals] [detection] [upkeep]
// (the moves themselves are in SkillMoves.cpp)
#include "skills/SkillPlayer.h"

#include <array>
#include <charconv>
#include <fmt/format.h>

#include "common/PrefKeys.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"

namespace hw {

namespace {

constexpr float kNoticeSeconds = 1.0f;

// -------------------------------------------------------------------------------[style names]
constexpr std::array<std::string_view, 15> kStyleNames = {
    "None",   "Breakthrough", "Clutch",        "Wall",    "Sleight", "Marksman",   "Playmaker", "Trickster",
    "Dunker", "Phantom",      "AngkleBreaker", "Fakeout", "Anchor",  "DoubleTime", "Zone"};

// The collider may sit on a child object, so the player is searched for up the parents; a hit with
// no owner or no Player above it gives nullptr, which both detectors skip.
Player* PlayerOf(const OverlapHit& hit) {
    GameObject* owner = PhysicsSystem::OwnerOf(hit.userData);
    return owner ? owner->GetComponentInParent<Player>() : nullptr;
}

}  // namespace

// The enum value is the index into kStyleNames, so the table must keep the enum's order; a value
// past its end reads as "None" instead of indexing out of bounds.
std::string_view SkillStyleName(SkillStyle style) {
    const auto i = static_cast<std::size_t>(style);
    return i < kStyleNames.size() ? kStyleNames[i] : std::string_view("None");
}

std::optional<SkillStyle> ParseSkillStyle(std::string_view name) {
    for (std::size_t i = 0; i < kStyleNames.size(); ++i)
        if (kStyleNames[i] == name) return static_cast<SkillStyle>(i);
    return std::nullopt;
}

// Accepts a style name or its index as text. A name is tried first, matched exactly including
// case; then the whole text must be a number inside the table: "8" gives Dunker, while "15", "8x",
// "-1" and an empty text give nullopt.
std::optional<SkillStyle> ParseStoredStyle(std::string_view text) {
    if (auto named = ParseSkillStyle(text)) return named;
    std::size_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || number >= kStyleNames.size())
        return std::nullopt;
    return static_cast<SkillStyle>(number);
}

std::string SkillStyleNames() {
    std::string all;
    for (std::string_view name : kStyleNames) {
        if (!all.empty()) all += ", ";
        all += name;
    }
    return all;
}

// ------------------------------------------------------------------------------[style choice]
// Read once: a later roll writes its style straight into the local character's component.
void SkillPlayer::Start() {
    gameManager = world().FindObjectOfType<GameManager>(true);
    // The first source that applies wins: bot, then session style, then stored style. The bot test
    // needs `player` to be set before Start runs.
    if (player && player->isBot) {
        currentStyle = SkillStyle::Sleight;
        return;
    }
    if (sessionStyle) {
        currentStyle = *sessionStyle;
        return;
    }
    const std::string stored = Services::Of(world()).store().GetString(keys::CurrentStyle, "None");
    if (const auto style = ParseStoredStyle(stored)) {
        currentStyle = *style;
        return;
    }
    currentStyle = SkillStyle::None;
    log().Warning(fmt::format("The stored style \"{}\" is not a style; playing None", stored));
}

// --------------------------------------------------------------------------------[activation]
void SkillPlayer::UseSkill() {
    // Captured once per move so that later steps, such as the jump tackle's swat, use the view the
    // move began with even if the camera has turned since. Without a camera the component's own
    // transform stands in.
    const GameObject* cam = player ? player->cam : nullptr;
    const Transform& view = cam ? cam->transform() : transform();
    camIniDir = view.forward();
    camRightDir = view.right();
}

void SkillPlayer::Notify(std::string_view text, const Player* source) {
    if (gameManager) gameManager->Notification(text, kNoticeSeconds, source);
}

bool SkillPlayer::BallPossess() {
    if (player && player->HoldsBall()) return true;
    Notify("Requires ball");
    return false;
}

// A missing player counts as not holding the ball, so this passes where BallPossess refuses.
bool SkillPlayer::BallNoPossess() {
    if (!player || !player->HoldsBall()) return true;
    Notify("Cannot be used with ball");
    return false;
}

// ----------------------------------------------------------------------------------[refusals]
bool SkillPlayer::DashReady() {
    // A non-negative buffer lets a dash through a running cooldown. After a DoubleTime dash dashCD
    // is 3.0 and the buffer 0.5; 0.3 s later they are 2.7 and 0.2, so a second dash passes. It
    // sets the buffer to 0, the next Update takes it below zero, and dashes are refused until
    // dashCD runs out.
    if (dashCD > 0.0f && doubleTimeBuffer < 0.0f) {
        Notify("Cooldown!", player);
        return false;
    }
    return true;
}

bool SkillPlayer::BlinkReady() {
    if (blinkCD > 0.0f) {
        Notify("Cooldown!");
        return false;
    }
    if (player && player->HoldsBall()) {
        Notify("Cannot Have Ball");
        return false;
    }
    return true;
}

bool SkillPlayer::JumpTackleReady() {
    const Transform* own = player ? player->GetFriendlyHoop() : nullptr;
    // Full 3D distance, so the hoop's height above the character counts towards the 7 units. With
    // no hoop known the test is skipped and only the cooldown can refuse.
    if (own && glm::distance(player->transform().position(), own->position()) < 7.0f) {
        Notify("Too close to your hoop", player);
        return false;
    }
    if (JumpTackleCD > 0.0f) {
        Notify("Cooldown!");
        return false;
    }
    return true;
}

bool SkillPlayer::DunkInReady() {
    const Transform* hoop = player ? player->GetTargetHoop() : nullptr;
    if (hoop) {
        const Vec3 d = hoop->position() - player->transform().position();
        // Measured flat, ignoring the hoop's height: offsets of 3 and 5 give about 5.8 and pass, 4
        // and 5 give about 6.4 and are refused.
        if (glm::length(Vec2(d.x, d.z)) > 6.0f) {
            Notify("Dunk too far!");
            return false;
        }
    }
    if (DunkCD > 0.0f) {
        Notify("Cooldown!");
        return false;
    }
    return true;
}

bool SkillPlayer::FakeoutReady() {
    // BallPossess shows its own notice, so a character without the ball never sees the cooldown
    // one.
    if (!BallPossess()) return false;
    if (fakeCD > 0.0f) {
        Notify("Cooldown!");
        return false;
    }
    return true;
}

bool SkillPlayer::ZoneReady() {
    if (zoneCD > 0.0f) {
        // The cast drops the fraction, so 24.9 s left reads "24s".
        Notify(fmt::format("Cooldown {}s", static_cast<int>(zoneCD)));
        return false;
    }
    return true;
}

bool SkillPlayer::AngkleBreakReady() {
    return AngkleBreakCD <= 0.0f;
}

// ---------------------------------------------------------------------------------[detection]
Player* SkillPlayer::DetectPlayerFunc() {
    if (!player || !gameManager || !detectPlayerBox) return nullptr;
    const Transform& box = detectPlayerBox->transform();
    // OverlapBox takes half extents, hence the halved scale; the box turns with its transform.
    const auto hits = PhysicsSystem::Of(world()).physics().OverlapBox(
        box.position(), box.lossyScale() * 0.5f, box.rotation(), gameManager->playerCheckLayer);
    const Vec3 self = player->transform().position();
    Player* best = nullptr;
    float bestDistance = 0.0f;
    for (const OverlapHit& hit : hits) {
        Player* p = PlayerOf(hit);
        if (!p || p->TeamID.Get() != player->TeamID.Get()) continue;
        const float d = glm::distance(p->transform().position(), self);
        if (d > bestDistance) {  // strictly farther: the first found keeps a tie, never itself
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

Player* SkillPlayer::DetectTeammateSphere(float range) {
    if (!player || !gameManager) return nullptr;
    const auto hits = PhysicsSystem::Of(world()).physics().OverlapSphere(
        player->transform().position(), range, gameManager->playerCheckLayer);
    // Returns the first match in the order the physics query lists them, which need not be the
    // nearest. The character itself is in range too and has to be skipped.
    for (const OverlapHit& hit : hits) {
        Player* p = PlayerOf(hit);
        if (p && p != player && p->TeamID.Get() == player->TeamID.Get()) return p;
    }
    Notify("Teammate nearby needed", player);
    return nullptr;
}

// ------------------------------------------------------------------------------------[upkeep]
// The dash clocks run everywhere; the rest only where the character is simulated, and never for
// a bot (its dash is all it uses).
void SkillPlayer::Update() {
    // Clocks keep falling past zero, so readiness is tested by sign and nothing clamps them.
    const float dt = world().time().deltaTime;
    dashCD -= dt;
    doubleTimeBuffer -= dt;
    if (!player || player->isBot || !player->HasStateAuthority()) return;
    // Order matters. The jump tackle and the dunk-in share ballHit, so a ball swatted here is not
    // also caught in the same frame. A running blink writes the move velocity after the dunk-in's
    // approach and so overrides it.
    JumpTackleUpdate();
    DunkInUpdate();
    BlinkUpdate();
    ZoneUpdate();
    JumpTackleCD -= dt;
    DunkCD -= dt;
    blinkCD -= dt;
    AngkleBreakCD -= dt;
    // angkleReady is a latch that keeps the notice to one per cooldown; AngkleBreak clears it when
    // it sets the next 10 s.
    if (AngkleBreakCD < 0.0f && !angkleReady && currentStyle == SkillStyle::AngkleBreaker) {
        angkleReady = true;
        Notify("ANGKLEBREAK READY", player);
    }
    fakeCD -= dt;
    zoneCD -= dt;
    // Placed after the decrement, and past the early return above, so it affects only a simulated
    // character that is not a bot.
    if (NoCD) dashCD = -1.0f;
}

void SkillPlayer::SkillUpdate() {
    // The pointer is followed only while a blink runs, when BlinkUpdate looks it up again from the
    // stored id each frame; it is null if the smoke was not found.
    if (!player || player->isBot || isBlink <= 0.0f || !curPhantomSmoke) return;
    curPhantomSmoke->transform().SetPosition(player->transform().position() + Vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace hw
