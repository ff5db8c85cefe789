/*
 * Chooses for every object write between a delta, a full record and nothing, and learns from
 * acknowledgements which states can serve as baselines. A packet runs Begin, Write per object,
 * then End, which files the written keys under the sequence number. OnAck uses that list to
 * advance each key's baseline, which the next Write looks up in the key's ring of sent snapshots.
 */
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
    // An unchanged object stores nothing, so its baseline keeps ageing; past kMaxBaselineAge there
    // is no base and even an identical state goes out in full.
    if (base && !SnapshotDiffers(snap, *base)) return Added::Unchanged;
    if (!w.Add(key, age, snap, base, maxBytes)) return Added::Full;
    Sent& sent = h.sent[seq_ % kDeltaRing];
    sent.valid = true;
    sent.seq = seq_;
    sent.snap = snap;  // reuses the slot's storage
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
        // Acknowledgements can arrive out of order: after 12, a late 10 leaves the baseline at 12.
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

}  // namespace hw
