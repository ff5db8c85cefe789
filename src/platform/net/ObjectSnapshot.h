#pragma once
// The replicated state of one network object: its networked words and its quantised transform,
// and the delta coder that writes a snapshot against a baseline the receiver already holds.
//
// Sections: [layout and quantisation] [snapshot] [delta coding] [record streams]
#include <cstdint>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/net/BitStream.h"

namespace hw {

// -------------------------------------------------------------------[layout and quantisation]
enum class RotationSync : std::uint8_t { None = 0, Yaw = 1, Full = 2 };

// Which transform parts an object replicates; fixed for the object's life.
struct TransformLayout {
    bool position = false;
    RotationSync rotation = RotationSync::None;
    bool velocity = false;
    friend bool operator==(const TransformLayout&, const TransformLayout&) = default;
};

struct Quantise {
    static constexpr float kPositionScale = 256.0f;   // units per metre: 3.9 mm steps
    static constexpr float kVelocityScale = 64.0f;    // units per m/s
    static constexpr std::uint32_t kYawSteps = 4096;  // 0.088 degree steps
    static constexpr std::int32_t kLimit = 1 << 30;   // clamp, so deltas never overflow

    static std::int32_t Position(float metres);
    static float Position(std::int32_t units) { return static_cast<float>(units) / kPositionScale; }
    static std::int32_t Velocity(float metresPerSecond);
    static float Velocity(std::int32_t units) { return static_cast<float>(units) / kVelocityScale; }
    // Yaw in degrees, any range, to [0, kYawSteps).
    static std::uint32_t Yaw(float degrees);
    static float Yaw(std::uint32_t steps) { return static_cast<float>(steps) * 360.0f / kYawSteps; }
    // Smallest-three packing: 2 bits for the dropped component, 10 bits for each other one.
    static std::uint32_t Rotation(const glm::quat& q);
    static glm::quat Rotation(std::uint32_t packed);
};

// -----------------------------------------------------------------------------------[snapshot]
struct ObjectSnapshot {
    static constexpr std::uint32_t kMaxWords = 1024;

    std::vector<std::uint32_t> words;
    TransformLayout layout;
    std::int32_t pos[3] = {0, 0, 0};
    std::uint32_t rot = 0;  // yaw steps or packed rotation, by layout
    std::int32_t vel[3] = {0, 0, 0};
    std::uint8_t teleport = 0;  // bumped (mod 4) on every teleport, so a lost packet cannot hide one

    void SetPosition(const glm::vec3& p);
    glm::vec3 Position() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 Velocity() const;
    void SetYaw(float degrees) { rot = Quantise::Yaw(degrees); }
    float Yaw() const { return Quantise::Yaw(rot); }
    void SetRotation(const glm::quat& q) { rot = Quantise::Rotation(q); }
    glm::quat Rotation() const;  // for Yaw layouts, the rotation about y
    bool SameTransform(const ObjectSnapshot& o) const;
    friend bool operator==(const ObjectSnapshot&, const ObjectSnapshot&) = default;
};

// -------------------------------------------------------------------------------[delta coding]
// Writes `snap` as changes against `base` (nullptr: a full snapshot that carries its layout).
// Reading fills `snap` from `base` and the changes; it fails on malformed or out-of-range data.
bool WriteSnapshot(WriteStream& s, const ObjectSnapshot& snap, const ObjectSnapshot* base);
bool ReadSnapshot(ReadStream& s, ObjectSnapshot& snap, const ObjectSnapshot* base);

// A snapshot coded once, to be copied into several record streams (one per recipient).
struct EncodedSnapshot {
    std::vector<std::uint8_t> bytes;
    std::size_t bits = 0;
};
bool EncodeSnapshot(EncodedSnapshot& out, const ObjectSnapshot& snap, const ObjectSnapshot* base);

// True when `snap` differs from `base` in anything the coder would send.
bool SnapshotDiffers(const ObjectSnapshot& snap, const ObjectSnapshot& base);

// -----------------------------------------------------------------------------[record streams]
// A list of snapshots keyed by object (id or relay slot), each against a baseline `age` packets
// old (0: full). Keys ascend, so they travel as small gaps. A record may also say how many ticks
// before its packet the state was made (`lag`: the relay tells proxies when the sender made it);
// uploads leave it 0, which costs a bit a record.
constexpr std::uint32_t kMaxBaselineAge = 31;
constexpr std::uint32_t kMaxStateLag = 63;

class RecordWriter {
public:
    explicit RecordWriter(std::vector<std::uint8_t>& out) : s_(out) {}
    // Appends one record unless the stream would pass maxBytes; false leaves the stream unchanged.
    bool Add(std::uint32_t key, std::uint32_t age, const ObjectSnapshot& snap, const ObjectSnapshot* base,
             std::size_t maxBytes, std::uint32_t lag = 0);
    // The same with a body coded beforehand (against a baseline exactly when age > 0).
    bool AddEncoded(std::uint32_t key, std::uint32_t age, const EncodedSnapshot& body, std::size_t maxBytes,
                    std::uint32_t lag = 0);
    std::size_t Count() const { return count_; }
    void Finish();

private:
    bool Header(std::uint32_t key, std::uint32_t age, std::uint32_t lag);
    bool Commit(const WriteStream::Mark& mark, std::uint32_t key, std::uint32_t age, std::uint32_t lag, bool ok,
                std::size_t maxBytes);
    WriteStream s_;
    std::uint32_t prevKey_ = 0;
    std::uint32_t prevAge_ = 0;
    std::uint32_t prevLag_ = 0;
    std::size_t count_ = 0;
    bool finished_ = false;
};

class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> data) : s_(data) {}
    // Reads the next record's key and baseline age; false at the end or on malformed data
    // (Failed() tells which).
    bool Next(std::uint32_t& key, std::uint32_t& age);
    // The lag of the record Next just read.
    std::uint32_t Lag() const { return prevLag_; }
    bool Body(ObjectSnapshot& snap, const ObjectSnapshot* base) {
        return Check(ReadSnapshot(s_, snap, base));
    }
    bool Failed() const { return failed_; }

private:
    bool Check(bool ok) {
        if (!ok) failed_ = true;
        return ok;
    }
    ReadStream s_;
    std::uint32_t prevKey_ = 0;
    std::uint32_t prevAge_ = 0;
    std::uint32_t prevLag_ = 0;
    bool first_ = true;
    bool failed_ = false;
};

}  // namespace hw
