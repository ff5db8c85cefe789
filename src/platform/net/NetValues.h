/*
 * Maps C++ values to 32-bit words for networked state and to a byte stream for RPC calls. The
 * multi-byte scalar, vector and rotation codecs go through the word traits, so both paths share
 * one representation; plain strings and object pointers have codecs of their own. RpcWriter
 * appends arguments in call order and RpcReader must consume them with the same types in the same
 * order, since the stream carries no type tags. Reads report failure by returning false when bytes
 * run out.
 */
#pragma once
// How values are laid out in networked words (NetTraits) and in RPC arguments (RpcCodec).
//
// Words: 32-bit integers, floats, booleans, 32-bit enumerations, network ids and player refs
// take one word; a vector three floats, a rotation four, a colour four; a NetworkString<N> a
// length word and N character words (Unicode code points).
// RPC arguments, in order, little-endian: 4 bytes for each scalar, 12 for a vector, 16 for a
// rotation or colour, a string as a 4-byte length and its UTF-8 bytes, a network object as its id.
//
// Sections: [strings] [word traits] [rpc arguments]
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"

namespace hw {

// Forward declarations are enough because only pointers are handled here; the lookup that needs
// the full types is in the source file.
class NetworkObject;
class NetworkRunner;

// ------------------------------------------------------------------------------------[strings]
// A networked string of at most N characters (code points); longer text is cut on write.
template <std::uint32_t N>
struct NetworkString {
    static constexpr std::uint32_t kCapacity = N;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);
// Inverse of DecodeUtf8; values that are not valid code points are written as U+FFFD.
std::string EncodeUtf8(std::span<const std::uint32_t> codePoints);

// ---------------------------------------------------------------------------------[word traits]
template <class T, class = void>
struct NetTraits;

template <>
struct NetTraits<std::int32_t> {
    using Value = std::int32_t;
    static constexpr std::uint32_t kWords = 1;
    static Value Read(const std::uint32_t* w) { return static_cast<Value>(w[0]); }
    static void Write(std::uint32_t* w, Value v) { w[0] = static_cast<std::uint32_t>(v); }
};
template <>
struct NetTraits<std::uint32_t> {
    using Value = std::uint32_t;
    static constexpr std::uint32_t kWords = 1;
    static Value Read(const std::uint32_t* w) { return w[0]; }
    static void Write(std::uint32_t* w, Value v) { w[0] = v; }
};
template <>
struct NetTraits<float> {
    using Value = float;
    static constexpr std::uint32_t kWords = 1;
    // The bit pattern is kept, not the numeric value converted: 1.0f is stored as 0x3F800000.
    static Value Read(const std::uint32_t* w) { return std::bit_cast<float>(w[0]); }
    static void Write(std::uint32_t* w, Value v) { w[0] = std::bit_cast<std::uint32_t>(v); }
};
template <>
struct NetTraits<bool> {
    using Value = bool;
    static constexpr std::uint32_t kWords = 1;
    static Value Read(const std::uint32_t* w) { return w[0] != 0; }
    // Writes exactly 1 or 0, so equal booleans give equal words, while the read accepts every
    // non-zero word as true.
    static void Write(std::uint32_t* w, Value v) { w[0] = v ? 1u : 0u; }
};
template <class E>
struct NetTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    // A wider enumeration would lose its high bits in the single word.
    static_assert(sizeof(E) <= 4, "networked enumerations are 32-bit");
    using Value = E;
    static constexpr std::uint32_t kWords = 1;
    // The cast to the underlying type keeps only its width: for a one-byte enumeration the word
    // 0x102 reads as 2. No check is made that the result is a declared enumerator.
    static Value Read(const std::uint32_t* w) {
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(static_cast<std::int32_t>(w[0])));
    }
    static void Write(std::uint32_t* w, Value v) {
        // Going through int32 sign-extends narrow signed enumerations, so -1 becomes 0xFFFFFFFF
        // and reads back as -1.
        w[0] =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::underlying_type_t<E>>(v)));
    }
};
template <>
struct NetTraits<NetworkId> {
    using Value = NetworkId;
    static constexpr std::uint32_t kWords = 1;
    static Value Read(const std::uint32_t* w) { return NetworkId{w[0]}; }
    static void Write(std::uint32_t* w, Value v) { w[0] = v.raw; }
};
template <>
struct NetTraits<PlayerRef> {
    using Value = PlayerRef;
    static constexpr std::uint32_t kWords = 1;
    static Value Read(const std::uint32_t* w) { return PlayerRef{w[0]}; }
    static void Write(std::uint32_t* w, Value v) { w[0] = v.raw; }
};
// Matches float vectors only; a vector of another component type has no traits and fails to
// compile. One word is used per component, so a vec3 takes three.
template <int L, class T, glm::qualifier Q>
struct NetTraits<glm::vec<L, T, Q>, std::enable_if_t<std::is_same_v<T, float>>> {
    using Value = glm::vec<L, float, Q>;
    static constexpr std::uint32_t kWords = L;
    static Value Read(const std::uint32_t* w) {
        Value v;
        for (int i = 0; i < L; ++i) v[i] = std::bit_cast<float>(w[i]);
        return v;
    }
    static void Write(std::uint32_t* w, const Value& v) {
        for (int i = 0; i < L; ++i) w[i] = std::bit_cast<std::uint32_t>(v[i]);
    }
};
template <>
struct NetTraits<glm::quat> {
    using Value = glm::quat;
    static constexpr std::uint32_t kWords = 4;
    static Value Read(const std::uint32_t* w) {
        // The constructor takes w first, while the words are stored as x, y, z, w; that is why
        // w[3] leads here.
        return glm::quat(std::bit_cast<float>(w[3]), std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]),
                         std::bit_cast<float>(w[2]));
    }
    static void Write(std::uint32_t* w, const Value& q) {
        w[0] = std::bit_cast<std::uint32_t>(q.x);
        w[1] = std::bit_cast<std::uint32_t>(q.y);
        w[2] = std::bit_cast<std::uint32_t>(q.z);
        w[3] = std::bit_cast<std::uint32_t>(q.w);
    }
};
template <std::uint32_t N>
struct NetTraits<NetworkString<N>> {
    using Value = std::string;
    // One length word comes before the N character words, so the size is fixed whatever the text:
    // N = 4 takes 5 words.
    static constexpr std::uint32_t kWords = 1 + N;
    static Value Read(const std::uint32_t* w) {
        // The stored length is clamped to N so that the span cannot run past this string's words.
        const std::uint32_t len = w[0] < N ? w[0] : N;
        return EncodeUtf8(std::span<const std::uint32_t>(w + 1, len));
    }
    static void Write(std::uint32_t* w, std::string_view text) {
        const auto cps = DecodeUtf8(text);
        // The cut is made on code points, never inside a UTF-8 sequence: with N = 4, "hello" is
        // stored as length 4 and h, e, l, l.
        const std::uint32_t len = cps.size() < N ? static_cast<std::uint32_t>(cps.size()) : N;
        w[0] = len;
        // The unused tail is zeroed, so nothing of a longer earlier text remains and equal texts
        // give equal words.
        for (std::uint32_t i = 0; i < N; ++i) w[1 + i] = i < len ? cps[i] : 0;
    }
};

