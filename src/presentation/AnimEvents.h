#pragma once
// Sits on a character's animated model and turns the clips' events into sounds on the
// character's own source, positioned at the character: footsteps, landings, the ball's bounce,
// whooshes of moves and skills. Every client animates every character, so every client hears
// them all locally. Footsteps and bounces sound only from the dominant clip of a cross-fade.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Random.h"
#include "platform/engine/Ref.h"

namespace hw {

class Player;
struct SoundBank;
namespace anim {
class AnimatorBehaviour;
}

class AnimEvents : public Behaviour {
public:
    using ClipRef = std::shared_ptr<const AudioClip>;

    std::unique_ptr<AudioSource> audio;
    ClipRef dragWoosh, dragDash, jump, kickWoosh, slide, powerShot, steal, direct;
    Ref<Player> player;  // found when the component starts
    ClipRef BallBounce;
    float moveForwardAnim = 0.0f;
    ClipRef MysticWooshLong, AirSliceShort, Fear, DarkWoosh, LightFlareCast;

    // How one event sounds.
    struct Row {
        const char* event;
        ClipRef AnimEvents::*clip;  // null: the character's own footsteps or landing
        bool randomPitch;
        float volume, minDistance, maxDistance;
        bool weightGate;  // silent unless the firing clip is the dominant one (weight 0.5 or more)
    };
    static const std::vector<Row>& Table();
    // The events that knowingly play nothing.
    static constexpr std::string_view kSilentEvents[] = {"CelebrateEvent"};

    AnimEvents();
    // Every clip from the bank.
    void UseSounds(const SoundBank& bank);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // The events' bodies (the clips call them by name; tests may call them directly).
    void Fire(const Row& row, float weight);
    void CelebrateEvent(float forward) { moveForwardAnim = forward; }

private:
    float FiringWeight() const;
    ClipRef ClipFor(const Row& row);
    anim::AnimatorBehaviour* animator_ = nullptr;
    Random dice_{0xF007};  // the sounds' draws never move the match's random sequence
};

}  // namespace hw
