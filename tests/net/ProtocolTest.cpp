// Wire format: every message survives a round trip, state deltas rebuild the exact snapshot, and
// malformed bytes are refused without reading past the end.
#include <gtest/gtest.h>

#include <random>

#include "platform/net/NetSchema.h"
#include "platform/net/Protocol.h"

namespace hw {
namespace {

// A yaw-only layout without velocity and with many mostly zero words. Together with BallState it
// covers both rotation encodings, and snapshots with and without velocity.
ObjectSnapshot CharacterState() {
    ObjectSnapshot s;
    s.layout = {true, RotationSync::Yaw, false};
    s.words.assign(35, 0);
    s.words[0] = 2;            // team
    s.words[1] = 5;            // nickname length
    s.words[23] = 0x3F800000;  // a colour channel of 1.0f
    s.words[34] = 77;
    s.SetPosition({12.5f, 0.0f, -6.25f});
    s.SetYaw(135.0f);
    return s;
}

// The counterpart of CharacterState: few words, a full rotation and a velocity.
ObjectSnapshot BallState() {
    ObjectSnapshot s;
    s.layout = {true, RotationSync::Full, true};
    s.words = {0x00300001u, 1, 0};
    s.SetPosition({-3.0f, 2.75f, 1.0f});
    s.SetRotation(glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 2, 3))));
    s.SetVelocity({4.0f, -9.8f, 0.5f});
    return s;
}

// One sample for each alternative of Message. The round-trip test compares the count with the
// variant's size, so a message type added without a sample here fails that test.
std::vector<Message> OneOfEach() {
    std::vector<std::uint8_t> records;
    {
        // Finish has to run before the list below is built, as the upload and the bundle each copy
        // these bytes.
        RecordWriter w(records);
        w.Add(3, 0, CharacterState(), nullptr, kMaxStateBytes);
        w.Finish();
    }
    return {
        JoinRequest{kProtocolVersion,
                    MatchmakingMode::FillRoom,
                    "4711",
                    {"1234", "5678"},
                    false,
                    true,
                    8,
                    "eu",
                    "1.0.3",
                    true},
        LeaveRequest{},
        SessionPropsRequest{false, false},
        SpawnRequest{NetworkId::Spawned(PlayerRef{3}, 9), 2, PlayerRef{3}, CharacterState()},
        DespawnRequest{NetworkId{77}},
        AuthorityRequest{NetworkId{2}, 41},
        PlayerObjectRequest{NetworkId::Spawned(PlayerRef{1}, 1)},
        StateUpload{65535, true, 17, records},
        JoinResult{ShutdownReason::Ok,
                   PlayerRef{4},
                   PlayerRef{1},
                   "4711",
                   true,
                   false,
                   8,
                   "us",
                   123456,
                   {PlayerRef{1}, PlayerRef{2}, PlayerRef{4}}},
        PlayerJoined{PlayerRef{9}},
        PlayerLeft{PlayerRef{2}},
        MasterChanged{PlayerRef{4}},
        SessionPropsChanged{false, true},
        ObjectSpawned{NetworkId{2}, 7, NetSchema::kNoTemplate, PlayerRef{1}, PlayerRef{}, 3, true,
                      BallState()},
        ObjectDespawned{NetworkId{5}},
        AuthorityChanged{NetworkId{2}, PlayerRef{}, 12},
        AuthorityRefused{NetworkId{2}, PlayerRef{3}, 12},
        PlayerObjectChanged{PlayerRef{3}, NetworkId::Spawned(PlayerRef{3}, 1)},
        RttTable{{{PlayerRef{1}, 45}, {PlayerRef{3}, 250}}},
        Kicked{ShutdownReason::Tampered},
        StateBundle{9, false, 0, records},
        RpcMessage{NetworkId{1}, 0, 4, PlayerRef{2}, {1, 0, 0, 0, 3, 0, 0, 0}},
        Ping{0xDEADBEEF},
        Pong{42},
        JoinRedirect{"relay-2.example.org:7777", "4711"},
    };
}

