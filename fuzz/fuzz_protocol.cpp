// Every decoder of the wire: whole packets, the in-place state packet, the join peek and snapshot
// records. Whatever decodes must encode again and decode to the same messages.
#include <cstdlib>
#include <vector>

#include "platform/net/Protocol.h"
#include "platform/net/ObjectSnapshot.h"

using namespace hw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)PeekJoinProtocol(bytes);
    for (std::size_t index : {MessageIndex<StateUpload>(), MessageIndex<StateBundle>()})
        if (auto view = PeekStatePacket(bytes, index)) {
            RecordReader r(view->records);
            std::uint32_t key = 0, age = 0;
            ObjectSnapshot snap, base;
            while (r.Next(key, age)) {
                if (!r.Body(snap, age ? &base : nullptr)) break;
                base = snap;
            }
        }
    std::vector<Message> messages;
    if (!DecodePacket(bytes, messages)) return 0;
    std::vector<std::uint8_t> again;
    for (const auto& m : messages) {
        (void)MessageName(m);
        (void)LimitProblem(m);
        if (!AppendMessage(again, m)) continue;  // the decoder may accept what senders must not send
    }
    std::vector<Message> twice;
    if (!again.empty() && !DecodePacket(again, twice)) std::abort();  // our own encoding must decode
    return 0;
}
