// The character: its networked layout, teleports and side, looks, and what other clients see of
// it (nickname, ping, speech bubble, hoop attractors by side).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/MeshRenderer.h"
#include "common/TextLabel.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "match/PredictorAdjust.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "player/CameraShake.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "profile/CustomizationManager.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// ---------------------------------------------------------------------------------- layout
TEST(PlayerLayout, NetworkedWordsAndRpcNumbersAreFixed) {
    // A bare character without a world is enough here, since the offsets belong to the type's
    // layout.
    Player p;
    // Offsets count words, so a field's size shows in the gap to the next: Nickname fills 1 to 17,
    // and each hair colour takes four, 23 to 26 and 27 to 30. Adding or resizing a field shifts
    // all that follow it.
    const std::pair<std::uint32_t, std::uint32_t> words[] = {
        {p.TeamID.Offset(), 0},        {p.Nickname.Offset(), 1},      {p.score.Offset(), 18},
        {p.TackleStance.Offset(), 19}, {p.glassesIndex.Offset(), 20}, {p.hairGradient.Offset(), 21},
        {p.hairIndex.Offset(), 22},    {p.hairColor.Offset(), 23},    {p.hairColor2.Offset(), 27},
        {p.skinColor.Offset(), 31},    {p.jerseyNumber.Offset(), 32}, {p.playerPing.Offset(), 33},
        {p.ovr.Offset(), 34}};
    for (const auto& [got, want] : words) EXPECT_EQ(got, want);
    // The last field, ovr, sits at 34 and takes one word, which makes 35; a field appended after
    // it would show up here.
    EXPECT_EQ(p.WordCount(), 35u);
    GameManager gm;
    EXPECT_EQ(gm.GameEnded.Offset(), 5u);
    EXPECT_EQ(gm.WordCount(), 6u);

    const auto schema = GameSchema();
    // Calls are looked up by behaviour type and number, so renumbering one would make the same
    // number mean another call.
    struct Row {
        const char* type;
        std::uint32_t number;
        const char* name;
    } rows[] = {{"Player", 1, "RPC_Comm"},
                {"Player", 6, "RPC_GKLOCKEDUI"},
                {"Player", 8, "Rpc_UseSkill"},
                {"Player", 12, "RPC_SetTeam"},
                {"Player", 13, "RPC_NotifyTooManyOnTeam"},
                {"GameManager", 1, "RPC_SelectTeam"},
                {"GameManager", 4, "RPC_GoalScoredAuthority"},
                {"Ball", 1, "Rpc_ChangePossesorToAll"}};
    for (const Row& r : rows) {
        const RpcDecl* d = schema->FindRpc(*schema->FindBehaviour(r.type), r.number);
        ASSERT_NE(d, nullptr) << r.type << " " << r.number;
        EXPECT_STREQ(d->name, r.name);
    }
    // Player's numbers end at 13; a call added under the next number fails here until this table
    // is brought up to date.
    EXPECT_EQ(schema->FindRpc(*schema->FindBehaviour("Player"), 14), nullptr);
}

// ------------------------------------------------------------------------ one client's view
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        // The side is not there at the start but is assigned shortly after, so the wait has to
        // come before the check for Blue.
        g.StepSeconds(0.3);
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
    }
    Vec3 Pos() { return me->transform().position(); }
    // The log covers the whole run, so tests compare with a count taken beforehand, not with an
    // absolute number.
    std::size_t Respawns() { return g.world->log().Count("Respawn"); }

    SoloGame g;
    Player* me = nullptr;
};

