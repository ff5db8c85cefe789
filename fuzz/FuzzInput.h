#pragma once
// Splits one fuzz input into the pieces a target feeds its code: length-prefixed packets and
// small choices, so a single byte string drives a whole exchange.
#include <cstddef>
#include <cstdint>
#include <span>

namespace hw::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The next chunk: a 16-bit little-endian length, then that many bytes (fewer at the end).
    std::span<const std::uint8_t> Chunk() {
        std::size_t n = Byte();
        n |= static_cast<std::size_t>(Byte()) << 8;
        if (n > size_ - pos_) n = size_ - pos_;
        std::span<const std::uint8_t> out(data_ + pos_, n);
        pos_ += n;
        return out;
    }
    std::span<const std::uint8_t> Rest() {
        std::span<const std::uint8_t> out(data_ + pos_, size_ - pos_);
        pos_ = size_;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace hw::fuzz
