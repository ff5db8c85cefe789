#pragma once
// Bit-packed streams for the wire protocol. One Serialize function per message works both ways:
// WriteStream packs values, ReadStream unpacks them with a range check on every read and fails
// (returns false) instead of reading past the end or accepting an out-of-range value.
//
// Sections: [writer] [reader] [serialize helpers]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace hw {

// ---------------------------------------------------------------------------------------[writer]
class WriteStream {
public:
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsReading = false;

    explicit WriteStream(std::vector<std::uint8_t>& out) : out_(out), startBytes_(out.size()) {}
    ~WriteStream() { Align(); }
    WriteStream(const WriteStream&) = delete;
    WriteStream& operator=(const WriteStream&) = delete;

    bool Bits(std::uint32_t& value, int bits) {
        if (bits < 32) value &= (1u << bits) - 1u;
        scratch_ |= static_cast<std::uint64_t>(value) << scratchBits_;
        scratchBits_ += bits;
        while (scratchBits_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(scratch_ & 0xFFu));
            scratch_ >>= 8;
            scratchBits_ -= 8;
        }
        return true;
    }
    // Appends `bits` bits written earlier by another WriteStream (in its byte order).
    void AppendBits(const std::uint8_t* data, std::size_t bits) {
        std::size_t i = 0;
        for (; bits >= 8; bits -= 8, ++i) {
            std::uint32_t byte = data[i];
            Bits(byte, 8);
        }
        if (bits > 0) {
            std::uint32_t rest = data[i] & ((1u << bits) - 1u);
            Bits(rest, static_cast<int>(bits));
        }
    }
    // Pads with zero bits to the next byte.
    bool Align() {
        if (scratchBits_ > 0) {
            std::uint32_t zero = 0;
            Bits(zero, 8 - scratchBits_);
        }
        return true;
    }
    bool Bytes(std::uint8_t* data, std::size_t n) {
        Align();
        out_.insert(out_.end(), data, data + n);
        return true;
    }
    // Nothing to check while writing; the reader's version refuses lengths the data cannot hold.
    bool CanHoldBytes(std::size_t) const { return true; }
    std::size_t BitsWritten() const { return (out_.size() - startBytes_) * 8 + scratchBits_; }

    // A position to rewind to, so a record that does not fit can be taken back out.
    struct Mark {
        std::size_t bytes;
        std::uint64_t scratch;
        int scratchBits;
    };
    Mark GetMark() const { return Mark{out_.size(), scratch_, scratchBits_}; }
    void Rewind(const Mark& m) {
        out_.resize(m.bytes);
        scratch_ = m.scratch;
        scratchBits_ = m.scratchBits;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t startBytes_;
    std::uint64_t scratch_ = 0;
    int scratchBits_ = 0;
};

// ---------------------------------------------------------------------------------------[reader]
class ReadStream {
public:
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsReading = true;

    explicit ReadStream(std::span<const std::uint8_t> data) : data_(data) {}

    bool Bits(std::uint32_t& value, int bits) {
        if (RemainingBits() < static_cast<std::size_t>(bits)) return false;
        std::uint64_t v = 0;
        int got = 0;
        while (got < bits) {
            const std::size_t byte = bitPos_ >> 3;
            const int offset = static_cast<int>(bitPos_ & 7);
            const int take = std::min(8 - offset, bits - got);
            const std::uint64_t chunk = (data_[byte] >> offset) & ((1u << take) - 1u);
            v |= chunk << got;
            got += take;
            bitPos_ += static_cast<std::size_t>(take);
        }
        value = static_cast<std::uint32_t>(v);
        return true;
    }
    // Skips to the next byte; the skipped padding must be zero, as the writer leaves it.
    bool Align() {
        const int pad = static_cast<int>((8 - (bitPos_ & 7)) & 7);
        if (pad == 0) return true;
        std::uint32_t v = 0;
        return Bits(v, pad) && v == 0;
    }
    bool Bytes(std::uint8_t* data, std::size_t n) {
        if (!Align() || RemainingBytes() < n) return false;
        if (n > 0) std::memcpy(data, data_.data() + (bitPos_ >> 3), n);
        bitPos_ += n * 8;
        return true;
    }
    bool CanHoldBytes(std::size_t n) const { return RemainingBits() / 8 >= n; }
    std::size_t RemainingBits() const { return data_.size() * 8 - bitPos_; }
    std::size_t RemainingBytes() const { return RemainingBits() / 8; }
    bool AtEnd() const { return bitPos_ == data_.size() * 8; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t bitPos_ = 0;
};

// ----------------------------------------------------------------------------[serialize helpers]
// Each returns false on a failed read; the caller returns false at once. While writing they never
// modify the value they are given.
#define HW_SERIALIZE_CHECK(expr)   \
    do {                           \
        if (!(expr)) return false; \
    } while (0)

template <typename S>
bool SerializeBits(S& s, std::uint32_t& value, int bits) {
    return s.Bits(value, bits);
}

template <typename S>
bool SerializeBool(S& s, bool& value) {
    std::uint32_t v = value ? 1u : 0u;
    HW_SERIALIZE_CHECK(s.Bits(v, 1));
    if constexpr (S::kIsReading) value = v != 0;
    return true;
}

constexpr int BitsRequired(std::uint32_t maxValue) {
    int bits = 0;
    while (bits < 32 && (maxValue >> bits) != 0) ++bits;
    return bits == 0 ? 1 : bits;
}

// An unsigned value in [0, maxValue]; a read outside that range fails.
template <typename S, typename T>
bool SerializeUInt(S& s, T& value, std::uint32_t maxValue) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    if constexpr (S::kIsWriting) {
        if (v > maxValue) return false;
    }
    HW_SERIALIZE_CHECK(s.Bits(v, BitsRequired(maxValue)));
    if (v > maxValue) return false;
    if constexpr (S::kIsReading) value = static_cast<T>(v);
    return true;
}

