/*
 * Turns named animation events into one-shot sounds. The constructor binds every row of the table
 * to Fire, which applies the weight gate, picks a clip, sets up the one shared source and plays.
 * Awake must have made that source before an event fires or LateUpdate runs, and footsteps and
 * landings also need the player that Start looks up.
 */
#include "presentation/AnimEvents.h"

#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "player/Player.h"
#include "presentation/SoundBank.h"

namespace hw {

// The rows are static because each bound handler keeps a reference to its row for as long as the
// component lives. A new sound event needs a row here and, unless it uses the player's clips, a
// clip member filled in UseSounds.
const std::vector<AnimEvents::Row>& AnimEvents::Table() {
    using A = AnimEvents;
    static const std::vector<Row> rows{
        // event                 clip                   random pitch  volume min  max  weight gate
        {"BallBounceFunc",       &A::BallBounce,        true,         1.0f,  10, 30, true},
        {"OnFootstep",           nullptr,               false,        0.4f,  2,  20, true},
        {"OnLand",               nullptr,               false,        0.2f,  2,  20, false},
        {"KickWoosh",            &A::kickWoosh,         false,        1.0f,  2,  30, false},
        {"Jump",                 &A::jump,              false,        1.0f,  2,  20, false},
        {"DragWoosh",            &A::dragWoosh,         true,         1.0f,  2,  20, false},
        {"DragDash",             &A::dragDash,          true,         1.0f,  2,  20, false},
        {"Slide",                &A::slide,             false,        1.0f,  2,  20, false},
        {"PowerShot",            &A::powerShot,         false,        1.0f,  10, 50, false},
        {"Steal",                &A::steal,             true,         1.0f,  10, 30, false},
        {"Direct",               &A::direct,            true,         1.0f,  10, 50, false},
        {"MysticWooshLongFunc",  &A::MysticWooshLong,   true,         1.0f,  10, 50, false},
        {"AirSliceShortFunc",    &A::AirSliceShort,     true,         1.0f,  10, 50, false},
        {"FearFunc",             &A::Fear,              true,         1.0f,  10, 50, false},
        {"DarkWooshFunc",        &A::DarkWoosh,         true,         1.0f,  10, 50, false},
        {"LightFlareCastFunc",   &A::LightFlareCast,    true,         1.0f,  10, 50, false},
    };
    return rows;
}

AnimEvents::AnimEvents() {
    for (const Row& row : Table())
        Method(row.event, [this, &row] { Fire(row, FiringWeight()); });
    // Bound apart from the table because it plays nothing: it stores the event's float parameter
    // in moveForwardAnim, or 0 when no event is firing.
    Method("CelebrateEvent", [this] {
        const anim::AnimationEvent* e = animator_ ? animator_->firingEvent() : nullptr;
        CelebrateEvent(e ? e->floatParameter : 0.0f);
    });
}

void AnimEvents::UseSounds(const SoundBank& bank) {
    dragWoosh = bank.dragWoosh, dragDash = bank.dragDash, jump = bank.jump, kickWoosh = bank.kickWoosh;
    slide = bank.slide, powerShot = bank.powerShot, steal = bank.steal, direct = bank.direct;
    BallBounce = bank.ballBounce;
    MysticWooshLong = bank.mysticWooshLong, AirSliceShort = bank.airSliceShort, Fear = bank.fear;
    DarkWoosh = bank.darkWoosh, LightFlareCast = bank.lightFlareCast;
}

void AnimEvents::Awake() {
    AudioSystem& system = Services::Of(world()).audio();
    audio = system.CreateSource();
    audio->SetMixerGroup(system.FindGroup("SFX"));
    audio->SetSpatialBlend(1.0f);
    audio->SetPosition(transform().position());
    animator_ = GetComponent<anim::AnimatorBehaviour>();
}

void AnimEvents::Start() {
    player = Ref<Player>(GetComponentInParent<Player>());
}

// Keeps a sound that is still ringing attached to the moving character.
void AnimEvents::LateUpdate() {
    audio->SetPosition(transform().position());
}

// Called outside an animator (a test, a tool): the clip counts as the only one playing.
float AnimEvents::FiringWeight() const {
    const anim::AnimationEvent* e = animator_ ? animator_->firingEvent() : nullptr;
    return e ? e->weight : 1.0f;
}

// A row with a clip member uses it, which may be null if no bank was applied. The other rows
// depend on the player: without one, or with an empty footstep list, the result is null and Fire
// stays silent.
AnimEvents::ClipRef AnimEvents::ClipFor(const Row& row) {
    if (row.clip) return this->*row.clip;
    Player* p = player.get();
    if (!p) return nullptr;
    // Compares the text, since comparing the char pointers would test addresses.
    if (std::string_view(row.event) == "OnLand") return p->LandingAudioClip;
    if (p->FootstepAudioClips.empty()) return nullptr;
    return p->FootstepAudioClips[static_cast<std::size_t>(
        dice_.Range(0, static_cast<int>(p->FootstepAudioClips.size())))];
}

void AnimEvents::Fire(const Row& row, float weight) {
    if (row.weightGate && weight < 0.5f) return;
    ClipRef clip = ClipFor(row);
    if (!clip) return;
    if (row.randomPitch) audio->SetPitch(dice_.Range(0.8f, 1.2f));
    audio->SetVolume(row.volume);
    audio->SetMinDistance(row.minDistance);
    audio->SetMaxDistance(row.maxDistance);
    // An event can fire before this frame's LateUpdate, when the source still stands where the
    // character was last frame.
    audio->SetPosition(transform().position());
    audio->PlayOneShot(std::move(clip));
}

}  // namespace hw
