// The relay's message handling: two honest players share a session with a third client that sends
// whatever the input holds, on either channel, with time passing between packets. Everything the
// relay sends must decode.
#include <cstdlib>
#include <vector>

#include "FuzzInput.h"
#include "netdecl/GameDecl.h"
#include "platform/net/Protocol.h"
#include "relay/SessionServer.h"

using namespace hw;

namespace {
void Drain(SessionServer& server, double now) {
    std::vector<Message> messages;
    for (auto& p : server.TakeOutbox()) {
        messages.clear();
        if (!DecodePacket(p.bytes, messages)) std::abort();  // the relay must never send garbage
    }
    for (ClientId id : server.TakeDisconnects()) server.OnDisconnect(id, now);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto schema = GameSchema();
    SessionServer server(schema);
    server.GetLog().SetEchoLevel(LogLevel::Off);
    double now = 0;
    JoinRequest join;
    join.sessionName = "4711";
    for (ClientId id : {1u, 2u, 3u}) {
        server.OnConnect(id, "10.0.0." + std::to_string(id), now);
        server.OnReceive(id, Channel::Reliable, EncodeMessage(join), now);
    }
    Drain(server, now);
    fuzz::FuzzInput in(data, size);
    while (!in.Empty()) {
        const std::uint8_t control = in.Byte();
        const Channel ch = (control & 1) ? Channel::Unreliable : Channel::Reliable;
        // The low bits pick the sender (mostly the hostile client), the rest how much time passes.
        const ClientId from = (control & 6) == 6 ? 1u : 3u;
        server.OnReceive(from, ch, in.Chunk(), now);
        now += (control >> 3) * 0.01;
        server.Update(now);
        Drain(server, now);
    }
    server.OnDisconnect(3, now);
    server.Update(now + 20);
    Drain(server, now + 20);
    return 0;
}
