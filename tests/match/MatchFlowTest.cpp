// The match's flow on one client: spawn in the lobby, the single-player side, the match start and
// kick-off, the goal flag's timeout, banner notices and the connection readout.
#include <gtest/gtest.h>

#include <set>

#include "ads/CrazyAds.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "match/PredictorAdjust.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/input/Controls.h"
#include "player/Player.h"
#include "presentation/AudioManager.h"
#include "presentation/CrowdSentiment.h"
#include "presentation/PlayerVisibility.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

Text& TextNamed(World& w, std::string_view name) {
    Text* t = Services::Of(w).ui().Find<Text>(name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
}

// Reads the animator's flag rather than the text, because a notice that has run out is judged by
// this flag alone.
bool NotifOn(GameManager& gm) {
    return HudOf(gm).ScoreAnimation->animator().GetBool("Notif");
}

// Keys and Fire1 held while listed, as a keyboard would report them.
struct HeldInput : InputSource {
    // Sample reports whatever is in here each time it runs, so a key counts as held until the test
    // erases it.
    std::set<Key> keys;
    bool fire1 = false;
    void Sample(const InputContext&, InputFrame& frame) override {
        for (Key k : keys) frame.HoldKey(k);
        if (fire1) frame.HoldButton(InputButton::Fire1);
    }
};

TEST(MatchFlow, SinglePlayerJoinsBlueFromTheLobbyStartsAndKicksOffFourSecondsLater) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    World& w = *g.world;
    Player* me = g.local();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->TeamID.Get(), Team::None);
    // The waiting place is checked as a disc: at a height of about 6, within 3 units of x 0, z 24.
    // The exact point may vary inside it.
    const Vec3 lobby = me->transform().position();
    EXPECT_NEAR(lobby.y, 6.0f, 0.05f);
    EXPECT_LE(glm::length(Vec2(lobby.x, lobby.z - 24.0f)), 3.0f);
    EXPECT_FALSE(HudOf(g.gm()).TeamSelectionUI->activeSelf()) << "alone, nobody asks for a side";
    EXPECT_TRUE(g.gm().GameStarted.Get());  // one active player is enough here
    EXPECT_EQ(TextNamed(w, "RoomCode").text, "Room Code: 4711");
    EXPECT_EQ(TextNamed(w, "RegionCode").text, "Region: eu");
    EXPECT_EQ(Services::Of(w).store().GetString("RoomHistory"), "4711");
    // Alone, both hoops pull gently, and both turn towards the local character.
    EXPECT_EQ(g.gm().bluePredict->attractionforce, 1.0f);
    EXPECT_EQ(g.gm().redPredict->attractionforce, 1.0f);
    EXPECT_EQ(g.gm().bluePredict->player.get(), &me->gameObject());

    // Brackets the moment the side is taken: still none after 0.15 s of stepping, Blue by 0.25 s.
    // Choosing the side also moves the character from the lobby to the court.
    g.StepSeconds(0.15);
    EXPECT_EQ(me->TeamID.Get(), Team::None);
    g.StepSeconds(0.1);
    EXPECT_EQ(me->TeamID.Get(), Team::Blue);
    const Vec3 spawn = me->transform().position();
    EXPECT_NEAR(spawn.x, 6.0f, 1e-3f);
    EXPECT_NEAR(spawn.z, 0.0f, 1e-3f);
    EXPECT_NEAR(spawn.y, 0.0f, 0.05f);
    const Vec3 facing = me->transform().forward();  // towards Red's first spawn point
    EXPECT_NEAR(facing.x, -1.0f, 1e-3f);
    EXPECT_TRUE(w.log().Contains("Team"));

    g.StepSeconds(3.6);  // 3.95 s after the start
    EXPECT_EQ(TextNamed(w, "kickOfftext").text, "");
    g.StepSeconds(0.15);
    EXPECT_EQ(TextNamed(w, "kickOfftext").text, "START!");
    EXPECT_EQ(AudioManager::instance(w)->played(), std::vector<std::string>{"Whistle"});

    // Each event must be reported exactly once. The size checks are ASSERTs because the lines
    // after them index element 0, which an empty list doesn't have.
    const auto started = EventsIn(w, "game_started");
    const auto teams = EventsIn(w, "team");
    const auto kickoffs = EventsIn(w, "kickoff");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_NE(teams[0].find("\"team\":\"Blue\""), std::string::npos);
    ASSERT_EQ(kickoffs.size(), 1u);
    EXPECT_NE(kickoffs[0].find("\"text\":\"START!\""), std::string::npos);
}

