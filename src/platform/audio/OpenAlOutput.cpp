// The OpenAL Soft output. OpenAL is right-handed with -z forward; the game is left-handed with
// +z forward, so z flips here and nowhere else. Distance fading is computed by the audio system
// (the distance model is off), so OpenAL only pans and plays.
//
// Sections: [buffers] clip upload and reuse, [voices] a pool of AL sources, [device] set-up.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/OpenAlOutput.h"
#include "platform/engine/Log.h"

namespace hw {

namespace {

// Positions and directions both pass through here: the game's forward (0, 0, 1) becomes (0, 0,
// -1).
glm::vec3 ToAl(glm::vec3 v) {
    return {v.x, v.y, -v.z};
}

// Plays voices on pooled AL sources and owns the device and context it is given. Start finds or
// uploads the clip's buffer, takes a free slot and returns an id; Update and Stop look the slot up
// by that id. A source that has run out keeps its slot until Stop, since the audio system's clock
// decides when a voice ends.
class OpenAlOutput final : public AudioOutput {
public:
    OpenAlOutput(Log& log, ALCdevice* device, ALCcontext* context)
        : log_(log), device_(device), context_(context) {
        // The AL calls below act on the current context, so this comes first. Gains arrive with
        // distance applied, and a distance model would fade them twice.
        MakeCurrent();
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
    }
    ~OpenAlOutput() override;

    const char* name() const override { return "openal"; }
    VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceState& state) override;
    void Update(VoiceId voice, const VoiceState& state) override;
    void Stop(VoiceId voice) override;
    void SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) override;
    void EndFrame(float dt) override;

private:
    // Far more than a match sounds at once; beyond it a voice is timed but silent.
    static constexpr std::size_t kMaxVoices = 64;

    // An AL source that is made once and reused; `voice` is kNoVoice while the slot is free.
    struct Slot {
        ALuint source = 0;
        VoiceId voice = kNoVoice;
        std::shared_ptr<const AudioClip> clip;  // keeps its buffer alive while it plays
    };
    // An uploaded clip. The weak pointer lets the clip die, and EndFrame then frees the buffer.
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    // Several worlds may each hold a device; calls go to this one's context.
    void MakeCurrent() { alcMakeContextCurrent(context_); }
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip);
    Slot* FreeSlot();
    Slot* Find(VoiceId voice);
    void Apply(ALuint source, const VoiceState& state);
    bool Check(const char* what);

    Log& log_;
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<Slot> slots_;
    // Keyed by address, which a later clip may reuse, so BufferFor also compares the weak pointer.
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    VoiceId next_ = 1;
    bool warnedFull_ = false;
};

// --- [buffers] ---------------------------------------------------------------------------------

ALuint OpenAlOutput::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    // A new clip at a dead clip's address gets its own buffer.
    if (it != buffers_.end() && it->second.clip.lock() == clip) return it->second.buffer;
    // The old clip is dead, so no slot holds it and no source still has this buffer attached; AL
    // refuses to delete an attached one.
    if (it != buffers_.end()) {
        alDeleteBuffers(1, &it->second.buffer);
        buffers_.erase(it);
    }
    std::vector<std::int16_t> pcm(clip->samples().size());
    // Maps -1..1 to -32767..32767, so 0.5 becomes 16384. NaN is replaced first because std::clamp
    // would pass it on to lround.
    std::transform(clip->samples().begin(), clip->samples().end(), pcm.begin(), [](float s) {
        float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
    });
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // AL copies the data, so `pcm` may go at return. The format is mono because AL does not pan
    // multi-channel buffers by position.
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip->sampleRate());
    // Nothing is cached on failure, so the next Start of this clip tries the upload again; 0 tells
    // Start to give up.
    if (!Check("upload a clip")) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    buffers_[clip.get()] = Buffer{clip, buffer};
    return buffer;
}

