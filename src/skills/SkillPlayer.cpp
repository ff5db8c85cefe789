#include "skills/SkillPlayer.h"

#include <array>

namespace hw {

namespace {
constexpr std::array<std::string_view, 15> kStyleNames = {
    "None",   "Breakthrough", "Clutch",        "Wall",    "Sleight", "Marksman",   "Playmaker", "Trickster",
    "Dunker", "Phantom",      "AngkleBreaker", "Fakeout", "Anchor",  "DoubleTime", "Zone"};
}

std::string_view SkillStyleName(SkillStyle style) {
    const auto i = static_cast<std::size_t>(style);
    return i < kStyleNames.size() ? kStyleNames[i] : std::string_view("None");
}

std::optional<SkillStyle> ParseSkillStyle(std::string_view name) {
    for (std::size_t i = 0; i < kStyleNames.size(); ++i)
        if (kStyleNames[i] == name) return static_cast<SkillStyle>(i);
    return std::nullopt;
}

// Waiting for the skill moves: a character plays without them until then.
void SkillPlayer::Dash() {}
void SkillPlayer::Blink() {}
void SkillPlayer::Fakeout() {}
void SkillPlayer::OpenZone() {}
void SkillPlayer::AngkleBreak() {}
void SkillPlayer::JumpTackle() {}
void SkillPlayer::DunkIn() {}
void SkillPlayer::ShotRoll() {}
void SkillPlayer::Shot_Hook() {}
void SkillPlayer::ShootPumpFake() {}
void SkillPlayer::ShootFadeaway() {}
void SkillPlayer::BackPass(bool) {}
Player* SkillPlayer::DetectPlayerFunc() {
    return nullptr;
}
void SkillPlayer::SkillUpdate() {}

}  // namespace hw