TEST(MatchFlow, TheMatchWaitsForEnoughHumansWhateverTheBots) {
    SoloGame g;
    // Set before Start, since with the default a single active player already starts the match
    // during Start.
    g.gm().playersToStart = 2;
    ASSERT_TRUE(g.Start());
    // With the local player this makes four characters, twice the two required. The match must
    // still not start, so these extra ones don't count towards playersToStart.
    for (int i = 0; i < 3; ++i) ASSERT_NE(g.SpawnCharacter(Vec3(i, 0, 5), Team::Red), nullptr);
    // Six seconds is well beyond the point just after four seconds where a started match has
    // kicked off, so an empty event list means that no kick-off was merely pending.
    g.StepSeconds(6);
    EXPECT_FALSE(g.gm().GameStarted.Get());
    EXPECT_TRUE(EventsIn(*g.world, "kickoff").empty());
}

TEST(MatchFlow, KickOffPlaysOnOrEndsTheGameByTheScores) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    g.StepSeconds(4.2);  // past the first kick-off
    GameManager& gm = g.gm();
    // Fifteen ends the game whatever the margin: 15 to 3 is a win, 14 to 14 plays on. In the 17 to
    // 15 row both sides have reached fifteen, and the higher score names the winner.
    struct Row {
        int blue, red;
        const char* text;
        bool ended;
    } rows[] = {{14, 14, "START!", false},
                {15, 3, "BLUE Wins", true},
                {3, 15, "RED Wins", true},
                {17, 15, "BLUE Wins", true}};
    for (const Row& r : rows) {
        gm.ScoreBlue = r.blue;
        gm.ScoreRed = r.red;
        // The rows share one game, and a winning row leaves GameEnded and GoalScored set. Both are
        // put back to the state just after a goal, so that no row sees the result of the one
        // before.
        gm.GameEnded = false;
        gm.GoalScored = true;
        // With a delay of 0.5 s the checks fall at 0.45 s, when nothing may have changed, and at
        // 0.55 s, when the kick-off must have been decided.
        gm.RPC_KickOff(0.5f);
        g.StepSeconds(0.45);
        EXPECT_TRUE(gm.GoalScored.Get()) << r.text << ": the kick-off waits for its delay";
        g.StepSeconds(0.1);
        EXPECT_EQ(HudOf(gm).kickOfftext->text, r.text);
        EXPECT_EQ(gm.GameEnded.Get(), r.ended) << r.text;
        EXPECT_EQ(gm.GoalScored.Get(), r.ended)
            << r.text << ": only a kick-off into play clears the goal flag";
    }
    // Unequal scores make the order visible: the arena board reads 5 - 3 while the two separate
    // fields show 3 and 5.
    gm.ScoreBlue = 3;
    gm.ScoreRed = 5;
    gm.UpdateScores();
    EXPECT_EQ(HudOf(gm).BlueScoreText->text, "3");
    EXPECT_EQ(HudOf(gm).RedScoreText->text, "5");
    EXPECT_EQ(HudOf(gm).stadiumScore->text, "5 - 3");  // Red first on the arena board
}

TEST(MatchFlow, AGoalFlagWithoutItsKickOffClearsItselfAfterTenSeconds) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    // Gets the first kick-off out of the way. A kick-off into play clears the goal flag, so one
    // arriving later would hide whether the timeout did it.
    g.StepSeconds(4.2);
    g.gm().GoalScored = true;
    // The two steps bracket the timeout: 9.95 s leaves the flag up, 10.05 s has it down.
    g.StepSeconds(9.95);
    EXPECT_TRUE(g.gm().GoalScored.Get());
    g.StepSeconds(0.1);
    EXPECT_FALSE(g.gm().GoalScored.Get());
    EXPECT_EQ(g.gm().goalScoredTimer, 0.0f);
}

