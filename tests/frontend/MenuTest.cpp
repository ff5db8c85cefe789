// The start menu on real client worlds of the game over the in-process relay: the start routine,
// its timeout, the rematch and play-again across the scene reload, region and nickname.
#include <gtest/gtest.h>

#include <string>

#include "common/PrefKeys.h"
#include "hoopwire/Version.h"
#include "platform/net/Protocol.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/input/Controls.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/sdk/Sdk.h"
#include "platform/ui/Ui.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// The length and digit checks come first, so std::stoi gets exactly four digits and can neither
// throw nor overflow. The range then drops codes with a leading zero, such as 0999, and also 9999.
bool IsRoomCode(const std::string& name) {
    if (name.size() != 4 || name.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::stoi(name);
    return n >= 1000 && n <= 9998;
}

class Menu : public ::testing::Test {
protected:
    // Adds a client whose world is set up by the callback. The callback holds its own copies of
    // config and game, so it keeps no reference to this call's arguments. The default link and
    // config are empty, and a test passes its own to hold up a connection or set addresses.
    Harness::Client& Client(std::string name = "a", LinkSettings link = {}, Config config = {},
                            GameOptions game = NoAutoTeam()) {
        return h().AddClient(
            std::move(name),
            [config, game](World& w) {
                ServiceOptions so;
                so.config = config;
                Services::Install(w, so);
                Sdks::Install(w);
                Controls::Install(w);
                PhysicsSystem::Of(w);
                InstallGame(w, game);
                // The scene loads last, after the services, controls, physics and game have been
                // put into the world.
                w.LoadScene();
            },
            link);
    }
    // Searches the world on each call and dereferences the result, so a menu must exist. Tests
    // call it again after a reload, because a reference taken before then belongs to the old
    // scene's menu.
    static UIGameMenu& MenuOf(Harness::Client& c) { return *c.world->FindObjectOfType<UIGameMenu>(true); }
    static Store& StoreOf(Harness::Client& c) { return Services::Of(*c.world).store(); }
    static std::string Status(Harness::Client& c) { return MenuOf(c).StatusText->text; }

    // From the idle menu: fills the fields, presses the start and waits for its outcome.
    bool StartVia(Harness::Client& c, int condition, std::string code = "", std::string room = "") {
        h().Step();  // the menu's first frame
        UIGameMenu& m = MenuOf(c);
        // Both fields are written even when the arguments are empty, so nothing an earlier start
        // left in them can steer this one.
        m.RoomTextPublic->SetText(code);
        m.RoomTextPrivate->SetText(room);
        m.StartGame(condition);
        // False means either a failed start or no outcome within the step limit. A test that
        // expects a failure therefore also checks the status text. The && keeps the optional from
        // being read while it is empty.
        const bool finished = h().StepUntil([&] { return MenuOf(c).lastStartResult().has_value(); });
        return finished && MenuOf(c).lastStartResult()->ok;
    }
    // Waits until the client is in a session again after a reload.
    bool InSessionAgain(Harness::Client& c, int loadsBefore) {
        // Both conditions are needed: a running session alone could be the one from before the
        // reload, and a higher load count alone says nothing about the new start. The caller must
        // read loadsBefore ahead of the action that reloads.
        return h().StepUntil([&] { return c.world->sceneLoadCount() > loadsBefore && c.runner->IsRunning(); },
                             900);
    }

    Harness& h() { return *h_; }
    // gtest constructs the fixture anew for each test, so no relay or client is carried over from
    // one test to another. Within a test the clients add up.
    std::unique_ptr<Harness> h_ = std::make_unique<Harness>(GameSchema());
};

TEST_F(Menu, StartConditionsPickModeSessionNameAndVisibility) {
    struct Row {
        int condition;
        std::string code, room;
        GameMode mode;
        std::string name;  // empty: a generated four-digit code
        bool visible;
    };
    // The rows show which field names the session: joining by code reads the public field, while
    // the other conditions read the private one. The text "ignored" sits in the field that must
    // have no effect. An empty private field gives a generated code, both for a private room and
    // for public matchmaking with no session open yet.
    const Row rows[] = {
        {UIGameMenu::kSinglePlayer, "", "solo", GameMode::Single, "solo", true},
        {UIGameMenu::kPublic, "", "", GameMode::Shared, "", true},
        {UIGameMenu::kPublic, "", "court7", GameMode::Shared, "court7", true},
        {UIGameMenu::kJoinByCode, "4711", "ignored", GameMode::Shared, "4711", true},
        {UIGameMenu::kPrivateRoom, "", "", GameMode::Shared, "", false},
        {UIGameMenu::kPrivateRoom, "ignored", "5000", GameMode::Shared, "5000", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "condition " << r.condition << " room '" << r.room << "'");
        // The client count makes the name unique, c0 for the first row and c1 for the next, since
        // clients of earlier rows stay in the harness.
        Harness::Client& c = Client("c" + std::to_string(h().Clients().size()));
        ASSERT_TRUE(StartVia(c, r.condition, r.code, r.room));
        const SessionInfo& info = c.runner->GetSessionInfo();
        EXPECT_EQ(c.runner->Mode(), r.mode);
        // A generated name differs by seed, so its form is checked instead of its value.
        if (r.name.empty()) {
            EXPECT_TRUE(IsRoomCode(info.name)) << info.name;
        } else {
            EXPECT_EQ(info.name, r.name);
        }
        EXPECT_EQ(info.isVisible, r.visible);
        // The match shows: status cleared, menu hidden, HUD shown.
        UIGameMenu& m = MenuOf(c);
        EXPECT_EQ(Status(c), "");
        EXPECT_FALSE(m.PanelGroup->activeSelf());
        EXPECT_TRUE(m.GameUI->activeSelf());
        // The start also saves the nickname shown in the field, even when the player never edited
        // it.
        EXPECT_EQ(StoreOf(c).GetString(keys::PlayerName), m.NicknameText->text());
        // Ends this row's session, so a later public start cannot be matched into it.
        c.runner->Shutdown();
    }
}

// Two runs that draw the same codes (the same seed) each create a room of their own, and the
// nickname a run offers follows its code seed.
TEST_F(Menu, PrivateRoomsAreAlwaysNewEvenWhenTwoRunsDrawTheSameCodes) {
    GameOptions same = NoAutoTeam();
    // With equal seeds both clients draw the same first code. The second private start finds that
    // name taken and has to end up with another one.
    same.codeSeed = 42;
    Harness::Client& a = Client("a", {}, {}, same);
    Harness::Client& b = Client("b", {}, {}, same);
    ASSERT_TRUE(StartVia(a, UIGameMenu::kPrivateRoom));
    ASSERT_TRUE(StartVia(b, UIGameMenu::kPrivateRoom));
    const std::string roomA = a.runner->GetSessionInfo().name, roomB = b.runner->GetSessionInfo().name;
    EXPECT_TRUE(IsRoomCode(roomA)) << roomA;
    EXPECT_TRUE(IsRoomCode(roomB)) << roomB;
    EXPECT_NE(roomA, roomB) << "two private starts met in one room";
    // One active player in each session shows that neither client joined the other, which
    // different names alone would not prove.
    EXPECT_EQ(a.runner->ActivePlayers().size(), 1u);
    EXPECT_EQ(b.runner->ActivePlayers().size(), 1u);

    GameOptions other = NoAutoTeam();
    other.codeSeed = 43;
    Harness::Client& c = Client("c", {}, {}, same);
    Harness::Client& d = Client("d", {}, {}, other);
    // The new clients start no session. One step is enough, because the menu fills in its nickname
    // on its first frame.
    h().Step();
    EXPECT_EQ(MenuOf(c).NicknameText->text(), MenuOf(a).NicknameText->text()) << "a code seed repeats";
    EXPECT_NE(MenuOf(d).NicknameText->text(), MenuOf(c).NicknameText->text());
}

// The relay kicks a client mid-match (here for a message only the relay may send): the menu
// comes back over the court with the reason, and the rest of the run plays apart, underlined.
TEST_F(Menu, ALostSessionShowsItsReasonAndAKickAsTamperedPlaysApartForTheRestOfTheRun) {
    Harness::Client& c = Client("a");
    ASSERT_TRUE(StartVia(c, UIGameMenu::kJoinByCode, "4711"));
    h().Step(30);
    EXPECT_FALSE(MenuOf(c).VersionText->underline);
    // Hands the server a Kicked message as if it had arrived over this client's link, skipping the
    // client's own sending code.
    h().Relay().Server().OnReceive(c.linkId, Channel::Reliable, EncodeMessage(Kicked{ShutdownReason::Error}),
                                   h().Now());
    ASSERT_TRUE(h().StepUntil([&] { return !c.runner->IsRunning(); }, 120));
    // The runner has already stopped here. One more step lets the menu notice that and bring its
    // panel back.
    h().Step();
    EXPECT_EQ(Status(c), "Connection Lost: Tampered");
    EXPECT_TRUE(MenuOf(c).PanelGroup->activeSelf());
    EXPECT_FALSE(MenuOf(c).GameUI->activeSelf());
    EXPECT_TRUE(MenuOf(c).CancelButton->activeSelf());
    EXPECT_TRUE(MenuOf(c).VersionText->underline);

    MenuOf(c).CancelPress();
    h().Step(2);
    EXPECT_EQ(Status(c), "");
    // Cancel has reloaded the scene, so this is a new menu object. The mark therefore has to be
    // kept somewhere that outlives the menu.
    EXPECT_TRUE(MenuOf(c).VersionText->underline) << "for the rest of the run";
    ASSERT_TRUE(StartVia(c, UIGameMenu::kJoinByCode, "4711"));
    // Sessions are looked up by region, version and name. With the suffix on the version, code
    // 4711 leads to a different session from the one that untouched clients reach with the same
    // code.
    const std::string apart = std::string(kVersion) + UIGameMenu::kTamperedVersionSuffix;
    EXPECT_TRUE(h().Relay().Server().FindSession("eu", apart, "4711").has_value());
    EXPECT_FALSE(h().Relay().Server().FindSession("eu", kVersion, "4711").has_value());
}

TEST_F(Menu, WhileConnectingOnlyCancelTakesInput) {
    // The third link setting keeps the start pending, so the connecting state lasts as long as the
    // test needs it.
    Harness::Client& c = Client("a", LinkSettings{{}, {}, true});
    h().Step();
    // This reference is good up to the click on cancel. After that the scene has been reloaded and
    // the checks go through MenuOf again.
    UIGameMenu& m = MenuOf(c);
    EXPECT_FALSE(m.CancelButton->activeSelf());
    m.StartGame(UIGameMenu::kPublic);
    h().Step(3);
    EXPECT_EQ(Status(c), "Connecting...");
    EXPECT_TRUE(m.CancelButton->activeSelf());
    for (Button* b : m.allJoinButtons) EXPECT_FALSE(b->IsInteractable()) << b->name();
    const int loads = c.world->sceneLoadCount();
    // Clicks through the UI rather than calling CancelPress, which also proves that the button
    // takes input while the join buttons do not. The cast requires CancelButton to really be a
    // Button.
    ASSERT_TRUE(Services::Of(*c.world).ui().Click(*static_cast<Button*>(m.CancelButton)));
    h().Step();
    EXPECT_EQ(c.world->sceneLoadCount(), loads + 1) << "cancel reloads the scene";
    EXPECT_FALSE(c.runner->IsStarting());
    EXPECT_EQ(Status(c), "") << "the reloaded menu is idle";
    for (Button* b : MenuOf(c).allJoinButtons) EXPECT_TRUE(b->IsInteractable()) << b->name();
}

TEST_F(Menu, AStartThatNeverConnectsGivesUpAfterTheStoredRetryWait) {
    // The kit's own connect timeout (10 s) is shorter than the longer waits: the menu's holds.
    for (const auto& [retry, wait] : {std::pair{0, 10.0}, std::pair{2, 20.0}}) {
        SCOPED_TRACE(::testing::Message() << "Retry " << retry);
        Harness::Client& c = Client("r" + std::to_string(retry), LinkSettings{{}, {}, true});
        // Stored before the menu's first frame, so the value is in place whenever the menu reads
        // it.
        StoreOf(c).SetInt(keys::Retry, retry);
        h().Step();
        MenuOf(c).StartGame(UIGameMenu::kPublic);
        // Taken right after the start with no step in between, so the difference below covers the
        // whole wait.
        const double begun = h().Now();
        const int loads = c.world->sceneLoadCount();
        // Giving up shows as a scene reload. The limit is 1800 steps, which at sixty a second is
        // 30 s and leaves room beyond the longer wait of 20 s.
        ASSERT_TRUE(h().StepUntil([&] { return c.world->sceneLoadCount() > loads; }, 60 * 30));
        EXPECT_NEAR(h().Now() - begun, wait, 0.1);
        EXPECT_FALSE(c.runner->IsStarting()) << "the attempt was shut down";
    }
}

TEST_F(Menu, AFailedStartShowsTheReasonUntilCancel) {
    Harness::Client& first = Client("first");
    h().Step();
    // Has to be set before the start, because the session takes its size when it is created. The
    // second client then finds 7777 full with one player in it.
    MenuOf(first).MaxPlayerCount = 1;  // the session it creates has room for one
    ASSERT_TRUE(StartVia(first, UIGameMenu::kJoinByCode, "7777"));
    Harness::Client& c = Client("second");
    // The negated result would also hold if no outcome ever came. The status text on the next line
    // rules that out.
    ASSERT_TRUE(!StartVia(c, UIGameMenu::kJoinByCode, "7777"));
    EXPECT_EQ(Status(c), "Connection Failed: GameIsFull");
    // Thirty more frames show that the failure neither times out nor reloads the scene by itself.
    h().Step(30);
    EXPECT_EQ(Status(c), "Connection Failed: GameIsFull") << "the failure stays until cancel";
    EXPECT_TRUE(MenuOf(c).CancelButton->activeSelf());
    for (Button* b : MenuOf(c).allJoinButtons) EXPECT_FALSE(b->IsInteractable()) << b->name();
    MenuOf(c).CancelPress();
    h().Step();
    EXPECT_EQ(Status(c), "");
}

TEST_F(Menu, RematchAndPlayAgainGoToTheNextSessionAcrossTheReload) {
    struct Row {
        int condition;
        std::string code, room;
        bool playAgain;
        std::string nextName;  // empty: whatever public matchmaking gives
        bool nextVisible;
    };
    // A rematch goes to the number after the last session, 4711 to 4712, and keeps its visibility.
    // Play again drops the number and enters public matchmaking, so even a match from a private
    // room leads to a visible session.
    const Row rows[] = {
        {UIGameMenu::kJoinByCode, "4711", "", false, "4712", true},
        {UIGameMenu::kPrivateRoom, "", "4711", false, "4712", false},
        {UIGameMenu::kPrivateRoom, "", "4711", true, "", true},
        {UIGameMenu::kJoinByCode, "4711", "", true, "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "condition " << r.condition << (r.playAgain ? " play again" : " rematch"));
        Harness::Client& c = Client("m" + std::to_string(h().Clients().size()));
        ASSERT_TRUE(StartVia(c, r.condition, r.code, r.room));
        h().Step(30);  // the match object spawns and records the session
        ASSERT_EQ(StoreOf(c).GetString(keys::RoomHistory), "4711");
        // Read before the button is pressed, so that InSessionAgain can tell the new session from
        // the old one.
        const int loads = c.world->sceneLoadCount();
        if (r.playAgain)
            MenuOf(c).PlayAgainButton();
        else
            MenuOf(c).RematchButton();
        // No step has run since the press, so the button itself ends the session and does not
        // leave that to the reload.
        EXPECT_FALSE(c.runner->IsRunning());
        // Eight frames at sixty a second are about 0.13 s, just past the 0.1 s delay, so the
        // status is read while the new start is still under way.
        h().Step(1 + 8);  // the reload, then 0.1 s to the scheduled rematch
        EXPECT_EQ(Status(c), r.playAgain ? "Joining..." : "Rematching...");
        EXPECT_TRUE(MenuOf(c).onlineUI->activeSelf());
        EXPECT_FALSE(MenuOf(c).startMenuUI->activeSelf());
        ASSERT_TRUE(InSessionAgain(c, loads));
        const SessionInfo& info = c.runner->GetSessionInfo();
        if (!r.nextName.empty()) {
            EXPECT_EQ(info.name, r.nextName);
        }
        EXPECT_EQ(info.isVisible, r.nextVisible);
        h().Step(30);
        // A request left at 1 would make the next menu start a rematch by itself, as the test
        // below does by storing it.
        EXPECT_EQ(StoreOf(c).GetInt(keys::RetryRematch), 0) << "the new match clears the request";
        // The rows share the names 4711 and 4712, so each client leaves before the next row
        // starts.
        c.runner->Shutdown();
    }
}

TEST_F(Menu, ARematchWithAnUnreadableLastSessionGoesToSessionOne) {
    Harness::Client& c = Client();
    // Writes by hand what a rematch request leaves in the store, before the first frame, so the
    // menu acts on it without any button.
    Store& s = StoreOf(c);
    s.SetInt(keys::RetryRematch, 1);
    s.SetInt(keys::WasPrivateLobby, 0);
    s.SetInt(keys::RetryPublic, 0);
    s.SetString(keys::RoomHistory, "lobby");
    h().Step(8);
    // "lobby" holds no number to count up from, so the result is session 1, as if the last one had
    // been 0. With the private flag at 0 the name goes into the public code field.
    EXPECT_EQ(MenuOf(c).RoomTextPublic->text(), "1");
    ASSERT_TRUE(h().StepUntil([&] { return c.runner->IsRunning(); }));
    EXPECT_EQ(c.runner->GetSessionInfo().name, "1");
}

TEST_F(Menu, RegionComesFromTheStoreAndAnUnknownIndexMeansBest) {
    struct Row {
        int stored;
        std::string region;
    };
    // Index 0 is asia and 3 is sa. Indexes 4, 7 and -1 all end in an empty fixed region, so
    // neither a negative nor a too large value picks a region by accident.
    for (const Row& r : {Row{0, "asia"}, Row{3, "sa"}, Row{4, ""}, Row{7, ""}, Row{-1, ""}}) {
        SCOPED_TRACE(r.stored);
        Harness::Client& c = Client("g" + std::to_string(h().Clients().size()));
        StoreOf(c).SetInt(keys::SelectedRegion, r.stored);
        h().Step();
        EXPECT_EQ(MenuOf(c).appSettingsNew.fixedRegion, r.region);
        // Falling back must not write to the store, or merely opening the menu would replace the
        // saved choice.
        EXPECT_EQ(StoreOf(c).GetInt(keys::SelectedRegion), r.stored) << "kept until the player picks";
    }
    Harness::Client& c = Client("pick");
    h().Step();
    // Setting the dropdown runs its change handler at once, so the region and the store are both
    // updated without another step.
    MenuOf(c).RegionDropdown->SetValue(1);
    EXPECT_EQ(MenuOf(c).appSettingsNew.fixedRegion, "us");
    EXPECT_EQ(StoreOf(c).GetInt(keys::SelectedRegion), 1);
}

TEST_F(Menu, NicknameDefaultsPortalGuestNameAndPanelToggle) {
    Harness::Client& c = Client();
    h().Step();
    UIGameMenu& m = MenuOf(c);
    const std::string name = m.NicknameText->text();
    ASSERT_EQ(name.rfind("Player", 0), 0u) << name;
    // "Player" has six letters, which leaves four characters for the generated part. The guest
    // name below keeps four after the five of "Guest".
    EXPECT_EQ(name.size(), 10u);
    m.SetName();
    EXPECT_EQ(m.NicknameText->text().rfind("Guest", 0), 0u);
    EXPECT_EQ(m.NicknameText->text().size(), 9u);
    // A name given by SetName locks the field, while the stored nickname at the end of the test
    // leaves it editable.
    EXPECT_FALSE(m.NicknameText->IsInteractable());
    EXPECT_FALSE(m.JoinFriendCheck()) << "no invite link";
    m.TogglePanelVisibility();
    EXPECT_TRUE(m.PanelGroup->activeSelf()) << "the idle menu cannot be hidden";

    // The menu shows the stored nickname from the next menu on.
    StoreOf(c).SetString(keys::PlayerName, "Ace");
    c.world->ReloadScene();
    h().Step(2);
    EXPECT_EQ(MenuOf(c).NicknameText->text(), "Ace");
    EXPECT_TRUE(MenuOf(c).NicknameText->IsInteractable());
}

TEST_F(Menu, OutsidePagesOpenTheConfiguredAddresses) {
    Config config;
    // Two addresses are set and one is left empty, which covers both outcomes of a click. The
    // empty one must open nothing and leave a log line.
    config.videoChannelUrl = "https://video.example/hoopwire";
    config.chatInviteUrl = "https://chat.example/invite";
    config.privacyPolicyUrl = "";
    Harness::Client& c = Client("a", {}, config);
    h().Step();
    UiModel& ui = Services::Of(*c.world).ui();
    for (const char* button : {"YoutubeButton", "DiscordButton", "PrivacyButton"})
        ASSERT_TRUE(ui.Click(*ui.Find<Button>(button))) << button;
    const auto& opened = c.world->application().openedURLs;
    // Compares the whole list, so it also catches an empty address being opened, a page opened
    // twice or a wrong order.
    EXPECT_EQ(opened, (std::vector<std::string>{config.videoChannelUrl, config.chatInviteUrl}));
    EXPECT_TRUE(c.world->log().Contains("no address configured for the privacy policy"));
}

}  // namespace
}  // namespace hw::test
