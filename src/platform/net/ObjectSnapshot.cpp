/*
 * Turns object state into integers, codes it as bits against a baseline, and strings such records
 * into one stream. Floats are quantised first, so both ends compare and subtract exact integers.
 * One set of templates serves both directions: S::kIsWriting and S::kIsReading select the steps
 * that differ, so writer and reader share one field order. SerializeSnapshot codes the words, then
 * the transform, against the given base or an all-zero one. RecordWriter puts key, age and lag
 * before each body; a RecordReader is driven as Next, then Body, until Next returns false.
 */
#include "platform/net/ObjectSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hw {

// Sections: [quantisation] [snapshot] [delta coding] [record streams]

// -------------------------------------------------------------------------------[quantisation]
namespace {

// Non-finite input becomes 0. The clamp comes before the cast because converting an out-of-range
// double to int32 is undefined. At 256 units per metre, 1.5 m gives 384.
std::int32_t ClampedRound(float v, float scale) {
    if (!std::isfinite(v)) return 0;
    const double q = std::round(static_cast<double>(v) * scale);
    return static_cast<std::int32_t>(std::clamp(q, -double(Quantise::kLimit), double(Quantise::kLimit)));
}

constexpr float kSqrt2 = 1.41421356f;
constexpr std::uint32_t kRotBits = 10;
constexpr std::uint32_t kRotMax = (1u << kRotBits) - 1u;

}  // namespace

std::int32_t Quantise::Position(float metres) {
    return ClampedRound(metres, kPositionScale);
}
std::int32_t Quantise::Velocity(float metresPerSecond) {
    return ClampedRound(metresPerSecond, kVelocityScale);
}

std::uint32_t Quantise::Yaw(float degrees) {
    if (!std::isfinite(degrees)) return 0;
    // fmod keeps the sign of its argument, so a negative angle is moved up a full turn: -90
    // becomes 270, which is step 3072. The last modulo is needed because 359.99 rounds to 4096 and
    // must wrap to 0.
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    if (d < 0) d += 360.0;
    return static_cast<std::uint32_t>(std::lround(d / 360.0 * kYawSteps)) % kYawSteps;
}

// Drops the component of largest magnitude and keeps its index in the top two bits, since unit
// length gives it back. The other three then lie within 1/sqrt(2) of zero, and that range is
// spread over 0 to 1023.
std::uint32_t Quantise::Rotation(const glm::quat& q) {
    float c[4] = {q.x, q.y, q.z, q.w};
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    // q and -q are the same rotation, so flipping the signs when the dropped component is negative
    // lets the decoder take the positive root.
    const float sign = c[largest] < 0 ? -1.0f : 1.0f;
    std::uint32_t packed = static_cast<std::uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float v = std::isfinite(c[i]) ? c[i] * sign : 0.0f;
        float unit = std::clamp(v * kSqrt2 * 0.5f + 0.5f, 0.0f, 1.0f);
        packed |= static_cast<std::uint32_t>(std::lround(unit * kRotMax)) << shift;
        shift -= 10;
    }
    return packed;
}

glm::quat Quantise::Rotation(std::uint32_t packed) {
    const int largest = static_cast<int>(packed >> 30);
    float c[4] = {0, 0, 0, 0};
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float unit = static_cast<float>((packed >> shift) & kRotMax) / kRotMax;
        c[i] = (unit - 0.5f) * 2.0f / kSqrt2;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // Three fields at 1023 would give a sum of 1.5, so the remainder is held at zero before the
    // root and the result is normalised.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    // The glm constructor takes w first, while c holds x, y, z, w.
    return glm::normalize(glm::quat(c[3], c[0], c[1], c[2]));
}