TEST(MatchFlow, NoticesShowForTheirTimeAndBotsShowNone) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    GameManager& gm = g.gm();
    Player* bot = g.SpawnCharacter(Vec3(3, 0, 3), Team::Red);
    ASSERT_NE(bot, nullptr);
    // Must be set before the notice is posted, as the flag on the character passed in is what
    // silences it: no text, no banner and no event.
    bot->isBot = true;

    gm.Notification("LOST BALL -50", 1.0f, bot);
    g.Step();
    EXPECT_EQ(HudOf(gm).notifText->text, "");
    EXPECT_FALSE(NotifOn(gm));
    EXPECT_TRUE(EventsIn(*g.world, "notice").empty());

    gm.Notification("PASS +100", 1.0f, g.local());
    g.StepSeconds(0.5);
    EXPECT_EQ(HudOf(gm).notifText->text, "PASS +100");
    EXPECT_TRUE(NotifOn(gm));
    // Posted at 0.5 s without naming a character, and still shown. At 1.2 s the first notice's
    // second is over, yet the banner must stay up; at 1.6 s the second notice has had 1.1 s and
    // the banner must be down.
    gm.Notification("STEAL +200", 1.0f);  // replaces the text and restarts the time
    g.StepSeconds(0.7);
    EXPECT_EQ(HudOf(gm).notifText->text, "STEAL +200");
    EXPECT_TRUE(NotifOn(gm));
    g.StepSeconds(0.4);
    EXPECT_FALSE(NotifOn(gm));
    const auto notices = EventsIn(*g.world, "notice");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[1].find("\"text\":\"STEAL +200\",\"seconds\":1"), std::string::npos) << notices[1];
}

TEST(MatchFlow, TheCursorAndTheExitPanelFollowTheKeys) {
    SoloGame g;
    World& w = *g.world;
    // Controls takes ownership of the source; the reference stays with the test so that it can
    // change the held keys between steps.
    HeldInput& input = Controls::Install(w).AddSource(std::make_unique<HeldInput>());
    // One step held and one step released make a single complete press. Without the second step,
    // the next press of the same key would look like one long hold.
    auto press = [&](auto change) {
        change(true);
        g.Step();
        change(false);
        g.Step();
    };
    auto key = [&](Key k) {
        // The casts to void give both branches one type: insert returns a pair and erase a count,
        // which the conditional operator can't combine.
        press([&](bool down) { down ? (void)input.keys.insert(k) : (void)input.keys.erase(k); });
    };
    auto fire = [&] { press([&](bool down) { input.fire1 = down; }); };
    ASSERT_TRUE(g.Start());
    GameManager& gm = g.gm();
    fire();
    EXPECT_FALSE(w.screen().cursorLocked) << "the lobby keeps the cursor free";
    g.StepSeconds(0.3);
    EXPECT_TRUE(w.screen().cursorLocked) << "taking a side captures it";
    // Freed by hand, so that only the click that follows can be what captures it again.
    w.screen().cursorLocked = false;
    fire();
    EXPECT_TRUE(w.screen().cursorLocked) << "a click on the court captures it again";

    PlayerVisibility* visibility = g.local()->GetComponent<PlayerVisibility>();
    // The width changes after the start, so a centre worked out earlier would be stale. The
    // expected x of 960 is half of 1920.
    w.screen().width = 1920;  // the off-screen arrows re-centre on the panel key
    key(Key::P);
    EXPECT_EQ(OptionsOf(gm).offscreen->screenCenter(), Vec2(960, 360));
    EXPECT_TRUE(HudOf(gm).ExitPanel->activeSelf());
    EXPECT_TRUE(visibility->isInvisible());
    key(Key::T);
    EXPECT_FALSE(visibility->isInvisible());
    key(Key::N);
    EXPECT_FALSE(HudOf(gm).ExitPanel->activeSelf());
    key(Key::Y);  // the panel is closed: Y does nothing
    EXPECT_EQ(MenuOf(gm).disconnectRequests(), 0);

    gm.GameEnded = true;
    g.Step();
    EXPECT_FALSE(w.screen().cursorLocked) << "the end screen frees it";
    // Kept from before the leave, to compare with the instance found once the scene has been
    // reloaded.
    CrazyAds* ads = CrazyAds::Instance(w);
    // The same Y that did nothing with the panel closed now leaves the session, because P has
    // opened the panel first.
    key(Key::P);
    key(Key::Y);
    EXPECT_FALSE(g.runner->IsRunning());
    // Play stopped, then the reloaded menu asks for the midgame ad this match made due.
    const auto calls = PortalCalls(w);
    // At least three calls must exist before stepping back three from the end; earlier calls are
    // left unchecked.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"GameplayStop", "HideInviteButton", "RequestAd midgame"}));
    // The leave reloaded the scene; the portal wrapper lives on as the only one.
    EXPECT_EQ(w.sceneLoadCount(), 2);
    EXPECT_EQ(CrazyAds::Instance(w), ads);
    EXPECT_EQ(w.FindObjectsOfType<CrazyAds>(true).size(), 1u);
    EXPECT_EQ(Services::Of(w).ui().FindAll("GameUI").size(), 1u);
}