// -------------------------------------------------------------------------------[rpc arguments]
class RpcWriter {
public:
    // resize and copy rather than push_back: GCC 12 at -O3 misreads the latter (stringop-overflow).
    void U32(std::uint32_t v) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + 4);
        // Shifting puts the low byte first whatever the host's byte order: 0x01020304 becomes 04
        // 03 02 01.
        for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void Bytes(std::string_view s) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (s.empty()) return;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + s.size());
        std::memcpy(bytes_.data() + at, s.data(), s.size());
    }
    // Hands over the buffer by move, so call it once, after the last argument.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads arguments back in the order they were written. pos_ never passes the end of the payload,
// so the "bytes left" subtractions cannot wrap. A failed U32 or Bytes leaves both the position and
// the output untouched.
class RpcReader {
public:
    RpcReader(std::span<const std::uint8_t> bytes, NetworkRunner* runner) : bytes_(bytes), runner_(runner) {}
    bool U32(std::uint32_t& v) {
        if (bytes_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool Bytes(std::string& out, std::uint32_t n) {
        if (bytes_.size() - pos_ < n) return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return true;
    }
    // DecodeAndCall requires this after the last argument, so a payload with surplus bytes is
    // refused before the handler runs.
    bool AtEnd() const { return pos_ == bytes_.size(); }
    NetworkRunner* runner() const { return runner_; }

private:
    // A view only: the payload must outlive the reader.
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    NetworkRunner* runner_;
};

// The network object an RPC argument names, on this client (nullptr when it has none).
NetworkObject* ResolveRpcObject(NetworkRunner* runner, NetworkId id);

// Left undefined so that an argument type without a codec fails to compile. The second parameter
// exists for the enable_if conditions of the specializations below.
template <class T, class = void>
struct RpcCodec;

// Every one-word value travels as its word.
template <class T>
struct RpcCodec<T, std::enable_if_t<NetTraits<T>::kWords == 1>> {
    static void Write(RpcWriter& w, const T& v) {
        std::uint32_t word = 0;
        NetTraits<T>::Write(&word, v);
        w.U32(word);
    }
    static bool Read(RpcReader& r, T& v) {
        std::uint32_t word = 0;
        if (!r.U32(word)) return false;
        v = NetTraits<T>::Read(&word);
        return true;
    }
};
// Values of several words travel word by word, a vec3 as 12 bytes. Types whose Value is
// std::string are excluded: NetworkString describes stored state, and text in a call goes as
// std::string.
template <class T>
struct RpcCodec<T, std::enable_if_t<(NetTraits<T>::kWords > 1) &&
                                    !std::is_same_v<typename NetTraits<T>::Value, std::string>>> {
    static constexpr std::uint32_t N = NetTraits<T>::kWords;
    static void Write(RpcWriter& w, const T& v) {
        std::uint32_t words[N];
        NetTraits<T>::Write(words, v);
        for (auto word : words) w.U32(word);
    }
    static bool Read(RpcReader& r, T& v) {
        std::uint32_t words[N];
        // Decoding starts only when all words have arrived, so v keeps its old value on a short
        // payload, though the reader has moved past the words it did get.
        for (auto& word : words)
            if (!r.U32(word)) return false;
        v = NetTraits<T>::Read(words);
        return true;
    }
};
template <>
struct RpcCodec<std::string> {
    static void Write(RpcWriter& w, std::string_view s) {
        // The length counts bytes, not characters: "é" is sent as 02 00 00 00 C3 A9.
        w.U32(static_cast<std::uint32_t>(s.size()));
        w.Bytes(s);
    }
    static bool Read(RpcReader& r, std::string& s) {
        std::uint32_t n = 0;
        // Bytes compares the received length with what is left before it copies, so an oversized
        // length fails without allocating for it.
        return r.U32(n) && r.Bytes(s, n);
    }
};
template <>
struct RpcCodec<NetworkObject*> {
    static void Write(RpcWriter& w, const NetworkObject* o);
    static bool Read(RpcReader& r, NetworkObject*& o) {
        std::uint32_t id = 0;
        if (!r.U32(id)) return false;
        // An id that resolves to nothing still counts as a successful read, so handlers must
        // expect nullptr here.
        o = ResolveRpcObject(r.runner(), NetworkId{id});
        return true;
    }
};

// The wire kind of an RPC parameter type, as the shared declaration tables name it.
template <class T>
constexpr RpcArg RpcArgKind() {
    // Types are matched exactly at compile time. The final static_assert depends on T, so it fires
    // only when an unsupported type is actually used.
    if constexpr (std::is_same_v<T, bool>) return RpcArg::Bool;
    else if constexpr (std::is_same_v<T, std::int32_t>) return RpcArg::Int;
    else if constexpr (std::is_same_v<T, std::uint32_t>) return RpcArg::UInt;
    else if constexpr (std::is_same_v<T, float>) return RpcArg::Float;
    else if constexpr (std::is_enum_v<T>) return RpcArg::Enum;
    else if constexpr (std::is_same_v<T, NetworkId>) return RpcArg::Id;
    else if constexpr (std::is_same_v<T, PlayerRef>) return RpcArg::Player;
    else if constexpr (std::is_same_v<T, NetworkObject*>) return RpcArg::Object;
    else if constexpr (std::is_same_v<T, glm::vec2>) return RpcArg::Vec2;
    else if constexpr (std::is_same_v<T, glm::vec3>) return RpcArg::Vec3;
    else if constexpr (std::is_same_v<T, glm::vec4>) return RpcArg::Vec4;
    else if constexpr (std::is_same_v<T, glm::quat>) return RpcArg::Quat;
    else if constexpr (std::is_same_v<T, std::string>) return RpcArg::String;
    else static_assert(sizeof(T) == 0, "this type cannot be an RPC argument");
}

}  // namespace hw
