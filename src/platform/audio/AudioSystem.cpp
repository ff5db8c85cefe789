#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace hw {

namespace {

// Plays nothing; the system's clock alone decides what is "playing".
class NullAudioOutput final : public AudioOutput {
public:
    const char* name() const override { return "null"; }
    VoiceId Start(const std::shared_ptr<const AudioClip>&, const VoiceState&) override { return next_++; }
    void Update(VoiceId, const VoiceState&) override {}
    void Stop(VoiceId) override {}
    void SetListener(glm::vec3, glm::vec3, glm::vec3) override {}

private:
    VoiceId next_ = 1;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeNullAudioOutput() {
    return std::make_unique<NullAudioOutput>();
}

std::unique_ptr<AudioSystem> AudioSystem::Create(Log& log, const AudioDeviceOpener& openDevice) {
    const bool allowDevice = static_cast<bool>(openDevice);
    std::unique_ptr<AudioOutput> output = allowDevice ? openDevice(log) : nullptr;
    bool hasDevice = output != nullptr;
    if (!output) output = MakeNullAudioOutput();
    if (allowDevice && !hasDevice) log.Info("Audio: no sound device; playing silently");
    return std::unique_ptr<AudioSystem>(new AudioSystem(log, std::move(output), hasDevice));
}

AudioSystem::AudioSystem(Log& log, std::unique_ptr<AudioOutput> output, bool hasDevice)
    : log_(log), output_(std::move(output)), hasDevice_(hasDevice) {
    groups_.push_back(std::make_unique<MixerGroup>("Master", nullptr));
    CreateGroup("Music");
    CreateGroup("SFX");
}

AudioSystem::~AudioSystem() {
    // Sources may outlive the system; they go quiet instead of reaching a dead output.
    for (AudioSource* source : sources_) source->Detach();
}

std::unique_ptr<AudioSource> AudioSystem::CreateSource() {
    std::unique_ptr<AudioSource> source(new AudioSource(*this));
    sources_.push_back(source.get());
    return source;
}

void AudioSystem::Unregister(AudioSource* source) {
    std::erase(sources_, source);
}

void AudioSystem::Update(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    for (AudioSource* source : sources_) source->Advance(dt);
    output_->EndFrame();
}

void AudioSystem::SetListener(glm::vec3 position, glm::quat rotation) {
    listenerPosition_ = position;
    output_->SetListener(position, rotation * glm::vec3(0.0f, 0.0f, 1.0f),
                         rotation * glm::vec3(0.0f, 1.0f, 0.0f));
}

MixerGroup* AudioSystem::FindGroup(std::string_view name) {
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](auto& g) { return g->name() == name; });
    return it == groups_.end() ? nullptr : it->get();
}

MixerGroup& AudioSystem::CreateGroup(std::string name, MixerGroup* parent) {
    if (MixerGroup* existing = FindGroup(name)) return *existing;
    groups_.push_back(std::make_unique<MixerGroup>(std::move(name), parent ? parent : &master()));
    return *groups_.back();
}

}  // namespace hw
