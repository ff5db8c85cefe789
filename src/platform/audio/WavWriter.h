#pragma once
// Writes mono 16-bit PCM to a WAV file as it arrives. The header's sizes are kept right every
// second and when the writer closes, so a run that is cut short still leaves a readable file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace hw {

class WavWriter {
public:
    // Null when the file cannot be created; `error` then says why.
    static std::unique_ptr<WavWriter> Open(const std::string& path, int sampleRate, std::string* error);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Samples in -1..1; beyond is clipped, NaN is silence.
    void Write(const float* samples, std::size_t count);
    int sampleRate() const { return sampleRate_; }
    std::uint64_t samplesWritten() const { return written_; }

private:
    WavWriter(std::FILE* file, int sampleRate) : file_(file), sampleRate_(sampleRate) {}
    void PatchSizes();

    std::FILE* file_;
    int sampleRate_;
    std::uint64_t written_ = 0;
    std::uint64_t sinceSync_ = 0;
};

}  // namespace hw