// A teleport only records a request, which a later step carries out. The zero vector stands for no
// pending request, which is why the exact origin cannot be asked for.
TEST_F(PlayerTest, TeleportsCarryOutTheLastRequestAndIgnoreTheOrigin) {
    const Vec3 start = Pos();
    const std::size_t before = Respawns();
    me->RPC_Teleport(Vec3(0.0f), Vec3(1, 0, 0));
    g.Step(2);
    // The controller settles the feet on the floor by a hair each tick; no teleport moves them.
    EXPECT_LT(glm::distance(Pos(), start), 1e-4f) << "the exact origin counts as no request";
    // A position that is not a number must be dropped as well; once in the transform it would
    // spoil every later calculation with it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    me->RPC_Teleport(Vec3(nan, 0, 0), Vec3(0));
    g.Step(2);
    EXPECT_LT(glm::distance(Pos(), start), 1e-4f);
    EXPECT_EQ(Respawns(), before);

    me->RPC_Teleport(Vec3(3, 0, 3), Vec3(0));
    me->RPC_Teleport(Vec3(-3, 0, 8), Vec3(-3, 0, 0));  // replaces the first
    g.Step();
    EXPECT_NEAR(Pos().x, -3.0f, 1e-3f);
    EXPECT_NEAR(Pos().z, 8.0f, 1e-3f);
    // From (-3, 0, 8) towards (-3, 0, 0) the way runs straight along -z.
    EXPECT_NEAR(me->transform().forward().z, -1.0f, 1e-3f);
    // Two requests before one step make a single respawn, because the second overwrote the first.
    EXPECT_EQ(Respawns(), before + 1);
    // Back to zero once carried out, or the next step would teleport him again.
    EXPECT_EQ(me->posTemp, Vec3(0.0f));

    // No side: the first Red spawn point, facing Blue's; the look points below the far spot.
    me->RPC_SetTeam(Team::None);
    g.Step();
    EXPECT_EQ(me->TeamID.Get(), Team::None);
    EXPECT_NEAR(Pos().x, -6.0f, 1e-3f);
    EXPECT_NEAR(Pos().z, 0.0f, 1e-3f);
    EXPECT_NEAR(me->transform().forward().x, 1.0f, 1e-3f);
    // Pitch is in x and yaw in y: the pitch rests on its 30 degree limit, and a yaw of 90 is the
    // +x direction checked above.
    const Vec2 look = me->playerInput->_input.LookRotation;
    EXPECT_NEAR(look.x, 30.0f, 1e-3f);
    EXPECT_NEAR(look.y, 90.0f, 1e-2f);
}

TEST_F(PlayerTest, RestartAndGameEndTeleportsSetTheirExtras) {
    me->RPC_TeleportDebuff(Vec3(12, 0, -6), Vec3(-27, 3, 0));
    // The extras take effect within the call itself, while the position changes only with the next
    // step. CanMove is already scheduled at this point.
    EXPECT_EQ(me->StartMovementDebuff, 1.0f);
    EXPECT_TRUE(me->IsInvoking(&Player::CanMove));
    g.Step();
    EXPECT_NEAR(Pos().x, 12.0f, 1e-3f);

    me->RPC_TeleportGameEnd(Vec3(-7.5f, 0, -15));
    EXPECT_TRUE(me->IsGameEndCam);
    EXPECT_EQ(me->anim->animator().CurrentStateInfo(0).name, "NormalMovement");
    g.Step();
    EXPECT_NEAR(Pos().x, -7.5f, 1e-3f);
    // The camera position looks towards x 0, z 1: from (-7.5, -15) that is 7.5 along x and 16
    // along z. Only the flat direction is compared.
    const Vec3 toCentre = glm::normalize(Vec3(7.5f, 0, 16));
    EXPECT_NEAR(glm::dot(me->transform().forward(), toCentre), 1.0f, 1e-3f);
}

