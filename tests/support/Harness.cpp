/*
 * Runs a relay and any number of client worlds in one process on a simulated clock. Nothing
 * advances between calls: Step runs one frame of each world, moves the clock and then updates the
 * relay. StepUntil and StartAndWait are built on Step, so their limits count frames, not real
 * time.
 */
#include "support/Harness.h"

#include <cstdlib>
#include <cstring>

namespace hw::test {

Harness::Harness(std::shared_ptr<const NetSchema> schema, HarnessOptions options)
    : schema_(std::move(schema)), options_(options), relay_(schema_, options.relay, options.seed) {
    const char* echo = std::getenv("HOOPWIRE_TEST_LOG");
    relay_.Server().GetLog().SetEchoLevel(echo && std::strcmp(echo, "1") == 0 ? LogLevel::Debug
                                                                              : LogLevel::Off);
    logs_.Watch(relay_.Server().GetLog(), "the relay");
    relay_.Update(0);
}

Harness::~Harness() {
    // Has to precede the resets below, since the watch holds pointers to the worlds' logs.
    logs_.Check();
    // Worlds go first: their runners still talk to the relay while they shut down.
    for (auto& c : clients_) c->world.reset();
}

Harness::Client& Harness::AddClient(std::string name, std::function<void(World&)> scene, LinkSettings link) {
    auto c = std::make_unique<Client>();
    c->name = name;
    c->link = link;
    WorldConfig wc;
    wc.name = name;
    // Gives each client its own repeatable seed: with seed 1 the clients get 1000, 1001 and so on.
    wc.seed = options_.seed * 1000 + clients_.size();
    // HOOPWIRE_TEST_LOG=1 echoes every world's log while debugging a test.
    const char* echo = std::getenv("HOOPWIRE_TEST_LOG");
    wc.echoLevel = echo && std::strcmp(echo, "1") == 0 ? LogLevel::Debug : LogLevel::Off;
    c->world = std::make_unique<World>(wc);
    logs_.Watch(c->world->log(), name);
    c->runner = &c->world->AddSystem(std::make_unique<NetworkRunner>(*c->world, schema_, options_.runner));
    Client* raw = c.get();
    // The Client lives on the heap, so raw stays valid when clients_ grows. The link is read when
    // a transport is created, so a later connection uses the settings of that moment.
    c->runner->SetTransport([this, raw] { return relay_.CreateTransport(raw->link, "", &raw->linkId); });
    if (scene) {
        c->world->SetSceneBuilder(std::move(scene));
        c->world->LoadScene();
    }
    clients_.push_back(std::move(c));
    return *raw;
}

Task<StartGameResult> Harness::Start(Client& c, StartGameArgs args) {
    return c.runner->StartGame(std::move(args));
}

bool Harness::StartAndWait(Client& c, StartGameArgs args, int maxFrames) {
    auto task = Start(c, std::move(args));
    StepUntil([&] { return task.done(); }, maxFrames);
    return task.done() && task.value().ok;
}

void Harness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        for (auto& c : clients_)
            if (c->world) c->world->Frame(options_.frameDt);
        now_ += options_.frameDt;
        relay_.Update(now_);
    }
}

bool Harness::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    // Checks once more, because the last step may have fulfilled the condition.
    return done();
}

void Harness::SetLink(Client& c, LinkSettings link) {
    c.link = link;
    // Without a connection the settings are only stored, for the next transport to pick up.
    if (c.linkId) relay_.SetLink(c.linkId, link);
}

}  // namespace hw::test
