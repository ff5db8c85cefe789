// Writes the starting corpus of the wire targets (fuzz/corpus/<target>/): every message type
// encoded once, and short exchanges in the framing the relay and client targets read.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "netdecl/GameDecl.h"
#include "platform/net/Protocol.h"

using namespace hw;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opening with "wb" truncates, so running the program again replaces a seed of the same name
// instead of adding to it.
void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    if (std::FILE* f = std::fopen((dir / name).string().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// One framed packet: control byte, 16-bit length, bytes.
void Frame(Bytes& out, std::uint8_t control, const Bytes& packet) {
    // This must match how FuzzInput reads it back: Byte for the control, then Chunk with the low
    // length byte first. A 300-byte packet gets the length bytes 44 and 1; the length has to fit
    // in 16 bits.
    out.push_back(control);
    out.push_back(static_cast<std::uint8_t>(packet.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(packet.size() >> 8));
    out.insert(out.end(), packet.begin(), packet.end());
}

// Expands to one default-built message for each alternative of the variant, in index order, so a
// type added to Message gets its seed without a change here. Each alternative must be
// default-constructible.
template <std::size_t... I>
std::vector<Message> EveryType(std::index_sequence<I...>) {
    return {Message(std::in_place_index<I>)...};
}

ObjectSnapshot Words(std::size_t n) {
    ObjectSnapshot s;
    s.words.assign(n, 0);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? argv[1] : "fuzz/corpus";
    const auto all = EveryType(std::make_index_sequence<std::variant_size_v<Message>>());
    Bytes packet;
    for (const auto& m : all) {
        // The message name becomes the file name, so two types sharing a name would leave just one
        // seed.
        Write(root / "protocol", std::string(MessageName(m)), EncodeMessage(m));
        AppendMessage(packet, m);
    }
    Write(root / "protocol", "all-in-one", packet);

    const PlayerRef me{3}, master{1};
    const NetworkId character = NetworkId::Spawned(me, 1);
    Bytes relay;
    // The spawn comes first because later packets name the same character. Control 0 means the
    // reliable channel, sent by client 3, with no time passing.
    Frame(relay, 0, EncodeMessage(SpawnRequest{character, 0, me, Words(8)}));
    // In the relay target the control's upper bits are hundredths of a second: 8 >> 3 is 1, so
    // 0.01 s pass after this packet, and 40 below gives 0.05 s.
    Frame(relay, 8, EncodeMessage(PlayerObjectRequest{character}));
    Frame(relay, 0, EncodeMessage(RpcMessage{kGameManagerId, 0, 1, me, {1, 0, 0, 0}}));
    Frame(relay, 0, EncodeMessage(AuthorityRequest{kBallId, 1}));
    Frame(relay, 1, EncodeMessage(StateUpload{1, false, 0, {}}));
    Frame(relay, 40, EncodeMessage(Pong{0}));
    // Control 6 sets both sender bits, so the relay target delivers this packet as client 1
    // instead of client 3.
    Frame(relay, 6, EncodeMessage(RpcMessage{kGameManagerId, 0, 4, master, {1, 0, 0, 0, 2, 0, 0, 0}}));
    Frame(relay, 0, EncodeMessage(DespawnRequest{character}));
    Frame(relay, 0, EncodeMessage(LeaveRequest{}));
    Write(root / "relay", "spawn-rpc-authority-leave", relay);

    Bytes client;
    ObjectSpawned spawned;
    spawned.id = NetworkId::Spawned(master, 1);
    spawned.slot = 5;
    spawned.stateAuthority = spawned.inputAuthority = master;
    spawned.epoch = 1;
    Frame(client, 0, EncodeMessage(spawned));
    Frame(client, 0, EncodeMessage(PlayerJoined{PlayerRef{4}}));
    Frame(client, 1, EncodeMessage(StateBundle{1, true, 0, {}}));
    Frame(client, 0, EncodeMessage(RpcMessage{kGameManagerId, 0, 3, master, {0, 0, 0x80, 0x40}}));
    Frame(client, 0, EncodeMessage(RpcMessage{kGameManagerId, 0, 4, master, {1, 0, 0, 0, 2, 0, 0, 0}}));
    Frame(client, 0, EncodeMessage(AuthorityChanged{kBallId, me, 2}));
    // The client target runs (control >> 5) + 1 frames after a packet: 64 gives three here, the
    // other controls one.
    Frame(client, 64, EncodeMessage(MasterChanged{me}));
    Frame(client, 0, EncodeMessage(Ping{7}));
    Frame(client, 0, EncodeMessage(PlayerLeft{master}));
    // Kept last, since the client target stops reading input once its runner is no longer running.
    Frame(client, 0, EncodeMessage(Kicked{ShutdownReason::Tampered}));
    Write(root / "client", "spawn-state-rpcs-master-kick", client);
    return 0;
}
