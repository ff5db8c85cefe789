#pragma once
// Both ends of one direction of delta-coded object state. The sender codes every snapshot against
// the newest one the receiver acknowledged (or in full when there is none it still remembers),
// and skips objects whose state the receiver already has; the receiver keeps what it got per key,
// so later deltas find their baseline. Packets carry 16-bit sequence numbers on the wire.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/net/ObjectSnapshot.h"

namespace hw {

inline constexpr std::size_t kDeltaRing = kMaxBaselineAge + 1;

class DeltaSender {
public:
    enum class Added { Written, Unchanged, Full };

    // Starts packet `seq` (ascending); records written until End belong to it.
    void Begin(std::uint32_t seq);
    Added Write(RecordWriter& w, std::uint32_t key, const ObjectSnapshot& snap, std::size_t maxBytes);
    // True when the packet carries records (and so expects an acknowledgement).
    bool End();
    // The receiver acknowledged packet `wire` (low 16 bits of a sequence number).
    void OnAck(std::uint16_t wire);
    // The receiver forgets a key (despawn); the next write of it is full.
    void Forget(std::uint32_t key) { held_.erase(key); }
    void Reset();

private:
    struct Sent {
        bool valid = false;
        std::uint32_t seq = 0;
        ObjectSnapshot snap;
    };
    struct Held {
        std::array<Sent, kDeltaRing> sent;
        bool hasAck = false;
        std::uint32_t ackedSeq = 0;
    };
    struct Packet {
        bool valid = false;
        std::uint32_t seq = 0;
        std::vector<std::uint32_t> keys;
    };
    std::unordered_map<std::uint32_t, Held> held_;
    std::array<Packet, kDeltaRing> packets_;
    std::vector<std::uint32_t> current_;
    std::uint32_t seq_ = 0;
    std::uint32_t lastWithRecords_ = 0;
    bool anyWithRecords_ = false;
};

class DeltaReceiver {
public:
    enum class Result { Ok, Malformed, MissingBaseline };
    explicit DeltaReceiver(std::size_t maxKeys = 4096) : maxKeys_(maxKeys) {}
    // Decodes every record of packet `seq`, handing each to `onRecord` (bool(key, snapshot), or
    // bool(key, snapshot, lag) for the ticks the state is older than the packet).
    // Stops at the first record whose baseline is unknown (MissingBaseline: do not acknowledge
    // the packet) or that is malformed.
    template <class F>
    Result Read(std::span<const std::uint8_t> records, std::uint32_t seq, F&& onRecord);
    void Forget(std::uint32_t key) { rings_.erase(key); }
    void Reset() { rings_.clear(); }

private:
    struct Slot {
        bool valid = false;
        std::uint32_t seq = 0;
        ObjectSnapshot snap;
    };
    using Ring = std::array<Slot, kDeltaRing>;
    std::unordered_map<std::uint32_t, Ring> rings_;
    std::size_t maxKeys_;
};

template <class F>
DeltaReceiver::Result DeltaReceiver::Read(std::span<const std::uint8_t> records, std::uint32_t seq,
                                          F&& onRecord) {
    if (records.empty()) return Result::Ok;  // an acknowledgement without state
    RecordReader r(records);
    std::uint32_t key = 0, age = 0;
    while (r.Next(key, age)) {
        const ObjectSnapshot* base = nullptr;
        auto ring = rings_.find(key);
        if (age > 0) {
            if (ring == rings_.end() || age > seq) return Result::MissingBaseline;
            const Slot& s = ring->second[(seq - age) % kDeltaRing];
            if (!s.valid || s.seq != seq - age) return Result::MissingBaseline;
            base = &s.snap;
        }
        // Decode into the slot this packet takes (never the baseline's: 1 <= age < ring size),
        // reusing its storage; a new key decodes into a scratch copy first.
        Slot* slot = ring == rings_.end() ? nullptr : &ring->second[seq % kDeltaRing];
        ObjectSnapshot scratch;
        ObjectSnapshot& snap = slot ? slot->snap : scratch;
        if (slot) slot->valid = false;
        if (!r.Body(snap, base)) break;
        bool keep = false;
        if constexpr (std::is_invocable_v<F&, std::uint32_t, const ObjectSnapshot&, std::uint32_t>)
            keep = onRecord(key, static_cast<const ObjectSnapshot&>(snap), r.Lag());
        else
            keep = onRecord(key, static_cast<const ObjectSnapshot&>(snap));
        if (!keep) continue;
        if (!slot) {
            if (rings_.size() >= maxKeys_) continue;
            slot = &rings_.try_emplace(key).first->second[seq % kDeltaRing];
            slot->snap = std::move(scratch);
        } else if (rings_.find(key) == rings_.end()) {
            continue;  // the callback reset the receiver
        }
        slot->valid = true;
        slot->seq = seq;
    }
    return r.Failed() ? Result::Malformed : Result::Ok;
}

}  // namespace hw
