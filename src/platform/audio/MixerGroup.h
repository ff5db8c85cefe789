#pragma once
// A named bus sources play into ("Master", "Music", "SFX"); a group's gain is its volume times
// its parent's, and a muted group silences everything below it.
#include <string>

namespace hw {

class MixerGroup {
public:
    MixerGroup(std::string name, MixerGroup* parent) : name_(std::move(name)), parent_(parent) {}
    MixerGroup(const MixerGroup&) = delete;
    MixerGroup& operator=(const MixerGroup&) = delete;

    const std::string& name() const { return name_; }
    float volume() const { return volume_; }
    // Linear gain, clamped to 0..1; NaN is ignored.
    void SetVolume(float volume);
    bool muted() const { return muted_; }
    void SetMuted(bool muted) { muted_ = muted; }

    MixerGroup* parent() const { return parent_; }
    // Refuses (returns false) a parent that would put the group under itself.
    bool SetParent(MixerGroup* parent);

    float EffectiveGain() const;

private:
    std::string name_;
    MixerGroup* parent_;
    float volume_ = 1.0f;
    bool muted_ = false;
};

}  // namespace hw