// A 32-bit value in groups of 7 bits, each followed by a continuation bit: small numbers are cheap.
template <typename S>
bool SerializeVarUInt(S& s, std::uint32_t& value) {
    if constexpr (S::kIsWriting) {
        std::uint32_t v = value;
        do {
            std::uint32_t group = v & 0x7Fu;
            v >>= 7;
            std::uint32_t more = v != 0 ? 1u : 0u;
            s.Bits(group, 7);
            s.Bits(more, 1);
        } while (v != 0);
        return true;
    } else {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            std::uint32_t group = 0, more = 0;
            HW_SERIALIZE_CHECK(s.Bits(group, 7) && s.Bits(more, 1));
            v |= static_cast<std::uint64_t>(group) << shift;
            if (more == 0) {
                if (v > 0xFFFFFFFFull) return false;
                value = static_cast<std::uint32_t>(v);
                return true;
            }
        }
        return false;  // more than five groups
    }
}

// An unsigned value in one of six widths picked by a unary prefix: 0 costs one bit, which suits
// the gaps between ascending keys (usually 0).
template <typename S>
bool SerializeSmallUInt(S& s, std::uint32_t& value) {
    static constexpr int kWidths[] = {0, 3, 7, 14, 22, 32};
    constexpr int kClasses = 6;
    int cls = 0;
    if constexpr (S::kIsWriting) {
        while (cls < kClasses - 1 && (kWidths[cls] == 0 ? value != 0 : (value >> kWidths[cls]) != 0)) ++cls;
        for (int i = 0; i < cls; ++i) {
            std::uint32_t one = 1;
            s.Bits(one, 1);
        }
        if (cls < kClasses - 1) {
            std::uint32_t zero = 0;
            s.Bits(zero, 1);
        }
        std::uint32_t v = value;
        if (kWidths[cls] > 0) s.Bits(v, kWidths[cls]);
        return true;
    } else {
        while (cls < kClasses - 1) {
            std::uint32_t bit = 0;
            HW_SERIALIZE_CHECK(s.Bits(bit, 1));
            if (bit == 0) break;
            ++cls;
        }
        std::uint32_t v = 0;
        if (kWidths[cls] > 0) HW_SERIALIZE_CHECK(s.Bits(v, kWidths[cls]));
        value = v;
        return true;
    }
}

constexpr std::uint32_t ZigZag(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
constexpr std::int32_t UnZigZag(std::uint32_t v) {
    return static_cast<std::int32_t>((v >> 1) ^ (0u - (v & 1u)));
}

template <typename S>
bool SerializeVarInt(S& s, std::int32_t& value) {
    std::uint32_t z = ZigZag(value);
    HW_SERIALIZE_CHECK(SerializeVarUInt(s, z));
    if constexpr (S::kIsReading) value = UnZigZag(z);
    return true;
}

template <typename S>
bool SerializeU8(S& s, std::uint8_t& v) {
    return SerializeUInt(s, v, 0xFFu);
}
template <typename S>
bool SerializeU16(S& s, std::uint16_t& v) {
    return SerializeUInt(s, v, 0xFFFFu);
}
template <typename S>
bool SerializeU32(S& s, std::uint32_t& v) {
    return s.Bits(v, 32);
}

template <typename S>
bool SerializeFloat(S& s, float& value) {
    std::uint32_t bits = 0;
    if constexpr (S::kIsWriting) std::memcpy(&bits, &value, 4);
    HW_SERIALIZE_CHECK(s.Bits(bits, 32));
    if constexpr (S::kIsReading) std::memcpy(&value, &bits, 4);
    return true;
}

// Length-prefixed bytes; a length above maxBytes, or one the packet cannot hold, fails the read.
template <typename S>
bool SerializeString(S& s, std::string& value, std::uint32_t maxBytes) {
    std::uint32_t len = static_cast<std::uint32_t>(value.size());
    if constexpr (S::kIsWriting) {
        if (len > maxBytes) return false;
    }
    HW_SERIALIZE_CHECK(SerializeVarUInt(s, len));
    if (len > maxBytes || !s.CanHoldBytes(len)) return false;
    if constexpr (S::kIsReading) value.resize(len);
    return s.Bytes(reinterpret_cast<std::uint8_t*>(value.data()), len);
}

template <typename S>
bool SerializeBlob(S& s, std::vector<std::uint8_t>& value, std::uint32_t maxBytes) {
    std::uint32_t len = static_cast<std::uint32_t>(value.size());
    if constexpr (S::kIsWriting) {
        if (len > maxBytes) return false;
    }
    HW_SERIALIZE_CHECK(SerializeVarUInt(s, len));
    if (len > maxBytes || !s.CanHoldBytes(len)) return false;
    if constexpr (S::kIsReading) value.resize(len);
    return s.Bytes(value.data(), len);
}

}  // namespace hw
