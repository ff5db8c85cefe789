/*
 * Bodies of the test behaviours and the scene that holds them. Each RPC body passes its arguments
 * to Rpc<>() and returns at once when that says false, so the calls list records just the runs
 * that went past this gate. Hooks count themselves and some copy networked values at that moment,
 * for tests to compare later. BuildTestScene() must have filled a world before MatchOf(), BallOf()
 * or CharacterOf() can find anything in it.
 */
#include "support/TestBehaviours.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/engine/GameObject.h"

namespace hw::test {

namespace {
// Takes the source and the local flag from the info the body received, so a record tells the
// caller's own run from one that came from elsewhere. Records carry the name without its RPC
// prefix, and tests must look for "KickOff", not "RPC_KickOff".
RpcCall Call(std::string name, const RpcInfo& info, std::string args = {}) {
    return RpcCall{std::move(name), info.Source, info.IsInvokeLocal, std::move(args)};
}
}  // namespace

// ------------------------------------------------------------------------------------ match

void TestMatch::RPC_SelectTeam(bool wantsBlue, RpcInfo info) {
    // The template argument has to name this very method, and the values follow info in the order
    // of the parameters. A new RPC needs the same gate before any effect of its own.
    if (!Rpc<&TestMatch::RPC_SelectTeam>(info, wantsBlue)) return;
    calls.push_back(Call("SelectTeam", info, wantsBlue ? "blue" : "red"));
}
void TestMatch::RPC_KickOff(float delay, RpcInfo info) {
    if (!Rpc<&TestMatch::RPC_KickOff>(info, delay)) return;
    calls.push_back(Call("KickOff", info, fmt::format("{}", delay)));
    // Thrown after the record is made, so a test can see both that the body ran and that it
    // failed. The name compared here is the full one, prefix included.
    ThrowIf("RPC_KickOff");
}
void TestMatch::RPC_GoalScored(bool blueScored, int score, RpcInfo info) {
    if (!Rpc<&TestMatch::RPC_GoalScored>(info, blueScored, score)) return;
    // The bool prints as a word: a blue goal making the score 3 is recorded as "true 3".
    calls.push_back(Call("GoalScored", info, fmt::format("{} {}", blueScored, score)));
}
void TestMatch::RPC_ToProxies(RpcInfo info) {
    if (!Rpc<&TestMatch::RPC_ToProxies>(info)) return;
    calls.push_back(Call("ToProxies", info));
}
void TestMatch::RPC_ToInput(RpcInfo info) {
    if (!Rpc<&TestMatch::RPC_ToInput>(info)) return;
    calls.push_back(Call("ToInput", info));
}
void TestMatch::RPC_Quiet(RpcInfo info) {
    if (!Rpc<&TestMatch::RPC_Quiet>(info)) return;
    calls.push_back(Call("Quiet", info));
}
void TestMatch::RPC_Unreliable(int n, RpcInfo info) {
    if (!Rpc<&TestMatch::RPC_Unreliable>(info, n)) return;
    calls.push_back(Call("Unreliable", info, std::to_string(n)));
}

void TestMatch::Spawned() {
    ++spawned;
    // Copies of the state as it stands when the hook runs; later changes to the networked values
    // don't touch them. A scoreAtSpawn still at -1 means the hook has not run.
    scoreAtSpawn = ScoreBlue;
    bannerAtSpawn = Banner.Get();
    ThrowIf("Spawned");
}
void TestMatch::Despawned(NetworkRunner&, bool) {
    ++despawned;
    ThrowIf("Despawned");
}
void TestMatch::FixedUpdateNetwork() {
    ++ticks;
    ThrowIf("FixedUpdateNetwork");
}
void TestMatch::StateAuthorityChanged() {
    ++authorityChanges;
    ThrowIf("StateAuthorityChanged");
}
void TestMatch::ThrowIf(std::string_view hook) const {
    // The name must match exactly, and throwIn is not reset, so the chosen hook throws on every
    // run until the test changes it.
    if (throwIn == hook) throw std::runtime_error("boom in " + std::string(hook));
}

// ------------------------------------------------------------------------------------- ball
void TestBall::Rpc_Nudge(int n, RpcInfo info) {
    if (!Rpc<&TestBall::Rpc_Nudge>(info, n)) return;
    calls.push_back(Call("Nudge", info, std::to_string(n)));
}

void TestBall::Rpc_ChangePossessor(NetworkObject* holder, RpcInfo info) {
    if (!Rpc<&TestBall::Rpc_ChangePossessor>(info, holder)) return;
    // The RPC targets all clients, but only the state authority writes the networked value; the
    // others just record the call. A null holder means the ball is let go, stored as None() and
    // recorded as "none".
    if (HasStateAuthority()) Possessor = holder ? holder->Id() : NetworkId::None();
    calls.push_back(Call("ChangePossessor", info, holder ? std::to_string(holder->Id().raw) : "none"));
}

// -------------------------------------------------------------------------------- character

void TestCharacter::RPC_Comm(const std::string& text, RpcInfo info) {
    if (!Rpc<&TestCharacter::RPC_Comm>(info, text)) return;
    calls.push_back(Call("Comm", info, text));
}
void TestCharacter::RPC_SetTeam(int team, RpcInfo info) {
    if (!Rpc<&TestCharacter::RPC_SetTeam>(info, team)) return;
    // No authority check is needed here, because kRpcs targets this RPC at the state authority
    // alone.
    Team = team;
    calls.push_back(Call("SetTeam", info, std::to_string(team)));
}
void TestCharacter::RPC_FromInput(Vec3 aim, RpcInfo info) {
    if (!Rpc<&TestCharacter::RPC_FromInput>(info, aim)) return;
    calls.push_back(Call("FromInput", info, fmt::format("{} {} {}", aim.x, aim.y, aim.z)));
}

void TestCharacter::RPC_Mixed(float f, std::int32_t i, Vec3 v, const std::string& text, RpcInfo info) {
    if (!Rpc<&TestCharacter::RPC_Mixed>(info, f, i, v, text)) return;
    // Parts are joined by single spaces, with the text last so that spaces inside it can't be
    // confused with the numbers before it.
    calls.push_back(Call("Mixed", info, fmt::format("{} {} {} {} {} {}", f, i, v.x, v.y, v.z, text)));
}

void TestCharacter::Spawned() {
    nicknameAtSpawn = Nickname.Get();
}

// ------------------------------------------------------------------------------------ scene
void BuildTestScene(World& world) {
    // Scene objects get fixed ids from TestSchema.h, which the schema uses for the same objects.
    // Behaviours are added in the order TestSchema() lists them, so a change here needs the same
    // change there.
    GameObject* match = world.CreateObject("Match");
    match->AddComponent<NetworkObject>()->SetSceneId(kMatchId);
    match->AddComponent<TestMatch>();

    GameObject* ball = world.CreateObject("Ball");
    ball->AddComponent<NetworkObject>()->SetSceneId(kBallId);
    ball->AddComponent<TestBall>();
    ball->AddComponent<TestMover>();
    auto* sync = ball->AddComponent<NetworkTransform>();
    sync->rotation = RotationSync::Full;
    sync->syncVelocity = true;
    ball->transform().SetPosition({0, 1, 0});

    // Templates set no scene id, as their objects are made on demand and many may exist at once.
    world.RegisterTemplate("Character", [](World& w) {
        GameObject* c = w.CreateObject("Character");
        c->AddComponent<NetworkObject>();
        c->AddComponent<TestCharacter>();
        GameObject* body = w.CreateObject("Body", c);
        // The schema lists this one under "Character" after TestCharacter, although it sits on the
        // child and not on the root.
        body->AddComponent<TestMover>();  // a network behaviour on a child
        c->AddComponent<NetworkTransform>();
        return c;
    });
    world.RegisterTemplate("Smoke", [](World& w) {
        GameObject* s = w.CreateObject("Smoke");
        s->AddComponent<NetworkObject>();
        s->AddComponent<TestMover>();
        return s;
    });
}

TestMatch* MatchOf(World& world) {
    return world.FindObjectOfType<TestMatch>(true);
}
TestBall* BallOf(World& world) {
    return world.FindObjectOfType<TestBall>(true);
}

TestCharacter* CharacterOf(World& world, NetworkId id) {
    for (TestCharacter* c : world.FindObjectsOfType<TestCharacter>(true))
        if (c->Object() && c->Object()->Id() == id) return c;
    return nullptr;
}

}  // namespace hw::test
