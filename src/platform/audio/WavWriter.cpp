/*
 * Turns float samples into a mono 16-bit WAV stream on disk. Open checks the rate, creates the
 * file and writes a header with zero sizes; Write appends converted samples behind it; PatchSizes
 * rewrites the header in place from the running count, about once per second of audio and again
 * from the destructor. Between calls the file position stays at the end, which is what lets Write
 * append without seeking.
 */
#include "platform/audio/WavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace hw {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// The data chunk may not outgrow the 32-bit sizes of the format.
constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFull - kHeaderBytes) / 2;

void Put16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

std::array<unsigned char, kHeaderBytes> Header(int rate, std::uint64_t samples) {
    std::array<unsigned char, kHeaderBytes> h{};
    const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
    std::memcpy(&h[0], "RIFF", 4);
    // Counts what follows the first 8 bytes: 44 - 8 = 36 header bytes plus the data. One second at
    // 48000 Hz gives 96000 data bytes and 96036 here.
    Put32(&h[4], 36 + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    Put32(&h[16], 16);  // PCM format chunk
    Put16(&h[20], 1);   // integer PCM
    Put16(&h[22], 1);   // mono
    Put32(&h[24], static_cast<std::uint32_t>(rate));
    Put32(&h[28], static_cast<std::uint32_t>(rate) * 2);
    Put16(&h[32], 2);   // bytes per frame
    Put16(&h[34], 16);  // bits per sample
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], dataBytes);
    return h;
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Open(const std::string& path, int sampleRate, std::string* error) {
    if (sampleRate <= 0) {
        if (error) *error = "the sample rate must be positive";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    const auto header = Header(sampleRate, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        if (error) *error = "cannot write " + path;
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<WavWriter>(new WavWriter(file, sampleRate));
}

WavWriter::~WavWriter() {
    PatchSizes();
    std::fclose(file_);
}

void WavWriter::Write(const float* samples, std::size_t count) {
    // written_ never passes kMaxSamples, so the subtraction cannot wrap; samples beyond the limit
    // are dropped.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxSamples - written_));
    if (count == 0) return;
    std::vector<unsigned char> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // NaN is tested first because std::clamp would let it through to lround, whose result for
        // it is unspecified.
        const float s = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
        // Full scale maps to 32767 and -32767; the casts keep the two's complement bits, so -1.0
        // is stored as the bytes 01 80.
        Put16(&bytes[i * 2], static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    written_ += count;
    sinceSync_ += count;
    if (sinceSync_ >= static_cast<std::uint64_t>(sampleRate_)) PatchSizes();
}

void WavWriter::PatchSizes() {
    sinceSync_ = 0;
    const auto header = Header(sampleRate_, written_);
    // The position is restored below; otherwise the next Write would land on the first samples,
    // right behind the header.
    const long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
}

}  // namespace hw