void OpenAlOutput::EndFrame(float) {
    MakeCurrent();
    // A playing slot shares ownership of its clip, so an expired clip's buffer is not in use.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

// --- [voices] ----------------------------------------------------------------------------------

OpenAlOutput::Slot* OpenAlOutput::FreeSlot() {
    // Freed slots are reused before a new source is made, so the pool grows only to the largest
    // number of voices held at once.
    for (Slot& s : slots_)
        if (s.voice == kNoVoice) return &s;
    if (slots_.size() >= kMaxVoices) return nullptr;
    ALuint source = 0;
    alGenSources(1, &source);
    if (!Check("create a voice")) return nullptr;
    // Points into slots_, which may move when it grows: use it before the next FreeSlot.
    return &slots_.emplace_back(Slot{source});
}

OpenAlOutput::Slot* OpenAlOutput::Find(VoiceId voice) {
    // Free slots carry kNoVoice, so searching for it would return an idle one.
    if (voice == kNoVoice) return nullptr;
    for (Slot& s : slots_)
        if (s.voice == voice) return &s;
    return nullptr;
}

void OpenAlOutput::Apply(ALuint source, const VoiceState& state) {
    alSourcef(source, AL_GAIN, state.gain);
    alSourcef(source, AL_PITCH, state.pitch);
    alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
    // A voice without a position sits at offset 0 relative to the listener, so it stays centred
    // wherever the listener goes.
    alSourcei(source, AL_SOURCE_RELATIVE, state.positional ? AL_FALSE : AL_TRUE);
    glm::vec3 p = state.positional ? ToAl(state.position) : glm::vec3(0.0f);
    alSource3f(source, AL_POSITION, p.x, p.y, p.z);
}

VoiceId OpenAlOutput::Start(const std::shared_ptr<const AudioClip>& clip, const VoiceState& state) {
    MakeCurrent();
    ALuint buffer = BufferFor(clip);
    Slot* slot = buffer ? FreeSlot() : nullptr;
    // Check has already logged a failed upload, so the warning about the pool is kept for a valid
    // buffer and given once.
    if (!slot) {
        if (buffer && !warnedFull_) {
            log_.Warning(
                fmt::format("Audio: more than {} sounds at once; extra ones are silent", kMaxVoices));
            warnedFull_ = true;
        }
        return kNoVoice;
    }
    alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
    Apply(slot->source, state);
    alSourcePlay(slot->source);
    if (!Check("play a clip")) {
        // The slot's voice is still kNoVoice, so it stays free; detaching lets the buffer be
        // deleted later.
        alSourcei(slot->source, AL_BUFFER, 0);
        return kNoVoice;
    }
    slot->voice = next_++;
    if (next_ == kNoVoice) ++next_;
    slot->clip = clip;
    return slot->voice;
}

void OpenAlOutput::Update(VoiceId voice, const VoiceState& state) {
    MakeCurrent();
    if (Slot* slot = Find(voice)) Apply(slot->source, state);
}

void OpenAlOutput::Stop(VoiceId voice) {
    MakeCurrent();
    Slot* slot = Find(voice);
    if (!slot) return;
    // Stop, detach, then release the clip: AL does not change the buffer of a playing source, and
    // EndFrame may delete the buffer once the clip is gone.
    alSourceStop(slot->source);
    alSourcei(slot->source, AL_BUFFER, 0);
    slot->voice = kNoVoice;
    slot->clip.reset();
}

void OpenAlOutput::SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
    MakeCurrent();
    glm::vec3 p = ToAl(position);
    glm::vec3 f = ToAl(forward);
    glm::vec3 u = ToAl(up);
    // AL expects the forward vector followed by the up vector in one array of six.
    const ALfloat orientation[] = {f.x, f.y, f.z, u.x, u.y, u.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

bool OpenAlOutput::Check(const char* what) {
    // Reading the error also clears it. AL keeps an error until it is read, so this covers the
    // calls since the last Check, not just the latest one.
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return true;
    log_.Warning(fmt::format("Audio: OpenAL could not {} (error 0x{:x})", what, error));
    return false;
}

// --- [device] ----------------------------------------------------------------------------------

OpenAlOutput::~OpenAlOutput() {
    MakeCurrent();
    // Sources go before buffers, since an attached buffer cannot be deleted.
    for (Slot& s : slots_) {
        alSourceStop(s.source);
        alDeleteSources(1, &s.source);
    }
    slots_.clear();
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    // The context is released before it is destroyed, and the device closes last because it cannot
    // close while it still has a context.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenOpenAlOutput(Log& log) {
    // Null asks for the system's default device.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        log.Info("Audio: no OpenAL device opened");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        log.Warning("Audio: OpenAL device opened but no context could be made");
        // No output owns these yet, so each failure path has to release what was opened.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    log.Info(fmt::format("Audio: playing on {}", name ? name : "an OpenAL device"));
    // Device and context now belong to the output, whose destructor releases them.
    return std::make_unique<OpenAlOutput>(log, device, context);
}

}  // namespace hw
