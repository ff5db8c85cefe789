/*
 * Turns messages into packet bytes and back, and explains in words why a message does not fit.
 * AppendMessage writes the variant index as the type byte and visits the matching Serialize;
 * DecodePacket reads that byte and lets ReadAlternative pick the same type. State packets have a
 * second, shorter route in PeekStatePacket and AppendStatePacket, which spell out the layout of
 * StateUpload and StateBundle by hand, so a change to one route must be made in the other. The
 * Problem overloads likewise repeat limits that the Serialize functions enforce.
 */
#include "platform/net/Protocol.h"

#include <array>
#include <cstring>

namespace hw {

// Sections: [names] [field helpers] [messages] [packets] [text checks]

// --------------------------------------------------------------------------------------[names]
const char* ToString(ShutdownReason reason) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a reason is added.
    switch (reason) {
        case ShutdownReason::Ok:
            return "Ok";
        case ShutdownReason::Error:
            return "Error";
        case ShutdownReason::GameNotFound:
            return "GameNotFound";
        case ShutdownReason::GameIsFull:
            return "GameIsFull";
        case ShutdownReason::GameClosed:
            return "GameClosed";
        case ShutdownReason::IncompatibleVersion:
            return "IncompatibleVersion";
        case ShutdownReason::InvalidArguments:
            return "InvalidArguments";
        case ShutdownReason::ServerFull:
            return "ServerFull";
        case ShutdownReason::RateLimited:
            return "RateLimited";
        case ShutdownReason::Tampered:
            return "Tampered";
        case ShutdownReason::ConnectionTimeout:
            return "ConnectionTimeout";
        case ShutdownReason::ConnectionRefused:
            return "ConnectionRefused";
        case ShutdownReason::ConnectionLost:
            return "ConnectionLost";
        case ShutdownReason::AlreadyRunning:
            return "AlreadyRunning";
        case ShutdownReason::DirectoryUnavailable:
            return "DirectoryUnavailable";
        // Count_ is only a bound for SerializeEnum; it is listed to keep the switch complete and
        // falls through to "Unknown".
        case ShutdownReason::Count_:
            break;
    }
    return "Unknown";
}

const char* ToString(GameMode mode) {
    switch (mode) {
        case GameMode::Single:
            return "Single";
        case GameMode::Shared:
            return "Shared";
    }
    // Reached only by a value that matches none of the enumerators above, such as one made by a
    // cast.
    return "Unknown";
}