// -----------------------------------------------------------------------------------[snapshot]
void ObjectSnapshot::SetPosition(const glm::vec3& p) {
    for (int i = 0; i < 3; ++i) pos[i] = Quantise::Position(p[i]);
}
glm::vec3 ObjectSnapshot::Position() const {
    return {Quantise::Position(pos[0]), Quantise::Position(pos[1]), Quantise::Position(pos[2])};
}
void ObjectSnapshot::SetVelocity(const glm::vec3& v) {
    for (int i = 0; i < 3; ++i) vel[i] = Quantise::Velocity(v[i]);
}
glm::vec3 ObjectSnapshot::Velocity() const {
    return {Quantise::Velocity(vel[0]), Quantise::Velocity(vel[1]), Quantise::Velocity(vel[2])};
}
glm::quat ObjectSnapshot::Rotation() const {
    switch (layout.rotation) {
        case RotationSync::None:
            return glm::quat(1, 0, 0, 0);
        case RotationSync::Yaw:
            return glm::angleAxis(glm::radians(Yaw()), glm::vec3(0, 1, 0));
        case RotationSync::Full:
            return Quantise::Rotation(rot);
    }
    return glm::quat(1, 0, 0, 0);
}

// Compares just the parts this layout replicates. The teleport counter is compared whatever the
// layout, so a teleport that lands on the same spot still counts as a change.
bool ObjectSnapshot::SameTransform(const ObjectSnapshot& o) const {
    if (teleport != o.teleport) return false;
    if (layout.position && !std::equal(pos, pos + 3, o.pos)) return false;
    if (layout.rotation != RotationSync::None && rot != o.rot) return false;
    if (layout.velocity && !std::equal(vel, vel + 3, o.vel)) return false;
    return true;
}

// A changed layout or word count is a difference here, yet the writer refuses to code one against
// a base; such a snapshot has to be sent full.
bool SnapshotDiffers(const ObjectSnapshot& snap, const ObjectSnapshot& base) {
    return snap.layout != base.layout || snap.words != base.words || !snap.SameTransform(base);
}