TEST(Protocol, EveryMessageRoundTripsAloneAndPackedTogether) {
    const auto messages = OneOfEach();
    ASSERT_EQ(messages.size(), std::variant_size_v<Message>);
    std::vector<std::uint8_t> packet;
    for (const auto& m : messages) {
        SCOPED_TRACE(MessageName(m));
        std::vector<Message> decoded;
        ASSERT_TRUE(DecodePacket(EncodeMessage(m), decoded));
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_TRUE(decoded[0] == m);
        // The same messages are also strung together in one packet. Decoding that packet must give
        // back the whole list in order, which works only if each message's reader stops exactly
        // where the next one begins.
        ASSERT_TRUE(AppendMessage(packet, m));
    }
    std::vector<Message> decoded;
    ASSERT_TRUE(DecodePacket(packet, decoded));
    EXPECT_EQ(decoded, messages);
}

TEST(Protocol, EncodingRefusesValuesBeyondTheirLimits) {
    std::vector<std::uint8_t> out;
    // 513 bytes is one past the payload limit; the last line of the test shows that 512 still
    // passes.
    EXPECT_FALSE(AppendMessage(out, RpcMessage{NetworkId{1}, 0, 1, {}, std::vector<std::uint8_t>(513)}));
    EXPECT_FALSE(AppendMessage(out, JoinRequest{.sessionName = std::string(kMaxSessionName + 1, 'a')}));
    EXPECT_FALSE(AppendMessage(out, JoinRequest{.nameCandidates = std::vector<std::string>(5, "1")}));
    // A refused message leaves no partial bytes behind, so a caller can go on filling the same
    // packet.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(AppendMessage(out, RpcMessage{NetworkId{1}, 0, 1, {}, std::vector<std::uint8_t>(512)}));
}

// A packet holds at most kMaxMessagesPerPacket messages: a reader never works through more.
TEST(Protocol, APacketOfOneMessageMoreThanTheCapIsRefusedWhole) {
    std::vector<std::uint8_t> packet;
    // Numbered tokens let the last one, the cap minus one, show that the messages came out
    // complete and in order.
    for (std::uint32_t i = 0; i < kMaxMessagesPerPacket; ++i) ASSERT_TRUE(AppendMessage(packet, Ping{i}));
    std::vector<Message> out;
    ASSERT_TRUE(DecodePacket(packet, out));
    ASSERT_EQ(out.size(), kMaxMessagesPerPacket);
    EXPECT_EQ(std::get<Ping>(out.back()).token, kMaxMessagesPerPacket - 1);

    // Appending still succeeds: it is decoding that applies the cap. The refusal must also empty
    // the list, which still holds the messages of the previous decode.
    ASSERT_TRUE(AppendMessage(packet, LeaveRequest{}));
    EXPECT_FALSE(DecodePacket(packet, out));
    EXPECT_TRUE(out.empty());
}