TEST(PlayerLooks, HairColoursApplyOnceAndGlassesFollowTheirIndex) {
    SoloGame g;
    Store& store = Services::Of(*g.world).store();
    // Stored before the start because the character reads its looks when it is created; -1 means
    // no glasses, so every pair must be off.
    store.SetInt("Glasses", -1);
    store.SetFloat("Gradient", 0.25f);
    ASSERT_TRUE(g.Start());
    Player* me = g.local();
    EXPECT_EQ(me->glassesIndex.Get(), -1);
    for (GameObject* glasses : me->glasses) EXPECT_FALSE(glasses->activeSelf());
    ASSERT_TRUE(me->hairs[0]->activeSelf());
    // A reference to the material in use, not a copy, so the later checks see whatever the step
    // did to it.
    const render::Material& hair = *me->hairs[0]->GetComponent<render::MeshRenderer>()->materials[0];
    const Color grey = *ParseHtmlColor("#373737");  // the profile's default hair colour
    EXPECT_EQ(hair.GetColor("_TopColor"), grey);
    // With the stored gradient of 0.25 the blend between the hair colours runs from 0.15 up to
    // 0.25.
    EXPECT_FLOAT_EQ(hair.GetFloat("_MinY"), 0.15f);
    EXPECT_FLOAT_EQ(hair.GetFloat("_MaxY"), 0.25f);
    // Both networked values change before the same step, but only the glasses are followed
    // afterwards; the hair keeps the colour it got first.
    me->hairColor = Color(1, 0, 0, 1);
    me->glassesIndex = 2;
    g.Step();
    EXPECT_EQ(hair.GetColor("_TopColor"), grey) << "hair colours are applied only once";
    EXPECT_TRUE(me->glasses[2]->activeSelf());
    me->hairIndex = 999;  // a word off the list shows nothing new and breaks nothing
    g.Step();
    EXPECT_FALSE(me->hairs[1]->activeSelf());
}

TEST_F(PlayerTest, ItFindsTheSceneCameraAndItsShaker) {
    ASSERT_NE(me->cam, nullptr);
    EXPECT_EQ(me->cam->name(), "MainCamera");
    // The shaker must be the one on the scene camera itself, as the character carries another for
    // the bot camera.
    EXPECT_EQ(me->camShake, me->cam->GetComponent<CameraShake>());
    ASSERT_NE(me->camHolder, nullptr);
    EXPECT_EQ(me->camHolder->name(), "CamHolder");
    EXPECT_FALSE(me->botCamShake->shaker.enabled()) << "the bot camera's shaker stays at rest";
}

// The scene's profile has the drawn model's tones; the body's skin slot wears the chosen one.
TEST_F(PlayerTest, TheBodysSkinSlotWearsTheProfilesTone) {
    const CustomizationManager* profile = CustomizationManager::Instance(*g.world);
    ASSERT_NE(profile, nullptr);
    ASSERT_FALSE(profile->curSkinColors.empty());
    EXPECT_EQ(me->playerGFX->materials[0]->name, "Skin");
    // Nothing was chosen in this profile, so the first tone in its list is the one worn.
    EXPECT_EQ(me->playerGFX->materials[0]->GetColor("_Color"), profile->curSkinColors[0]);
    EXPECT_EQ(me->ovr.Get(), 0);
}

// Checked at 0.9 and 1.1 seconds, either side of the one second the notice lasts.
TEST_F(PlayerTest, TheKeeperLockNoticeShowsForASecondOnHumansOnly) {
    Widget* locked = HudOf(g.gm()).GKLOCKEDUI;
    me->RPC_GKLOCKEDUI();
    EXPECT_TRUE(locked->activeSelf());
    g.StepSeconds(0.9);
    EXPECT_TRUE(locked->activeSelf());
    g.StepSeconds(0.2);
    EXPECT_FALSE(locked->activeSelf());
    Player* bot = g.SpawnCharacter(Vec3(2, 0, 2), Team::Red);
    // Has to be set before the call: the notice belongs to this client's HUD, so a bot's lock
    // would otherwise appear on the human's screen.
    bot->isBot = true;
    bot->RPC_GKLOCKEDUI();
    EXPECT_FALSE(locked->activeSelf());
}