// ------------------------------------------------------------------------------[field helpers]
namespace {

template <typename S>
bool SerializePlayer(S& s, PlayerRef& p) {
    return SerializeVarUInt(s, p.raw);
}

template <typename S>
bool SerializeId(S& s, NetworkId& id) {
    return SerializeVarUInt(s, id.raw);
}

template <typename S, typename E>
bool SerializeEnum(S& s, E& value, E count) {
    // The value travels as an integer from 0 to count - 1, so Count_ itself is out of range.
    // Adding an enumerator moves this bound, and both ends have to agree on it.
    std::uint32_t v = static_cast<std::uint32_t>(value);
    HW_SERIALIZE_CHECK(SerializeUInt(s, v, static_cast<std::uint32_t>(count) - 1));
    // Assigned only when reading, so writing leaves the field untouched; AppendMessage relies on
    // this because it passes const messages through.
    if constexpr (S::kIsReading) value = static_cast<E>(v);
    return true;
}

template <typename S>
bool SerializeFullSnapshot(S& s, ObjectSnapshot& snap) {
    // The branch is chosen at compile time, so a write stream is never handed to ReadSnapshot.
    // Both sides pass the same null third argument and must keep doing so to agree on the format.
    if constexpr (S::kIsWriting)
        return WriteSnapshot(s, snap, nullptr);
    else
        return ReadSnapshot(s, snap, nullptr);
}

template <typename S>
bool SerializeSessionProps(S& s, bool& visible, bool& open) {
    // Four messages share this pair, so changing the order here changes the layout of all of them.
    return SerializeBool(s, visible) && SerializeBool(s, open);
}

template <typename S>
bool SerializeSeqAck(S& s, std::uint16_t& seq, bool& hasAck, std::uint16_t& ack) {
    // When reading, this line fills hasAck, which the next one tests, so the flag has to come
    // before the ack.
    HW_SERIALIZE_CHECK(SerializeU16(s, seq) && SerializeBool(s, hasAck));
    // Without the flag the 16 ack bits are absent from the wire, and a reader keeps whatever ack
    // held before, which is 0 in a newly made message.
    if (hasAck) HW_SERIALIZE_CHECK(SerializeU16(s, ack));
    return true;
}

// ------------------------------------------------------------------------------------[messages]
template <typename S>
bool Serialize(S& s, JoinRequest& m) {
    // The protocol has to stay the first field: PeekJoinProtocol reads it straight after the type
    // byte, even when the rest of the message has a layout it does not know.
    HW_SERIALIZE_CHECK(SerializeU16(s, m.protocol));
    HW_SERIALIZE_CHECK(SerializeEnum(s, m.mode, MatchmakingMode::Count_));
    HW_SERIALIZE_CHECK(SerializeString(s, m.sessionName, kMaxSessionName));
    std::uint32_t n = static_cast<std::uint32_t>(m.nameCandidates.size());
    // The count goes ahead of the elements and is checked against its limit before the resize, so
    // a count read from a packet cannot size the vector beyond kMaxNameCandidates.
    HW_SERIALIZE_CHECK(SerializeUInt(s, n, kMaxNameCandidates));
    if constexpr (S::kIsReading) m.nameCandidates.resize(n);
    // One loop serves both directions: writing walks the existing names, reading fills the empty
    // strings the resize has just made.
    for (auto& name : m.nameCandidates) HW_SERIALIZE_CHECK(SerializeString(s, name, kMaxSessionName));
    HW_SERIALIZE_CHECK(SerializeSessionProps(s, m.visible, m.open));
    HW_SERIALIZE_CHECK(SerializeU8(s, m.maxPlayers));
    HW_SERIALIZE_CHECK(SerializeString(s, m.region, kMaxRegion));
    HW_SERIALIZE_CHECK(SerializeString(s, m.appVersion, kMaxAppVersion));
    return SerializeBool(s, m.redirected);
}

template <typename S>
bool Serialize(S&, LeaveRequest&) {
    // With no fields, the type byte alone is the whole message.
    return true;
}

template <typename S>
bool Serialize(S& s, SessionPropsRequest& m) {
    return SerializeSessionProps(s, m.visible, m.open);
}

template <typename S>
bool Serialize(S& s, SpawnRequest& m) {
    return SerializeId(s, m.id) && SerializeU16(s, m.templateIndex) && SerializePlayer(s, m.inputAuthority) &&
           SerializeFullSnapshot(s, m.state);
}

template <typename S>
bool Serialize(S& s, DespawnRequest& m) {
    return SerializeId(s, m.id);
}

template <typename S>
bool Serialize(S& s, AuthorityRequest& m) {
    return SerializeId(s, m.id) && SerializeVarUInt(s, m.epoch);
}

template <typename S>
bool Serialize(S& s, PlayerObjectRequest& m) {
    return SerializeId(s, m.id);
}

template <typename S>
bool Serialize(S& s, StateUpload& m) {
    // PeekStatePacket and AppendStatePacket repeat this layout as sequence and ack, a
    // variable-length byte count, alignment, then the records.
    return SerializeSeqAck(s, m.seq, m.hasAck, m.ack) && SerializeBlob(s, m.records, kMaxStateBytes);
}

template <typename S>
bool Serialize(S& s, JoinResult& m) {
    HW_SERIALIZE_CHECK(SerializeEnum(s, m.result, ShutdownReason::Count_));
    HW_SERIALIZE_CHECK(SerializePlayer(s, m.player) && SerializePlayer(s, m.master));
    HW_SERIALIZE_CHECK(SerializeString(s, m.sessionName, kMaxSessionName));
    HW_SERIALIZE_CHECK(SerializeSessionProps(s, m.visible, m.open));
    HW_SERIALIZE_CHECK(SerializeU8(s, m.maxPlayers));
    HW_SERIALIZE_CHECK(SerializeString(s, m.region, kMaxRegion));
    HW_SERIALIZE_CHECK(SerializeU32(s, m.relayTick));
    std::uint32_t n = static_cast<std::uint32_t>(m.players.size());
    // As with the name candidates, the limit is checked before the vector takes its size from the
    // packet.
    HW_SERIALIZE_CHECK(SerializeUInt(s, n, kMaxPlayersLimit));
    if constexpr (S::kIsReading) m.players.resize(n);
    for (auto& p : m.players) HW_SERIALIZE_CHECK(SerializePlayer(s, p));
    return true;
}

template <typename S>
bool Serialize(S& s, PlayerJoined& m) {
    return SerializePlayer(s, m.player);
}
template <typename S>
bool Serialize(S& s, PlayerLeft& m) {
    return SerializePlayer(s, m.player);
}
template <typename S>
bool Serialize(S& s, MasterChanged& m) {
    return SerializePlayer(s, m.player);
}
template <typename S>
bool Serialize(S& s, SessionPropsChanged& m) {
    return SerializeSessionProps(s, m.visible, m.open);
}

template <typename S>
bool Serialize(S& s, ObjectSpawned& m) {
    HW_SERIALIZE_CHECK(SerializeId(s, m.id) && SerializeVarUInt(s, m.slot) &&
                       SerializeU16(s, m.templateIndex));
    HW_SERIALIZE_CHECK(SerializePlayer(s, m.stateAuthority) && SerializePlayer(s, m.inputAuthority));
    HW_SERIALIZE_CHECK(SerializeVarUInt(s, m.epoch) && SerializeBool(s, m.hasState));
    // An object without state costs only the flag; the reader's snapshot then stays
    // default-constructed, so hasState must be tested before state is used.
    if (m.hasState) HW_SERIALIZE_CHECK(SerializeFullSnapshot(s, m.state));
    return true;
}

template <typename S>
bool Serialize(S& s, ObjectDespawned& m) {
    return SerializeId(s, m.id);
}

template <typename S>
bool Serialize(S& s, AuthorityChanged& m) {
    return SerializeId(s, m.id) && SerializePlayer(s, m.authority) && SerializeVarUInt(s, m.epoch);
}

template <typename S>
bool Serialize(S& s, AuthorityRefused& m) {
    // The fields match AuthorityChanged exactly; only the type byte tells a refusal from a change.
    return SerializeId(s, m.id) && SerializePlayer(s, m.authority) && SerializeVarUInt(s, m.epoch);
}

template <typename S>
bool Serialize(S& s, PlayerObjectChanged& m) {
    return SerializePlayer(s, m.player) && SerializeId(s, m.id);
}

template <typename S>
bool Serialize(S& s, RttTable& m) {
    std::uint32_t n = static_cast<std::uint32_t>(m.entries.size());
    // One entry per player at most fits here, since the table shares the player limit with
    // JoinResult.
    HW_SERIALIZE_CHECK(SerializeUInt(s, n, kMaxPlayersLimit));
    if constexpr (S::kIsReading) m.entries.resize(n);
    for (auto& e : m.entries)
        HW_SERIALIZE_CHECK(SerializePlayer(s, e.player) && SerializeVarUInt(s, e.rttMicros));
    return true;
}

template <typename S>
bool Serialize(S& s, Kicked& m) {
    return SerializeEnum(s, m.reason, ShutdownReason::Count_);
}

template <typename S>
bool Serialize(S& s, StateBundle& m) {
    // Must keep the same layout as StateUpload, because PeekStatePacket reads both with one piece
    // of code and tells them apart by type byte alone.
    return SerializeSeqAck(s, m.seq, m.hasAck, m.ack) && SerializeBlob(s, m.records, kMaxStateBytes);
}

template <typename S>
bool Serialize(S& s, RpcMessage& m) {
    return SerializeId(s, m.id) && SerializeU8(s, m.behaviour) && SerializeU8(s, m.rpc) &&
           SerializePlayer(s, m.source) && SerializeBlob(s, m.payload, kMaxRpcPayload);
}

template <typename S>
bool Serialize(S& s, JoinRedirect& m) {
    return SerializeString(s, m.address, kMaxRelayAddress) && SerializeString(s, m.sessionName, kMaxSessionName);
}

template <typename S>
bool Serialize(S& s, Ping& m) {
    return SerializeU32(s, m.token);
}
template <typename S>
bool Serialize(S& s, Pong& m) {
    return SerializeU32(s, m.token);
}

// Reads a message of the type at `index` into `out`.
template <std::size_t I = 0>
bool ReadAlternative(std::size_t index, ReadStream& s, Message& out) {
    // Turns a runtime index into a compile-time type by stepping through the alternatives from I =
    // 0. For index 2 it passes JoinRequest and LeaveRequest and reads a SessionPropsRequest.
    // Running past the last alternative ends the recursion.
    if constexpr (I < std::variant_size_v<Message>) {
        if (index != I) return ReadAlternative<I + 1>(index, s, out);
        std::variant_alternative_t<I, Message> m{};
        // Aligning after the fields brings the stream to the byte where the next message's type is
        // expected.
        HW_SERIALIZE_CHECK(Serialize(s, m) && s.Align());
        // Assigned only after the whole message has been read, so a failure leaves out as it was.
        out = std::move(m);
        return true;
    } else {
        return false;  // unknown type byte
    }
}

}  // namespace

