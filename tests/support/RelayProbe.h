#pragma once
// Drives the relay's session logic directly with hand-made messages, as raw clients would, and
// collects what it sends to each of them. For tests of the relay's rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/Protocol.h"
#include "relay/SessionServer.h"
#include "support/LogWatch.h"

namespace hw::test {

class RelayProbe {
public:
    struct Peer {
        std::vector<Message> inbox;
        bool disconnected = false;
    };

    explicit RelayProbe(std::shared_ptr<const NetSchema> schema, SessionServerConfig cfg = {})
        : server(std::move(schema), cfg) {
        server.GetLog().SetEchoLevel(LogLevel::Off);
        logs_.Watch(server.GetLog(), "the relay");
    }
    ~RelayProbe() { logs_.Check(); }
    // An error line of the relay this test provokes on purpose; any other fails the test.
    void ExpectLoggedError(std::string substring) { logs_.Expect(std::move(substring)); }

    ClientId Connect(std::string address = "") {
        const ClientId id = nextId_++;
        if (address.empty()) address = "10.0.0." + std::to_string(id);
        if (!server.OnConnect(id, address, now)) return 0;
        peers[id];
        return id;
    }

    // Connects and joins; returns the client id (0 on failure).
    ClientId Join(std::string session, JoinRequest req = {}, std::string address = "") {
        const ClientId id = Connect(std::move(address));
        if (id == 0) return 0;
        req.sessionName = std::move(session);
        Send(id, req);
        auto results = Take<JoinResult>(id);
        if (results.empty() || results.back().result != ShutdownReason::Ok) return 0;
        player[id] = results.back().player;
        return id;
    }

    void Send(ClientId id, const Message& m, Channel ch = Channel::Reliable) {
        SendBytes(id, EncodeMessage(m), ch);
    }
    void SendBytes(ClientId id, std::span<const std::uint8_t> bytes, Channel ch = Channel::Reliable) {
        server.OnReceive(id, ch, bytes, now);
        Pump();
    }
    void Disconnect(ClientId id) {
        server.OnDisconnect(id, now);
        peers[id].disconnected = true;
        Pump();
    }
    void Advance(double dt) {
        now += dt;
        server.Update(now);
        Pump();
    }

    void Pump() {
        for (auto& p : server.TakeOutbox()) {
            std::vector<Message> messages;
            ASSERT_TRUE(DecodePacket(p.bytes, messages)) << "the relay sent a malformed packet";
            auto& inbox = peers[p.client].inbox;
            inbox.insert(inbox.end(), messages.begin(), messages.end());
        }
        for (ClientId id : server.TakeDisconnects()) {
            peers[id].disconnected = true;
            server.OnDisconnect(id, now);
        }
    }

    // Removes and returns the messages of type M this client received.
    template <typename M>
    std::vector<M> Take(ClientId id) {
        std::vector<M> out;
        auto& inbox = peers[id].inbox;
        for (auto it = inbox.begin(); it != inbox.end();) {
            if (auto* m = std::get_if<M>(&*it)) {
                out.push_back(*m);
                it = inbox.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    void ClearInboxes() {
        for (auto& [id, p] : peers) p.inbox.clear();
    }

    // A full-state upload of one object from `id`, as the object's authority would send it.
    void Upload(ClientId id, NetworkId object, const ObjectSnapshot& snap) {
        std::vector<std::uint8_t> records;
        {
            RecordWriter w(records);
            EXPECT_TRUE(w.Add(object.raw, 0, snap, nullptr, kMaxStateBytes));
            w.Finish();
        }
        Send(id, StateUpload{uploadSeq_++, false, 0, records}, Channel::Unreliable);
    }

    // The same numbered by the sender's tick, as the game's runner numbers its uploads.
    void UploadAt(ClientId id, NetworkId object, const ObjectSnapshot& snap, std::uint32_t tick) {
        std::vector<std::uint8_t> records;
        {
            RecordWriter w(records);
            EXPECT_TRUE(w.Add(object.raw, 0, snap, nullptr, kMaxStateBytes));
            w.Finish();
        }
        Send(id, StateUpload{static_cast<std::uint16_t>(tick), false, 0, records}, Channel::Unreliable);
    }

    SessionServer::ObjectView Object(const std::string& session, NetworkId id, std::string region = "eu",
                                     std::string version = "") {
        auto s = server.FindSession(region, version, session);
        EXPECT_TRUE(s.has_value());
        if (s)
            for (auto& o : s->objects)
                if (o.id == id) return o;
        ADD_FAILURE() << "no object " << id.raw;
        return {};
    }

    SessionServer server;
    double now = 0;
    std::map<ClientId, Peer> peers;
    std::map<ClientId, PlayerRef> player;

private:
    LogWatch logs_;
    ClientId nextId_ = 1;
    std::uint16_t uploadSeq_ = 1;
};

inline ObjectSnapshot MoverState(glm::vec3 pos, std::size_t words = 2) {
    ObjectSnapshot s;
    s.layout = {true, RotationSync::Yaw, false};
    s.words.assign(words, 0);
    s.SetPosition(pos);
    return s;
}

}  // namespace hw::test