// Hand-built packets, each wrong in one way.
TEST(Protocol, MalformedPacketsAreRefused) {
    // A message starts with its index in the variant. Taking the tags from the variant keeps these
    // packets aimed at the right types if the order changes.
    const std::uint8_t kRpc = static_cast<std::uint8_t>(Message(RpcMessage{}).index());
    const std::uint8_t kKicked = static_cast<std::uint8_t>(Message(Kicked{}).index());
    const std::uint8_t kJoin = static_cast<std::uint8_t>(Message(JoinRequest{}).index());
    const auto valid = EncodeMessage(PlayerJoined{PlayerRef{5}});
    // A varint carries seven bits a byte, low group first, and the top bit says that another
    // follows. So 0xD8 0x04 is 88 + 4 * 128 = 600, and a lone 0x80 promises a byte that never
    // comes. In the case after the 600, a length of 0x10 announces 16 bytes where only one is
    // left.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty packet", {}},
        {"unknown type", {0xEE}},
        {"type past the last message", {static_cast<std::uint8_t>(std::variant_size_v<Message>)}},
        {"truncated varint", {kRpc, 0x80}},
        {"varint of six groups", {kRpc, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        // id 1, behaviour 0, rpc 1, source 0, then a payload length of 600 > 512
        {"payload over 512 bytes", {kRpc, 0x01, 0x00, 0x01, 0x00, 0xD8, 0x04}},
        {"payload longer than the packet", {kRpc, 0x01, 0x00, 0x01, 0x00, 0x10, 0xAA}},
        {"enum out of range", {kKicked, 0x3F}},
        {"session name length past its limit", {kJoin, 0x01, 0x00, 0xFC, 0xFF, 0x01}},
        {"nonzero padding", {valid[0], static_cast<std::uint8_t>(valid[1] | 0x80)}},
    };
    for (const auto& c : cases) {
        std::vector<Message> out;
        EXPECT_FALSE(DecodePacket(c.bytes, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(Protocol, EveryTruncationOfEveryMessageIsRefused) {
    for (const auto& m : OneOfEach()) {
        const auto bytes = EncodeMessage(m);
        // Runs from one byte to one short of the whole. The empty packet has its own case above,
        // and the full length is valid. No proper prefix may pass as a complete message.
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            std::vector<Message> out;
            EXPECT_FALSE(DecodePacket(std::span(bytes.data(), n), out)) << MessageName(m) << " cut to " << n;
        }
    }
}

// Random bytes and bit flips of valid packets never crash or overread (run under the sanitizers).
TEST(Protocol, GarbageNeverCrashesTheDecoder) {
    // The fixed seed makes a failing input come up again on the next run.
    std::mt19937 rng(7);
    std::vector<Message> out;
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes(rng() % 64);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        // The result is ignored on purpose, since random bytes may happen to form a valid packet.
        // The lengths run from 0 to 63, so empty input is included.
        DecodePacket(bytes, out);
    }
    for (const auto& m : OneOfEach()) {
        auto bytes = EncodeMessage(m);
        for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
            auto flipped = bytes;
            // Each bit of the message is flipped in turn on a fresh copy: bit 10, for example, is
            // mask 4 in byte 1.
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            DecodePacket(flipped, out);
        }
    }
    SUCCEED();
}

TEST(Protocol, JoinProtocolCanBeReadFromAPacketOfAnotherVersion) {
    auto bytes = EncodeMessage(JoinRequest{.protocol = 99, .sessionName = "x"});
    bytes.push_back(0xFF);  // whatever a future version appends
    // The peek must not depend on the rest of the packet decoding, otherwise a client of another
    // version couldn't be told apart from garbage. A packet that starts with another message gives
    // no value.
    EXPECT_EQ(PeekJoinProtocol(bytes), std::optional<std::uint16_t>(99));
    EXPECT_EQ(PeekJoinProtocol(EncodeMessage(Ping{})), std::nullopt);
}

TEST(Protocol, SequenceNumbersExpandAcrossTheWrap) {
    // Expansion picks the full number nearest the reference whose low 16 bits match. Near 65530, a
    // 5 is 65536 + 5 = 65541, eleven ahead; near 65541, a 65530 is itself, eleven behind.
    EXPECT_EQ(SeqExpand(5, 65530), 65541u);
    EXPECT_EQ(SeqExpand(65530, 65541), 65530u);
    EXPECT_EQ(SeqExpand(100, 100), 100u);
    // Newness is judged round the wrap: 2 comes three steps after 65535, although it is the
    // smaller number.
    EXPECT_TRUE(SeqNewer(2, 65535));
    EXPECT_FALSE(SeqNewer(65535, 2));
}

TEST(Protocol, CleanTextRefusesControlCharactersAndBrokenUtf8) {
    EXPECT_TRUE(IsCleanText("Room 4711"));
    EXPECT_TRUE(IsCleanText("Sala \xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x80"));
    EXPECT_TRUE(IsCleanText(""));
    // Besides control characters these are a sequence cut short, an overlong form, an encoded
    // surrogate and a byte that UTF-8 never uses. The string with a zero byte needs its explicit
    // length of 3; without it the text would end after the a and be clean.
    for (std::string bad :
         {std::string("a\nb"), std::string("\x7F"), std::string("\xC3"), std::string("\xC0\xAF"),
          std::string("\xED\xA0\x80"), std::string("a\0b", 3), std::string("\xFF")})
        EXPECT_FALSE(IsCleanText(bad)) << bad;
}

// -------------------------------------------------------------------------------- state deltas

ObjectSnapshot RoundTrip(const ObjectSnapshot& snap, const ObjectSnapshot* base,
                         std::size_t* bytes = nullptr) {
    std::vector<std::uint8_t> buf;
    {
        // The writer's scope closes before the buffer is measured or read.
        WriteStream w(buf);
        EXPECT_TRUE(WriteSnapshot(w, snap, base));
    }
    if (bytes) *bytes = buf.size();
    ReadStream r(buf);
    ObjectSnapshot out;
    // Reading needs the very baseline the delta was written against; a null base on both sides
    // means a full snapshot.
    EXPECT_TRUE(ReadSnapshot(r, out, base));
    return out;
}

TEST(Snapshot, DeltasRebuildTheExactStateAgainstTheirBaseline) {
    std::mt19937 rng(11);
    for (auto make : {CharacterState, BallState}) {
        ObjectSnapshot base = make();
        EXPECT_EQ(RoundTrip(base, nullptr), base);
        for (int i = 0; i < 500; ++i) {
            ObjectSnapshot next = base;
            // About a quarter of the words change, a third of those to random values and the rest
            // by -4 to +4. The arithmetic is unsigned, so 0 minus 4 becomes 0xFFFFFFFC and the
            // delta has to carry that wrap too.
            for (auto& w : next.words)
                if (rng() % 4 == 0)
                    w = rng() % 3 == 0 ? static_cast<std::uint32_t>(rng()) : w + rng() % 9 - 4;
            for (int a = 0; a < 3; ++a) {
                // Moves by up to 1000 quantised units either way. Velocity changes by up to 64,
                // and only where the layout has one.
                next.pos[a] += static_cast<std::int32_t>(rng() % 2001) - 1000;
                if (next.layout.velocity) next.vel[a] += static_cast<std::int32_t>(rng() % 129) - 64;
            }
            // A yaw may be any of 4096 values. For the full rotation the base's own value is
            // encoded again, because an arbitrary word needn't be a valid rotation.
            next.rot = next.layout.rotation == RotationSync::Yaw ? static_cast<std::uint32_t>(rng() % 4096)
                                                                 : Quantise::Rotation(base.Rotation());
            // The teleport counter has two bits, so 3 is followed by 0.
            if (rng() % 10 == 0) next.teleport = (next.teleport + 1) & 3;
            // Each state becomes the baseline of the next, so a mismatch would carry into later
            // rounds; the ASSERT stops at the first one.
            ASSERT_EQ(RoundTrip(next, &base), next);
            base = next;
        }
    }
}

TEST(Snapshot, AMovingCharacterCostsAFewBytesAndAnUnchangedOneNearlyNothing) {
    const ObjectSnapshot base = CharacterState();
    ObjectSnapshot moved = base;
    moved.SetPosition(base.Position() + glm::vec3(0.7f, 0.0f, -0.7f));  // six ticks at sprint speed
    moved.SetYaw(base.Yaw() + 9.0f);
    std::size_t movedBytes = 0, sameBytes = 0, fullBytes = 0;
    RoundTrip(moved, &base, &movedBytes);
    RoundTrip(base, &base, &sameBytes);
    RoundTrip(base, nullptr, &fullBytes);
    EXPECT_LE(movedBytes, 6u);
    EXPECT_EQ(sameBytes, 1u);
    EXPECT_LT(movedBytes, fullBytes);
}

TEST(Snapshot, QuantisationKeepsPositionsRotationsAndVelocitiesClose) {
    ObjectSnapshot s = BallState();
    const glm::quat q = glm::angleAxis(glm::radians(-70.0f), glm::normalize(glm::vec3(-1, 0.2f, 0.4f)));
    s.SetRotation(q);
    // A quaternion and its negative are the same rotation, and the encoding may return either,
    // hence the absolute value.
    EXPECT_GT(std::fabs(glm::dot(s.Rotation(), q)), 0.9999f);
    // Rounding to the nearest step is off by half a step at most, which is the tolerance here and
    // for the velocity.
    EXPECT_NEAR(s.Position().y, 2.75f, 0.5f / Quantise::kPositionScale);
    EXPECT_NEAR(s.Velocity().y, -9.8f, 0.5f / Quantise::kVelocityScale);
    EXPECT_EQ(Quantise::Yaw(-90.0f), Quantise::Yaw(270.0f));
    EXPECT_EQ(Quantise::Yaw(360.0f), 0u);
    // Unusable floats still need a defined result, as converting them straight to an integer is
    // undefined in C++: NaN becomes 0 and a huge value stops at the limit.
    EXPECT_EQ(Quantise::Position(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(Quantise::Position(1e30f), Quantise::kLimit);
}

TEST(Snapshot, RecordStreamsKeepKeysAgesAndRefuseBadInput) {
    const ObjectSnapshot a = CharacterState();
    ObjectSnapshot b = a;
    b.words[18] = 4;
    std::vector<std::uint8_t> buf;
    {
        RecordWriter w(buf);
        // A record of age 0 is written without a baseline, the ones of age 3 against a. The reader
        // learns the age from Next and must hand Body the matching baseline.
        ASSERT_TRUE(w.Add(2, 0, a, nullptr, kMaxStateBytes));
        ASSERT_TRUE(w.Add(40, 3, b, &a, kMaxStateBytes));
        ASSERT_TRUE(w.Add(41, 3, b, &a, kMaxStateBytes));
        EXPECT_FALSE(w.Add(41, 3, b, &a, kMaxStateBytes));  // keys must ascend
        // A key far from the previous one, to check that large gaps survive as well as the gap of
        // one between 40 and 41.
        ASSERT_TRUE(w.Add(NetworkId::Spawned(PlayerRef{4095}, 9).raw, 3, b, &a, kMaxStateBytes));
        EXPECT_FALSE(w.Add(50, 0, b, nullptr, 3));  // does not fit
        w.Finish();
    }
    RecordReader r(buf);
    std::uint32_t key = 0, age = 0;
    ObjectSnapshot out;
    ASSERT_TRUE(r.Next(key, age));
    EXPECT_EQ(key, 2u);
    EXPECT_EQ(age, 0u);
    ASSERT_TRUE(r.Body(out, nullptr));
    EXPECT_EQ(out, a);
    // The two refused records must have left no trace: after key 2 exactly these three follow, and
    // then the stream ends.
    for (std::uint32_t expected : {40u, 41u, NetworkId::Spawned(PlayerRef{4095}, 9).raw}) {
        ASSERT_TRUE(r.Next(key, age));
        EXPECT_EQ(key, expected);
        EXPECT_EQ(age, 3u);
        ASSERT_TRUE(r.Body(out, &a));
        EXPECT_EQ(out, b);
    }
    EXPECT_FALSE(r.Next(key, age));
    // Next returns false both at the end and on bad data; only Failed tells the two apart.
    EXPECT_FALSE(r.Failed());

    auto trailing = buf;
    // A single extra zero byte after the finished stream must count as a failure, not as a normal
    // end.
    trailing.push_back(0);
    RecordReader t(trailing);
    while (t.Next(key, age)) t.Body(out, age == 0 ? nullptr : &a);
    EXPECT_TRUE(t.Failed());

    ObjectSnapshot huge;
    // One word more than a snapshot may hold: the writer itself has to refuse it.
    huge.words.assign(ObjectSnapshot::kMaxWords + 1, 1);
    std::vector<std::uint8_t> big;
    WriteStream w(big);
    EXPECT_FALSE(WriteSnapshot(w, huge, nullptr));
}

}  // namespace
}  // namespace hw
