/*
 * Drives the registered sources once a frame against one output, and supplies the output used when
 * no device opens. Update advances the sources, which send the output their new states and stops,
 * then ends the frame so a recorder can mix the voices that remain. Callers own the sources; the
 * system keeps raw pointers, which a source removes in its destructor and the system detaches in
 * its own. Gains use the listener position last set, so SetListener has to come before Update to
 * count in that frame.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavWriter.h"
#include "platform/engine/Log.h"

namespace hw {

namespace {

// Plays nothing, or mixes into a recorder. The system's clock alone decides what is "playing":
// the mix follows it, one frame's worth of samples per EndFrame.
class NullAudioOutput final : public AudioOutput {
public:
    explicit NullAudioOutput(std::unique_ptr<WavWriter> recorder) : recorder_(std::move(recorder)) {}
    const char* name() const override { return recorder_ ? "wav" : "null"; }
    VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceState& state) override {
        // Ids are handed out even when nothing is recorded. The skip over kNoVoice matters once
        // the 32-bit counter wraps to 0.
        const VoiceId id = next_++;
        if (next_ == kNoVoice) ++next_;
        if (recorder_ && clip) voices_.push_back(Voice{id, clip, state, 0.0});
        return id;
    }
    void Update(VoiceId voice, const VoiceState& state) override {
        if (Voice* v = Find(voice)) v->state = state;
    }
    void Stop(VoiceId voice) override {
        std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
    }
    void SetListener(glm::vec3, glm::vec3, glm::vec3) override {}
    void EndFrame(float dt) override;

private:
    struct Voice {
        VoiceId id;
        // Shared, so the samples outlast the mix even if the caller drops the clip.
        std::shared_ptr<const AudioClip> clip;
        VoiceState state;
        // Fractional, since resampling lands between samples; -1 marks a voice that has played
        // out.
        double position;  // in the clip's samples
    };
    Voice* Find(VoiceId id) {
        for (Voice& v : voices_)
            if (v.id == id) return &v;
        return nullptr;
    }
    void Mix(Voice& voice, std::size_t count);

    std::unique_ptr<WavWriter> recorder_;
    std::vector<Voice> voices_;
    std::vector<float> mix_;
    double owed_ = 0.0;  // fractions of a sample carried between frames
    VoiceId next_ = 1;
};

void NullAudioOutput::EndFrame(float dt) {
    if (!recorder_) return;
    // At 44100 Hz a 0.016 s frame owes 705.6 samples: 705 are written now and 0.6 is carried, so
    // the next frame owes 706.2 and writes 706. Without the carry the recording would fall behind
    // the clock.
    owed_ += static_cast<double>(dt) * recorder_->sampleRate();
    const auto count = static_cast<std::size_t>(owed_);
    owed_ -= static_cast<double>(count);
    if (count == 0) return;
    mix_.assign(count, 0.0f);
    for (Voice& v : voices_) Mix(v, count);
    // A soft knee keeps a loud moment (a cheer over the music) from clipping hard.
    for (float& s : mix_) s = std::tanh(s);
    // Written even when no voice sounds, so silence takes up its time in the recording.
    recorder_->Write(mix_.data(), count);
    // Mix only marks finished voices, because removing them there would break the loop over
    // voices_.
    std::erase_if(voices_, [](const Voice& v) { return v.position < 0.0; });
}

void NullAudioOutput::Mix(Voice& voice, std::size_t count) {
    const std::vector<float>& in = voice.clip->samples();
    const double size = static_cast<double>(in.size());
    // A silent clip has a length but no samples: it adds nothing and its voice stays until Stop.
    if (in.empty() || voice.position < 0.0) return;
    // Clip samples per recorded sample: a 22050 Hz clip at pitch 1 in a 44100 Hz recording steps
    // by 0.5.
    const double step = static_cast<double>(voice.state.pitch) * voice.clip->sampleRate() / recorder_->sampleRate();
    const float gain = voice.state.gain;
    for (std::size_t i = 0; i < count; ++i) {
        if (voice.position >= size) {
            if (!voice.state.loop || step <= 0.0) {
                voice.position = -1.0;  // played out; the system stops it on its own clock
                return;
            }
            voice.position = std::fmod(voice.position, size);
        }
        const auto at = static_cast<std::size_t>(voice.position);
        const float frac = static_cast<float>(voice.position - static_cast<double>(at));
        // The neighbour to blend with; after the last sample a loop wraps to its first and a
        // single play heads to 0. At position 2.5, samples 0.2 and 0.6 give 0.4.
        const float next = at + 1 < in.size() ? in[at + 1] : (voice.state.loop ? in[0] : 0.0f);
        mix_[i] += gain * (in[at] + (next - in[at]) * frac);
        voice.position += step;
    }
}

}  // namespace

std::unique_ptr<AudioOutput> MakeNullAudioOutput(std::unique_ptr<WavWriter> recorder) {
    return std::make_unique<NullAudioOutput>(std::move(recorder));
}

std::unique_ptr<AudioSystem> AudioSystem::Create(Log& log, const AudioDeviceOpener& openDevice) {
    const bool allowDevice = static_cast<bool>(openDevice);
    std::unique_ptr<AudioOutput> output = allowDevice ? openDevice(log) : nullptr;
    bool hasDevice = output != nullptr;
    if (!output) output = MakeNullAudioOutput();
    if (allowDevice && !hasDevice) log.Info("Audio: no sound device; playing silently");
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<AudioSystem>(new AudioSystem(log, std::move(output), hasDevice));
}

AudioSystem::AudioSystem(Log& log, std::unique_ptr<AudioOutput> output, bool hasDevice)
    : log_(log), output_(std::move(output)), hasDevice_(hasDevice) {
    // Must come first: master() is groups_.front(), and CreateGroup uses it as the default parent.
    // Groups are held by pointer so that the addresses kept by sources and child groups stay valid
    // when the vector grows.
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
    output_->EndFrame(dt);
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
    // Looked up before `name` is moved from. This also keeps names unique, so FindGroup's first
    // match is the only one.
    if (MixerGroup* existing = FindGroup(name)) return *existing;
    groups_.push_back(std::make_unique<MixerGroup>(std::move(name), parent ? parent : &master()));
    return *groups_.back();
}

}  // namespace hw