// -------------------------------------------------------------------------------------[packets]
bool AppendMessage(std::vector<std::uint8_t>& packet, const Message& message) {
    // Remembers where this message begins, so that a failure halfway through can be cut off
    // without losing messages already in the packet.
    const std::size_t start = packet.size();
    bool ok = false;
    {
        // The inner scope ends the stream's life before the packet may be resized below.
        WriteStream s(packet);
        std::uint32_t type = static_cast<std::uint32_t>(message.index());
        // The type has eight bits, so the variant can hold at most 256 alternatives.
        s.Bits(type, 8);
        // Serialize takes its message by non-const reference because the same function also reads.
        // Casting const away here holds only as long as no Serialize function changes a field when
        // given a write stream.
        ok = std::visit([&](auto& m) { return Serialize(s, const_cast<std::decay_t<decltype(m)>&>(m)); },
                        message);
    }
    if (!ok) packet.resize(start);
    return ok;
}

std::vector<std::uint8_t> EncodeMessage(const Message& message) {
    std::vector<std::uint8_t> out;
    // The result can be dropped: a failure cuts the vector back to empty, while a message that
    // encodes has at least its type byte.
    AppendMessage(out, message);
    return out;
}

bool DecodePacket(std::span<const std::uint8_t> packet, std::vector<Message>& out) {
    out.clear();
    // A packet without any message counts as malformed, not as a list of none.
    if (packet.empty()) return false;
    ReadStream s(packet);
    while (!s.AtEnd()) {
        std::uint32_t type = 0;
        Message m;
        // The cap is tested before anything more is read, so 256 messages pass and any data after
        // them refuses the packet.
        if (out.size() >= kMaxMessagesPerPacket || !s.Bits(type, 8) || !ReadAlternative(type, s, m)) {
            out.clear();  // refused whole: nothing of it is handled
            return false;
        }
        out.push_back(std::move(m));
    }
    return true;
}