TEST(PlayerProfile, TheProfilesLooksArePublishedAndTheJerseyWearsTheSide) {
    SoloGame g;
    World& w = *g.world;
    w.BeginBuild();
    // The profile is built before the game starts, so that it is already there when the character
    // is created and publishes his looks.
    auto* profile = w.CreateObject("Profile")->AddComponent<CustomizationManager>();
    w.EndBuild();
    profile->curSkinColors = {Color(1, 0.8f, 0.6f, 1), Color(0.6f, 0.4f, 0.3f, 1),
                              Color(0.3f, 0.2f, 0.1f, 1)};
    // The indices differ from the defaults and from each other, so a mixed-up field would show:
    // tone 2 is the last of the three above.
    profile->curSkinIndex = 2;
    profile->selectedHairIndex = 3;
    profile->color1 = Color(0.9f, 0.1f, 0.1f, 1);
    profile->curJerseyNumber = 7;
    profile->curOVR = 77;
    // Glasses and name come from the store, unlike the looks above, which come from the profile
    // object.
    Services::Of(w).store().SetInt("Glasses", 1);
    Services::Of(w).store().SetString("PlayerName", "Ayla");
    ASSERT_TRUE(g.Start());
    Player* me = g.local();
    // These are the networked fields, filled at creation, before any side has been assigned.
    EXPECT_EQ(me->hairIndex.Get(), 3);
    EXPECT_EQ(me->glassesIndex.Get(), 1);
    EXPECT_EQ(me->skinColor.Get(), 2);
    EXPECT_EQ(me->jerseyNumber.Get(), 7);
    EXPECT_EQ(me->ovr.Get(), 77);
    EXPECT_EQ(me->Nickname.Get(), "Ayla");
    EXPECT_FLOAT_EQ(me->jerseyNumberRenderer->materials[0]->GetFloat("_Number"), 7.0f);
    // The jersey's colour depends on the side, which arrives only after this wait, so it can be
    // checked only from here on.
    g.StepSeconds(0.3);
    ASSERT_EQ(me->TeamID.Get(), Team::Blue);
    me->Customize();  // as a later caller (the bot spawner) would
    EXPECT_EQ(me->playerGFX->materials[0]->GetColor("_Color"), profile->curSkinColors[2]);
    // Slot 0 is the skin and takes the profile's tone; slot 1 is the jersey and takes the side's
    // colour.
    EXPECT_EQ(me->playerGFX->materials[1]->GetColor("_Color"), TeamColor(Team::Blue));
    EXPECT_EQ(me->hairs[3]->GetComponent<render::MeshRenderer>()->materials[0]->GetColor("_TopColor"),
              profile->color1);
    EXPECT_TRUE(me->glasses[1]->activeSelf());
}

// --------------------------------------------------------------------- what others see of it
class PlayerNetTest : public ::testing::Test {
protected:
    PlayerNetTest() : h(GameSchema()) {}
    // The link's first value is the delay in seconds, applied in each direction. Without automatic
    // sides a character keeps none until a test picks one.
    Harness::Client& Add(std::string name, LinkConditions link = {0.02, 0, 0}) {
        return AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric(link));
    }
    // Waits for the session and then for the client's own character, because Seen and the tests
    // dereference that character without checking it.
    void Start(Harness::Client& c) {
        ASSERT_TRUE(h.StartAndWait(c, SharedSession("room")));
        ASSERT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
    }
    // Finds one client's character in another client's world by the network id both share. It is
    // null until the character has arrived there, so tests wait for it first; passing the same
    // client twice gives its own character.
    Player* Seen(Harness::Client& viewer, Harness::Client& whose) {
        return CharacterIn(*viewer.world, LocalPlayerIn(*whose.world)->Object()->Id());
    }
    Harness h;
};

TEST_F(PlayerNetTest, ALongNicknameArrivesCutToSixteenCharacters) {
    auto& a = Add("a");
    auto& b = Add("b");
    // Sixteen characters end with the Ü after the 4-byte emoji; no byte of a character is split.
    Services::Of(*b.world).store().SetString("PlayerName", "Zoë Ærøskøbing😀Ünïcødé");
    // The first client opens the room and the second joins it. The name had to be stored by now,
    // since it is published when the character is created.
    Start(a);
    Start(b);
    ASSERT_TRUE(h.StepUntil([&] { return Seen(a, b) != nullptr; }));
    const std::string cut = "Zoë Ærøskøbing😀Ü";
    // The owner already holds the cut name, so the copy and the tag on the other client show the
    // same sixteen characters.
    EXPECT_EQ(LocalPlayerIn(*b.world)->Nickname.Get(), cut);
    EXPECT_EQ(Seen(a, b)->Nickname.Get(), cut);
    EXPECT_EQ(Seen(a, b)->NameTag->text, cut);
    EXPECT_TRUE(Seen(a, b)->NameTag->gameObject().activeSelf());
    EXPECT_FALSE(LocalPlayerIn(*b.world)->NameTag->gameObject().activeSelf()) << "no tag over one's own head";
}

