#include "platform/net/DeltaChannel.h"

#include "platform/net/Protocol.h"

namespace hw {

// -----------------------------------------------------------------------------------[sender]
void DeltaSender::Begin(std::uint32_t seq) {
    seq_ = seq;
    current_.clear();
}

DeltaSender::Added DeltaSender::Write(RecordWriter& w, std::uint32_t key, const ObjectSnapshot& snap,
                                      std::size_t maxBytes) {
    Held& h = held_[key];
    const ObjectSnapshot* base = nullptr;
    std::uint32_t age = 0;
    if (h.hasAck && seq_ > h.ackedSeq && seq_ - h.ackedSeq <= kMaxBaselineAge) {
        const Sent& s = h.sent[h.ackedSeq % kDeltaRing];
        if (s.valid && s.seq == h.ackedSeq && s.snap.layout == snap.layout &&
            s.snap.words.size() == snap.words.size()) {
            base = &s.snap;
            age = seq_ - h.ackedSeq;
        }
    }
    if (base && !SnapshotDiffers(snap, *base)) return Added::Unchanged;
    if (!w.Add(key, age, snap, base, maxBytes)) return Added::Full;
    h.sent[seq_ % kDeltaRing] = Sent{true, seq_, snap};
    current_.push_back(key);
    return Added::Written;
}

bool DeltaSender::End() {
    if (current_.empty()) return false;
    packets_[seq_ % kDeltaRing] = Packet{true, seq_, current_};
    lastWithRecords_ = seq_;
    anyWithRecords_ = true;
    return true;
}

void DeltaSender::OnAck(std::uint16_t wire) {
    if (!anyWithRecords_) return;
    const std::uint32_t ack = SeqExpand(wire, lastWithRecords_);
    if (ack > lastWithRecords_) return;
    const Packet& p = packets_[ack % kDeltaRing];
    if (!p.valid || p.seq != ack) return;
    for (auto key : p.keys) {
        auto it = held_.find(key);
        if (it == held_.end()) continue;
        if (!it->second.hasAck || ack > it->second.ackedSeq) {
            it->second.hasAck = true;
            it->second.ackedSeq = ack;
        }
    }
}

void DeltaSender::Reset() {
    held_.clear();
    packets_ = {};
    current_.clear();
    anyWithRecords_ = false;
}

// ---------------------------------------------------------------------------------[receiver]
DeltaReceiver::Result DeltaReceiver::Read(std::span<const std::uint8_t> records, std::uint32_t seq,
                                          const OnRecord& onRecord) {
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
        ObjectSnapshot snap;
        if (!r.Body(snap, base)) break;
        if (!onRecord(key, snap)) continue;
        ring = rings_.find(key);  // the callback may have reset the receiver
        if (ring == rings_.end()) {
            if (rings_.size() >= maxKeys_) continue;
            ring = rings_.emplace(key, Ring{}).first;
        }
        ring->second[seq % kDeltaRing] = Slot{true, seq, std::move(snap)};
    }
    return r.Failed() ? Result::Malformed : Result::Ok;
}

}  // namespace hw