namespace {

std::string OverLimit(std::string_view what, std::size_t size, std::size_t limit, std::string_view unit) {
    // For a 600-byte RPC payload this gives "the RPC payload is 600 bytes, over its limit of 512".
    return std::string(what) + " is " + std::to_string(size) + " " + std::string(unit) + ", over its limit of " +
           std::to_string(limit);
}

std::string Problem(const JoinRequest& m) {
    // The first problem found wins: each later check runs only while why is still empty. The
    // limits are the ones Serialize uses for JoinRequest and must be kept in step with it.
    std::string why = TextProblem("the session name", m.sessionName, kMaxSessionName);
    if (why.empty() && m.nameCandidates.size() > kMaxNameCandidates)
        why = "the list of session names holds " + std::to_string(m.nameCandidates.size()) +
              ", over its limit of " + std::to_string(kMaxNameCandidates);
    for (const auto& name : m.nameCandidates)
        if (why.empty()) why = TextProblem("a generated session name", name, kMaxSessionName);
    if (why.empty()) why = TextProblem("the region", m.region, kMaxRegion);
    if (why.empty()) why = TextProblem("the app version", m.appVersion, kMaxAppVersion);
    return why;
}

std::string Problem(const JoinRedirect& m) {
    std::string why = TextProblem("the relay address", m.address, kMaxRelayAddress);
    if (why.empty()) why = TextProblem("the session name", m.sessionName, kMaxSessionName);
    return why;
}

std::string Problem(const RpcMessage& m) {
    return m.payload.size() > kMaxRpcPayload
               ? OverLimit("the RPC payload", m.payload.size(), kMaxRpcPayload, "bytes")
               : std::string();
}

// The constraint makes this overload a better match than the unconstrained template below; without
// it the two would be ambiguous for state messages.
template <class M>
    requires std::is_same_v<M, StateUpload> || std::is_same_v<M, StateBundle>
std::string Problem(const M& m) {
    return m.records.size() > kMaxStateBytes
               ? OverLimit("the state", m.records.size(), kMaxStateBytes, "bytes")
               : std::string();
}

template <class M>
std::string Problem(const M&) {
    // Message types with no overload of their own land here, so an empty answer for them means
    // only that nothing was checked.
    return {};
}

}  // namespace