// -------------------------------------------------------------------------------[delta coding]
namespace {

// A word as a small signed change from its baseline when that is shorter, else its raw 32 bits.
template <typename S>
bool SerializeWord(S& s, std::uint32_t& value, std::uint32_t base) {
    // Unsigned subtraction wraps, so base 0 and value 0xFFFFFFFF give -1, and the reader's
    // addition wraps back the same way.
    std::int32_t delta = static_cast<std::int32_t>(value - base);
    // ZigZag folds the sign into the low bit, so this bound admits deltas from -1048576 to
    // 1048575.
    bool small = S::kIsWriting && ZigZag(delta) < (1u << 21);
    HW_SERIALIZE_CHECK(SerializeBool(s, small));
    if (small) {
        HW_SERIALIZE_CHECK(SerializeVarInt(s, delta));
        if constexpr (S::kIsReading) value = base + static_cast<std::uint32_t>(delta);
        return true;
    }
    return SerializeU32(s, value);
}

// A transform component as a change from its baseline, in one of five widths (unary prefix).
constexpr int kDeltaWidths[] = {0, 5, 9, 13, 32};

// The prefix has one 1-bit per class skipped and a closing 0. A delta of 0 costs one bit; -10
// becomes 19 by zigzag, fits 5 bits and costs 2 + 5 = 7; 20 becomes 40, needs the 9-bit class and
// costs 3 + 9 = 12.
template <typename S>
bool SerializeDelta(S& s, std::int32_t& delta) {
    std::uint32_t z = ZigZag(delta);
    int cls = 0;
    if constexpr (S::kIsWriting) {
        while (cls < 4 && (kDeltaWidths[cls] == 0 ? z != 0 : (z >> kDeltaWidths[cls]) != 0)) ++cls;
        for (int i = 0; i < cls; ++i) {
            std::uint32_t one = 1;
            s.Bits(one, 1);
        }
        // The widest class has no closing 0, because the reader stops by itself after four ones.
        if (cls < 4) {
            std::uint32_t zero = 0;
            s.Bits(zero, 1);
        }
    } else {
        while (cls < 4) {
            std::uint32_t bit = 0;
            HW_SERIALIZE_CHECK(s.Bits(bit, 1));
            if (bit == 0) break;
            ++cls;
        }
        // Class 0 reads no payload, so z must not keep the value computed from the caller's old
        // delta.
        z = 0;
    }
    if (kDeltaWidths[cls] > 0) HW_SERIALIZE_CHECK(s.Bits(z, kDeltaWidths[cls]));
    if constexpr (S::kIsReading) delta = UnZigZag(z);
    return true;
}

template <typename S>
bool SerializeComponent(S& s, std::int32_t& value, std::int32_t base) {
    std::int32_t delta = static_cast<std::int32_t>(static_cast<std::int64_t>(value) - base);
    HW_SERIALIZE_CHECK(SerializeDelta(s, delta));
    // The sum is taken in 64 bits so that a malformed delta cannot wrap back into the permitted
    // range.
    const std::int64_t v = static_cast<std::int64_t>(base) + delta;
    if (v < -Quantise::kLimit || v > Quantise::kLimit) return false;
    if constexpr (S::kIsReading) value = static_cast<std::int32_t>(v);
    return true;
}

// Codes the shorter way round the circle. From base 4090 to yaw 5 the delta is 11, not -4085; from
// 5 to 4090 it is 4085, which is at least 2048 and becomes -11.
template <typename S>
bool SerializeYaw(S& s, std::uint32_t& yaw, std::uint32_t base) {
    constexpr std::int32_t n = static_cast<std::int32_t>(Quantise::kYawSteps);
    std::int32_t delta = (static_cast<std::int32_t>(yaw) - static_cast<std::int32_t>(base) + n) % n;
    if (delta >= n / 2) delta -= n;
    HW_SERIALIZE_CHECK(SerializeDelta(s, delta));
    // With base in [0, 4096), this bound also keeps base + delta + n from going negative, so the
    // modulo below yields a valid step.
    if (delta < -n / 2 || delta >= n / 2) return false;
    if constexpr (S::kIsReading)
        yaw = static_cast<std::uint32_t>((static_cast<std::int32_t>(base) + delta + n) % n);
    return true;
}

template <typename S>
bool SerializeLayout(S& s, ObjectSnapshot& snap) {
    std::uint32_t rotation = static_cast<std::uint32_t>(snap.layout.rotation);
    std::uint32_t count = static_cast<std::uint32_t>(snap.words.size());
    HW_SERIALIZE_CHECK(SerializeBool(s, snap.layout.position));
    HW_SERIALIZE_CHECK(SerializeUInt(s, rotation, 2));
    HW_SERIALIZE_CHECK(SerializeBool(s, snap.layout.velocity));
    HW_SERIALIZE_CHECK(SerializeVarUInt(s, count));
    // Checked before the assign, so a malformed count cannot cause a huge allocation.
    if (count > ObjectSnapshot::kMaxWords) return false;
    if constexpr (S::kIsReading) {
        snap.layout.rotation = static_cast<RotationSync>(rotation);
        snap.words.assign(count, 0);
    }
    return true;
}

// Sends the number of changed words, then for each the count of unchanged words skipped and its
// new value. Changes at 2, 3 and 7 give gaps 2, 0 and 3. The base must have as many words as snap.
template <typename S>
bool SerializeWords(S& s, ObjectSnapshot& snap, const std::vector<std::uint32_t>& base) {
    const std::uint32_t n = static_cast<std::uint32_t>(snap.words.size());
    std::uint32_t changed = 0;
    if constexpr (S::kIsWriting)
        for (std::uint32_t i = 0; i < n; ++i) changed += snap.words[i] != base[i] ? 1 : 0;
    bool any = changed > 0;
    HW_SERIALIZE_CHECK(SerializeBool(s, any));
    if (!any) return true;
    HW_SERIALIZE_CHECK(SerializeVarUInt(s, changed));
    if (changed == 0 || changed > n) return false;
    std::uint32_t next = 0;  // first index the next gap counts from
    for (std::uint32_t k = 0; k < changed; ++k) {
        std::uint32_t gap = 0;
        if constexpr (S::kIsWriting) {
            // This scan needs no bound: changed counted the differing words, so one more remains
            // at or after next.
            std::uint32_t i = next;
            while (snap.words[i] == base[i]) ++i;
            gap = i - next;
        }
        HW_SERIALIZE_CHECK(SerializeVarUInt(s, gap));
        // next is at most n, so the subtraction cannot wrap; once next equals n, every gap is
        // refused.
        if (gap >= n - next) return false;
        const std::uint32_t index = next + gap;
        HW_SERIALIZE_CHECK(SerializeWord(s, snap.words[index], base[index]));
        next = index + 1;
    }
    return true;
}

template <typename S>
bool SerializeTransform(S& s, ObjectSnapshot& snap, const ObjectSnapshot& base) {
    const TransformLayout& layout = snap.layout;
    if (!layout.position && layout.rotation == RotationSync::None && !layout.velocity) return true;
    // When nothing changed, the reader keeps what snap already holds, which SerializeSnapshot has
    // set to the baseline's values.
    bool changed = S::kIsWriting && !snap.SameTransform(base);
    HW_SERIALIZE_CHECK(SerializeBool(s, changed));
    if (!changed) return true;
    bool teleported = snap.teleport != base.teleport;
    HW_SERIALIZE_CHECK(SerializeBool(s, teleported));
    if (teleported) HW_SERIALIZE_CHECK(SerializeUInt(s, snap.teleport, 3));
    if (layout.position)
        for (int i = 0; i < 3; ++i) HW_SERIALIZE_CHECK(SerializeComponent(s, snap.pos[i], base.pos[i]));
    if (layout.rotation == RotationSync::Yaw) HW_SERIALIZE_CHECK(SerializeYaw(s, snap.rot, base.rot));
    if (layout.rotation == RotationSync::Full) {
        // Packed rotation bits have no useful numeric difference, so a changed one is sent whole.
        bool rotChanged = snap.rot != base.rot;
        HW_SERIALIZE_CHECK(SerializeBool(s, rotChanged));
        if (rotChanged) HW_SERIALIZE_CHECK(SerializeU32(s, snap.rot));
    }
    if (layout.velocity)
        for (int i = 0; i < 3; ++i) HW_SERIALIZE_CHECK(SerializeComponent(s, snap.vel[i], base.vel[i]));
    return true;
}

// The empty baseline a full snapshot is coded against.
ObjectSnapshot ZeroBaseline(const ObjectSnapshot& like) {
    ObjectSnapshot zero;
    zero.layout = like.layout;
    zero.words.assign(like.words.size(), 0);
    return zero;
}

template <typename S>
bool SerializeSnapshot(S& s, ObjectSnapshot& snap, const ObjectSnapshot* base) {
    if (base == nullptr) {
        if constexpr (S::kIsReading) snap = ObjectSnapshot{};
        HW_SERIALIZE_CHECK(SerializeLayout(s, snap));
        // Must follow SerializeLayout: when reading, the word count is known only then.
        const ObjectSnapshot zero = ZeroBaseline(snap);
        return SerializeWords(s, snap, zero.words) && SerializeTransform(s, snap, zero);
    }
    if constexpr (S::kIsWriting) {
        // Layout and word count are not sent against a base, so the receiver could not learn of a
        // change, and a shorter base would be indexed past its end.
        if (snap.layout != base->layout || snap.words.size() != base->words.size()) return false;
    } else {
        snap = *base;
    }
    return SerializeWords(s, snap, base->words) && SerializeTransform(s, snap, *base);
}

}  // namespace