TEST(MatchFlow, WithoutALocalCharacterAfterTheStartTheClientLeaves) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    g.gm().WaitForPlayerLoad();
    EXPECT_EQ(MenuOf(g.gm()).disconnectRequests(), 0) << "its character exists";
    // Cleared by hand to stand for a character that never arrived. The same call that did nothing
    // a moment ago must now disconnect, exactly once.
    g.gm().localPlayer = nullptr;
    g.gm().WaitForPlayerLoad();
    EXPECT_EQ(MenuOf(g.gm()).disconnectRequests(), 1);
    EXPECT_FALSE(g.runner->IsRunning());
}

TEST(MatchFlow, TheCrowdCheersOnlyWhenItIsShown) {
    for (int crowdOff : {0, 1}) {
        SoloGame g;
        // The stored value works opposite to its key: 0 shows the crowd and 1 hides it. It is
        // written before Start, so the game comes up with the choice already made.
        Services::Of(*g.world).store().SetInt("CrowdsEnabled", crowdOff);
        ASSERT_TRUE(g.Start());
        GameManager& gm = g.gm();
        EXPECT_EQ(gm.spectators->activeSelf(), crowdOff == 0);
        g.Step();
        EXPECT_EQ(CrowdOf(gm).crowd().shown(), crowdOff == 0);
        EXPECT_EQ(CrowdOf(gm).crowd().state(), CrowdState::Idle);
        // With the crowd hidden the call must have no effect at all: the state doesn't turn to
        // Cheer and no sound is played.
        gm.Cheer();
        EXPECT_EQ(CrowdOf(gm).crowd().state() == CrowdState::Cheer, crowdOff == 0);
        const auto& played = AudioManager::instance(*g.world)->played();
        EXPECT_EQ(std::count(played.begin(), played.end(), "Cheer"), crowdOff == 0 ? 1 : 0);
    }
}

TEST(MatchFlow, PingReadoutChangesLevelOnlyPastEachThreshold) {
    SoloGame g;
    GameManager& gm = g.gm();
    // The yellow is 235/255 green and 4/255 blue, written out in full because the colours are
    // compared for exact equality.
    const Color green{0, 1, 0, 1}, yellow{1, 0.92156863f, 0.015686275f, 1}, red{1, 0, 0, 1},
        black{0, 0, 0, 1};
    const std::string hitboxes = "Poor connection, hitboxes may be inaccurate";
    const std::string closer = "Poor connection, join a closer region";
    // The text drops the fraction but the level is chosen from the full value: 150 and 150.5 both
    // read Ping 150, the first yellow and the second red. Yellow begins at 70 itself, while red
    // and black begin only above 150 and 250.
    struct Row {
        double ms;
        const char* text;
        Color colour;
        std::string warning;
    } rows[] = {{0, "Ping 0", green, ""},           {69.9, "Ping 69", green, ""},
                {70, "Ping 70", yellow, ""},        {150, "Ping 150", yellow, ""},
                {150.5, "Ping 150", red, hitboxes}, {151, "Ping 151", red, hitboxes},
                {250, "Ping 250", red, hitboxes},   {251, "Ping 251", black, closer}};
    for (const Row& r : rows) {
        gm.ShowPing(r.ms);
        EXPECT_EQ(HudOf(gm).pingText->text, r.text) << r.ms;
        EXPECT_EQ(HudOf(gm).pingImage->color, r.colour) << r.ms;
        EXPECT_EQ(HudOf(gm).notifMiddle->text, r.warning) << r.ms;
    }
}

}  // namespace
}  // namespace hw::test