std::string LimitProblem(const Message& message) {
    // The generic lambda is instantiated for each alternative, so overload resolution picks the
    // matching Problem for whichever type is stored.
    return std::visit([](const auto& m) { return Problem(m); }, message);
}

const char* MessageName(const Message& message) {
    // The names must follow the order of the Message variant: index 7 has to be StateUpload. The
    // array takes its size from the variant, so a surplus name does not compile, but a forgotten
    // one leaves a null pointer at the end.
    static constexpr std::array<const char*, std::variant_size_v<Message>> kNames = {"JoinRequest",
                                                                                     "LeaveRequest",
                                                                                     "SessionPropsRequest",
                                                                                     "SpawnRequest",
                                                                                     "DespawnRequest",
                                                                                     "AuthorityRequest",
                                                                                     "PlayerObjectRequest",
                                                                                     "StateUpload",
                                                                                     "JoinResult",
                                                                                     "PlayerJoined",
                                                                                     "PlayerLeft",
                                                                                     "MasterChanged",
                                                                                     "SessionPropsChanged",
                                                                                     "ObjectSpawned",
                                                                                     "ObjectDespawned",
                                                                                     "AuthorityChanged",
                                                                                     "AuthorityRefused",
                                                                                     "PlayerObjectChanged",
                                                                                     "RttTable",
                                                                                     "Kicked",
                                                                                     "StateBundle",
                                                                                     "RpcMessage",
                                                                                     "Ping",
                                                                                     "Pong",
                                                                                     "JoinRedirect"};
    return kNames[message.index()];
}

// ---------------------------------------------------------------------------------[text checks]
bool IsCleanText(std::string_view text) {
    // Decodes one code point per round: the lead byte gives the length and the top bits, and each
    // continuation byte adds six more. The bytes C3 A9 start with cp = 3 and end as (3 << 6) |
    // 0x29 = 0xE9. Empty text passes, since the loop never runs.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A continuation byte where a lead byte belongs, or a byte from 0xF8 up, starts no
            // sequence.
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text is refused and never read past.
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs each length, indexed by len; entry 0 is never used.
        // It refuses overlong forms: C0 80 has length 2 but decodes to 0, below 0x80.
        static constexpr std::uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // Surrogates and values above 0x10FFFF are not valid in UTF-8, even when their bytes are
        // well formed.
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Line breaks and tabs are refused along with the other control characters, DEL and the
        // range 0x80 to 0x9F.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return false;
        i += len;
    }
    return true;
}

