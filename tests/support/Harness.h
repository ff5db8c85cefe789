#pragma once
// Several client worlds and an in-process relay on one clock, stepped frame by frame with chosen
// link conditions. Every world runs its whole frame (network phase included); then the relay
// delivers what is due and sends its answers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/net/NetworkRunner.h"
#include "relay/InProcessHost.h"
#include "support/LogWatch.h"

namespace hw::test {

struct HarnessOptions {
    std::uint64_t seed = 1;
    float frameDt = 1.0f / 60.0f;
    SessionServerConfig relay;
    NetworkRunnerConfig runner;
};

class Harness {
public:
    struct Client {
        std::string name;
        std::unique_ptr<World> world;
        NetworkRunner* runner = nullptr;
        LinkSettings link;
        ClientId linkId = 0;  // the relay's id of the client's current connection
    };

    Harness(std::shared_ptr<const NetSchema> schema, HarnessOptions options = {});
    ~Harness();

    // A world with a runner that reaches this relay over `link`; `scene` builds its scene and
    // registers its templates (it runs at once).
    Client& AddClient(std::string name, std::function<void(World&)> scene, LinkSettings link = {});
    // Starts a client's session; the task completes on a later frame.
    Task<StartGameResult> Start(Client& c, StartGameArgs args);
    // Starts and steps until it finished; true when it succeeded.
    bool StartAndWait(Client& c, StartGameArgs args, int maxFrames = 600);

    void Step(int frames = 1);
    // Steps until `done` holds; false if it did not within maxFrames.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600);
    double Now() const { return now_; }

    void SetLink(Client& c, LinkSettings link);
    // An error line of a client or the relay that this test provokes on purpose; any other error
    // line fails the test when the harness goes.
    void ExpectLoggedError(std::string substring) { logs_.Expect(std::move(substring)); }
    InProcessHost& Relay() { return relay_; }
    std::vector<std::unique_ptr<Client>>& Clients() { return clients_; }

private:
    std::shared_ptr<const NetSchema> schema_;
    HarnessOptions options_;
    InProcessHost relay_;
    LogWatch logs_;
    std::vector<std::unique_ptr<Client>> clients_;
    double now_ = 0;
};

}  // namespace hw::test