bool WriteSnapshot(WriteStream& s, const ObjectSnapshot& snap, const ObjectSnapshot* base) {
    // SerializeLayout checks the limit too, but it is skipped when there is a base. The const_cast
    // below is for the shared template, whose own assignments to snap happen only when reading.
    if (snap.words.size() > ObjectSnapshot::kMaxWords) return false;
    return SerializeSnapshot(s, const_cast<ObjectSnapshot&>(snap), base);
}

// On failure snap may be partly filled and should be discarded.
bool ReadSnapshot(ReadStream& s, ObjectSnapshot& snap, const ObjectSnapshot* base) {
    return SerializeSnapshot(s, snap, base);
}

// -----------------------------------------------------------------------------[record streams]
bool EncodeSnapshot(EncodedSnapshot& out, const ObjectSnapshot& snap, const ObjectSnapshot* base) {
    out.bytes.clear();
    WriteStream w(out.bytes);
    if (!WriteSnapshot(w, snap, base)) return false;
    // The exact bit count lets AddEncoded append the body without the unused bits of its last
    // byte.
    out.bits = w.BitsWritten();
    return true;
}

// Rejects bad arguments before writing a bit, so callers need no rewind when it fails. The
// previous key, age and lag are left for Commit to update.
bool RecordWriter::Header(std::uint32_t key, std::uint32_t age, std::uint32_t lag) {
    if (finished_ || age > kMaxBaselineAge || lag > kMaxStateLag || (count_ > 0 && key <= prevKey_))
        return false;
    std::uint32_t more = 1;
    // Keys strictly ascend, so the gap leaves out the certain step of one: keys 5, 6, 9 travel as
    // 5, 0, 2.
    std::uint32_t gap = count_ == 0 ? key : key - prevKey_ - 1;
    bool sameAge = count_ > 0 && age == prevAge_;
    s_.Bits(more, 1);
    SerializeSmallUInt(s_, gap);
    SerializeBool(s_, sameAge);
    if (!sameAge) SerializeUInt(s_, age, kMaxBaselineAge);
    // Unlike age, lag may match on the first record, since both ends start from 0.
    bool sameLag = lag == prevLag_;
    SerializeBool(s_, sameLag);
    if (!sameLag) SerializeUInt(s_, lag, kMaxStateLag);
    return true;
}