std::string TextProblem(std::string_view what, std::string_view text, std::size_t limit) {
    // The limit counts bytes, not characters: 64 bytes hold only 32 two-byte characters. Text of
    // exactly the limit passes, and longer text is not scanned at all.
    if (text.size() > limit) return OverLimit(what, text.size(), limit, "bytes");
    if (!IsCleanText(text)) return std::string(what) + " holds a control character or is not UTF-8";
    return {};
}

std::optional<StatePacketView> PeekStatePacket(std::span<const std::uint8_t> packet,
                                               std::size_t messageIndex) {
    ReadStream s(packet);
    std::uint32_t type = 0, len = 0;
    StatePacketView v;
    // The order of the tests is the order of the fields, since each call moves the stream on. The
    // last test wants the records to fill the rest of the packet exactly, so a state message
    // followed by another one yields nullopt.
    if (!s.Bits(type, 8) || type != messageIndex || !SerializeSeqAck(s, v.seq, v.hasAck, v.ack) ||
        !SerializeVarUInt(s, len) || len > kMaxStateBytes || !s.Align() || s.RemainingBytes() != len)
        return std::nullopt;
    // The view borrows the packet's bytes, so the packet must outlive it and stay unmodified while
    // it is in use.
    v.records = packet.subspan(packet.size() - len);
    return v;
}

void AppendStatePacket(std::vector<std::uint8_t>& out, std::size_t messageIndex, std::uint16_t seq,
                       bool hasAck, std::uint16_t ack, std::span<const std::uint8_t> records) {
    // Nothing is checked here and no failure is reported: the caller has to keep records within
    // kMaxStateBytes and start with an empty out, or PeekStatePacket will not accept the result.
    WriteStream s(out);
    std::uint32_t type = static_cast<std::uint32_t>(messageIndex);
    std::uint32_t len = static_cast<std::uint32_t>(records.size());
    s.Bits(type, 8);
    SerializeSeqAck(s, seq, hasAck, ack);
    SerializeVarUInt(s, len);
    // Finishes the last partial byte, because the records are then added to out directly. Nothing
    // may be written through the stream after that.
    s.Align();
    // An empty span may have a null data pointer, which memcpy does not allow even for zero bytes;
    // the length of 0 is already written.
    if (records.empty()) return;
    const std::size_t at = out.size();
    // Growing out may move its storage, so records must not point into out.
    out.resize(at + records.size());
    std::memcpy(out.data() + at, records.data(), records.size());
}

std::optional<std::uint16_t> PeekJoinProtocol(std::span<const std::uint8_t> packet) {
    ReadStream s(packet);
    std::uint32_t type = 0, protocol = 0;
    // Only the first 24 bits are needed, and whatever follows them is not looked at. The expected
    // type comes from a default JoinRequest placed in the variant, so it follows the variant's
    // order.
    if (!s.Bits(type, 8) || type != Message(JoinRequest{}).index() || !s.Bits(protocol, 16))
        return std::nullopt;
    return static_cast<std::uint16_t>(protocol);
}

std::uint32_t SeqExpand(std::uint16_t wire, std::uint32_t latest) {
    const auto low = static_cast<std::uint16_t>(latest & 0xFFFFu);
    // The 16-bit difference, read as signed, gives the shortest way round the wrap. With latest
    // 65538 the low half is 2, so wire 65535 gives -3 and the result 65535, while wire 5 gives 3
    // and 65541. A difference of exactly 0x8000 counts as older, in agreement with SeqNewer.
    const std::int32_t diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(wire - low));
    // The sum is made in 64 bits so it cannot overflow; a result below zero wraps, so latest 2
    // with wire 65535 gives 4294967295.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(latest) + diff);
}

}  // namespace hw