TEST_F(PlayerNetTest, ThePingIsMeasuredFromASecondOnAndShownToEveryone) {
    auto& a = Add("a");
    // A delay of 0.04 seconds each way makes a round trip of 80 milliseconds; the range of 75 to
    // 95 leaves room for the time lost between steps.
    auto& b = Add("b", {0.04, 0, 0});
    Start(a);
    Start(b);
    Player* own = LocalPlayerIn(*b.world);
    h.Step(50);
    EXPECT_EQ(own->playerPing.Get(), 0) << "nothing before the first check, a second after creation";
    h.Step(120);
    const int ping = own->playerPing.Get();
    EXPECT_GE(ping, 75);
    EXPECT_LE(ping, 95);
    // The other client gets the value by replication, which lags behind the measurement, so this
    // waits up to 60 steps for it.
    ASSERT_TRUE(h.StepUntil([&] { return Seen(a, b)->playerPing.Get() >= 75; }, 60));
    GameManager& gm = *GameManagerIn(*b.world);
    // A match at position 0 means the text starts with "Ping "; those five characters are then
    // skipped to read the number.
    ASSERT_EQ(HudOf(gm).pingText->text.rfind("Ping ", 0), 0u);
    const int shown = std::stoi(HudOf(gm).pingText->text.substr(5));
    EXPECT_GE(shown, 75);
    EXPECT_LE(shown, 95);
    EXPECT_EQ(HudOf(gm).pingImage->color, Color(1, 0.92156863f, 0.015686275f, 1)) << "between 70 and 150: yellow";
}

TEST_F(PlayerNetTest, TheSpeechBubbleShowsEverywhereAndTheHoopsFollowTheOwnersSide) {
    auto& a = Add("a");
    auto& b = Add("b");
    Start(a);
    Start(b);
    ASSERT_TRUE(h.StepUntil([&] { return Seen(a, b) != nullptr; }));
    LocalPlayerIn(*b.world)->RPC_Comm("PASS");
    h.Step(20);
    // The sender is among the viewers, as the call must also show the bubble on his own screen.
    for (auto* viewer : {&a, &b}) {
        Player* p = Seen(*viewer, b);
        EXPECT_EQ(p->commsText->text, "PASS") << viewer->name;
        EXPECT_EQ(p->commsAnim->animator().CurrentStateInfo(0).name, "PlayComm") << viewer->name;
    }
    // False picks Red; the steps that follow give the choice time to reach the other client.
    GameManagerIn(*b.world)->SelectTeam(false);
    h.Step(40);
    ASSERT_EQ(Seen(a, b)->TeamID.Get(), Team::Red);
    Seen(a, b)->Customize();  // a proxy sets nothing
    Seen(b, b)->Customize();
    GameManager& onA = *GameManagerIn(*a.world);
    GameManager& onB = *GameManagerIn(*b.world);
    // Each client has its own pair of attractors, set for its own character's side. For b on Red,
    // the red hoop repels with -30 and the blue one gets 1.
    EXPECT_EQ(onB.redPredict->attractionforce, -30.0f) << "the own hoop pushes the ball away";
    EXPECT_EQ(onB.bluePredict->attractionforce, 1.0f);
    // Both stay at 5 here, since b's side must not change how the ball is predicted on a.
    EXPECT_EQ(onA.redPredict->attractionforce, 5.0f);
    EXPECT_EQ(onA.bluePredict->attractionforce, 5.0f);
}

}  // namespace
}  // namespace hw::test