// One bit for the end marker and up to seven of padding must still fit.
bool RecordWriter::Commit(const WriteStream::Mark& mark, std::uint32_t key, std::uint32_t age,
                          std::uint32_t lag, bool ok, std::size_t maxBytes) {
    // Rounds bits plus the end marker up to bytes: 79 bits need 10 bytes, 80 need 11.
    if (!ok || (s_.BitsWritten() + 8) / 8 > maxBytes) {
        // The previous key, age and lag still describe the last record kept, so a smaller record
        // can be tried next.
        s_.Rewind(mark);
        return false;
    }
    prevKey_ = key;
    prevAge_ = age;
    prevLag_ = lag;
    ++count_;
    return true;
}

bool RecordWriter::Add(std::uint32_t key, std::uint32_t age, const ObjectSnapshot& snap,
                       const ObjectSnapshot* base, std::size_t maxBytes, std::uint32_t lag) {
    // The reader picks its baseline by age, so age 0 and a null base must go together.
    if ((age == 0) != (base == nullptr)) return false;
    const auto mark = s_.GetMark();
    if (!Header(key, age, lag)) return false;
    return Commit(mark, key, age, lag, WriteSnapshot(s_, snap, base), maxBytes);
}

bool RecordWriter::AddEncoded(std::uint32_t key, std::uint32_t age, const EncodedSnapshot& body,
                              std::size_t maxBytes, std::uint32_t lag) {
    const auto mark = s_.GetMark();
    if (!Header(key, age, lag)) return false;
    s_.AppendBits(body.bytes.data(), body.bits);
    return Commit(mark, key, age, lag, true, maxBytes);
}

// Ends the list; Header refuses records from then on. Commit has already reserved room for the
// marker.
void RecordWriter::Finish() {
    if (finished_) return;
    std::uint32_t end = 0;
    s_.Bits(end, 1);
    s_.Align();
    finished_ = true;
}

// Reads one header. The body follows directly in the stream, so Body must be called before the
// next Next. A failure sticks, and key and age are set only on success.
bool RecordReader::Next(std::uint32_t& key, std::uint32_t& age) {
    if (failed_) return false;
    std::uint32_t more = 0;
    if (!Check(s_.Bits(more, 1))) return false;
    if (more == 0) {
        Check(s_.Align() && s_.AtEnd());  // trailing bytes after the end marker are malformed
        return false;
    }
    std::uint32_t gap = 0;
    bool sameAge = false;
    if (!Check(SerializeSmallUInt(s_, gap) && SerializeBool(s_, sameAge))) return false;
    // The first record has no earlier age to repeat.
    if (sameAge && first_) return Check(false);
    if (!sameAge && !Check(SerializeUInt(s_, prevAge_, kMaxBaselineAge))) return false;
    bool sameLag = false;
    if (!Check(SerializeBool(s_, sameLag))) return false;
    if (!sameLag && !Check(SerializeUInt(s_, prevLag_, kMaxStateLag))) return false;
    // Summed in 64 bits so that a key past 0xFFFFFFFF is caught instead of wrapping to a low one.
    const std::uint64_t k = first_ ? gap : static_cast<std::uint64_t>(prevKey_) + gap + 1;
    if (!Check(k <= 0xFFFFFFFFull)) return false;
    prevKey_ = static_cast<std::uint32_t>(k);
    first_ = false;
    key = prevKey_;
    age = prevAge_;
    return true;
}

}  // namespace hw
