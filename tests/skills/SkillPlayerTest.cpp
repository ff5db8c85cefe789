// Styles and activation: the style a character plays, the trigger rules from the input, the
// refusals and their notices, cooldowns and their upkeep, and the team-mate searches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/PrefKeys.h"
#include "common/Team.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

const Vec3 kRedRim(-27.0f, 3.05f, 0.0f);  // the hoop the Blue side attacks
const Vec3 kBlueRim(27.0f, 3.05f, 0.0f);  // Blue's own
const Vec3 kMid(0.0f, 0.0f, -1.0f);        // 27 from either hoop (a zero spot is no teleport)

// The notice texts this client showed, oldest first.
std::vector<std::string> Notices(World& w) {
    std::vector<std::string> out;
    for (const std::string& line : EventsIn(w, "notice"))
        out.push_back(nlohmann::json::parse(line).value("text", ""));
    return out;
}

// Fixture for the rules around the moves, with one local Blue character. The usual order is to set
// the state, call Mark, make the call and read NewNotices, so that notices from the preparation do
// not count.
class SkillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(1.0);
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
        sk = me->skill;
        ASSERT_NE(sk, nullptr);
    }
    // The team-setting call still pending on a new character is cancelled before the frame runs,
    // so that it cannot interfere with the team asked for.
    Player* Spawn(Vec3 at, Team team) {
        Player* p = g.SpawnCharacter(at, team);
        if (p) p->CancelInvoke(&Player::SetSinglePlayerTeam);
        g.Step();
        return p;
    }
    void Put(Vec3 feet, Vec3 lookAt) {
        me->RPC_Teleport(feet, lookAt);
        g.Step(2);
    }
    void Hold() {
        g.ball().Rpc_ChangePossesorToAll(me->Object());
        g.Step(2);
    }
    // Nobody holds the ball, and it lies far from the character.
    void Loose() {
        g.ball().ShootBall(Vec3(10.0f, 0.5f, 12.0f), Vec3(0.0f), Vec3(0.0f), 0, false);
        g.Step();
        ASSERT_EQ(g.ball().curPossesor(), nullptr);
    }
    // Notices shown from now on.
    std::vector<std::string> NewNotices() {
        // Reading does not move the mark, so a second call returns the earlier notices again
        // together with the newer ones. The log grows only at its end, which keeps the stored
        // position valid.
        auto all = Notices(*g.world);
        return std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end());
    }
    void Mark() { seen = Notices(*g.world).size(); }

    SoloGame g;
    Player* me = nullptr;
    SkillPlayer* sk = nullptr;
    std::size_t seen = 0;
};

// ------------------------------------------------------------------------------ the style
TEST(SkillStyles, TheStoredStyleIsPlayedUnlessTheSessionNamesOneAndABotAlwaysPlaysSleight) {
    {
        SoloGame g;
        // Written before Start, because the character picks its style as the game comes up.
        Services::Of(*g.world).store().SetString(keys::CurrentStyle, "Marksman");
        ASSERT_TRUE(g.Start());
        g.Step(3);
        EXPECT_EQ(g.local()->skill->currentStyle, SkillStyle::Marksman);
    }
    {
        GameOptions o;
        o.style = SkillStyle::Zone;
        SoloGame g(o);
        Services::Of(*g.world).store().SetString(keys::CurrentStyle, "Marksman");
        ASSERT_TRUE(g.Start());
        g.Step(3);
        EXPECT_EQ(g.local()->skill->currentStyle, SkillStyle::Zone);
        EXPECT_EQ(Services::Of(*g.world).store().GetString(keys::CurrentStyle, ""), "Marksman")
            << "the session's style is not written into the profile";
        // The profile holds Marksman and the session names Zone, so a bot that plays Sleight
        // follows neither.
        Player* bot = g.SpawnCharacter(Vec3(0, 0, 5), Team::Red);
        bot->isBot = true;  // what the bot spawner's brain makes of it
        // Called by hand because the character had already started as a non-bot; the second run
        // chooses the style again with isBot set.
        bot->skill->Start();
        EXPECT_EQ(bot->skill->currentStyle, SkillStyle::Sleight);
    }
    {
        SoloGame g;
        Services::Of(*g.world).store().SetString(keys::CurrentStyle, "Wizard");
        ASSERT_TRUE(g.Start());
        g.Step(3);
        EXPECT_EQ(g.local()->skill->currentStyle, SkillStyle::None) << "an unknown stored name plays None";
    }
    // Casts the values 0 to 14 to styles and checks that each name parses back to the style it
    // came from.
    for (int i = 0; i < 15; ++i) {
        const auto style = static_cast<SkillStyle>(i);
        EXPECT_EQ(ParseSkillStyle(SkillStyleName(style)), style);
    }
    // Parsing distinguishes capitals: the name in lower case is no style at all.
    EXPECT_FALSE(ParseSkillStyle("sleight").has_value());
}

// ------------------------------------------------------------------------- trigger rules
// Each row's input reaches its move, seen through the refusal the move's checks give (or none).
TEST_F(SkillTest, TheInputReachesEachStylesMoveOnlyUnderItsRule) {
    // A row usually sets a cooldown or a missing condition so that the move, once reached, must
    // refuse with a known notice. An empty list means that the input did not lead to a refusal.
    // The zone's notice cuts the seconds down to whole ones, so 12.7 reads as 12s, and a positive
    // ActionTimer does not stop the zone although it stops the dash and the fake.
    struct Row {
        const char* what;
        SkillStyle style;
        bool space, x, leftUp;
        bool holding;
        // Positive means locked in an action; -1 means free.
        float action;  // ActionTimer
        bool celebrating;
        void (*prepare)(SkillPlayer&);
        std::vector<std::string> notices;
    } rows[] = {
        {"dash on cooldown", SkillStyle::None, true, false, false, false, -1, false,
         [](SkillPlayer& s) { s.dashCD = 2; }, {"Cooldown!"}},
        {"dash while locked", SkillStyle::None, true, false, false, false, 0.3f, false,
         [](SkillPlayer& s) { s.dashCD = 2; }, {}},
        {"dash while celebrating", SkillStyle::None, true, false, false, false, -1, true,
         [](SkillPlayer& s) { s.dashCD = 2; }, {}},
        {"phantom blinks: with the ball", SkillStyle::Phantom, true, false, false, true, -1, false,
         [](SkillPlayer&) {}, {"Cannot Have Ball"}},
        {"phantom blinks: cooling down first", SkillStyle::Phantom, true, false, false, true, -1, false,
         [](SkillPlayer& s) { s.blinkCD = 3; }, {"Cooldown!"}},
        {"phantom never dashes", SkillStyle::Phantom, true, false, false, false, -1, false,
         [](SkillPlayer& s) { s.dashCD = 2; }, {}},
        {"fake-out needs the ball", SkillStyle::Fakeout, false, true, false, false, -1, false,
         [](SkillPlayer&) {}, {"Requires ball"}},
        {"trickster fakes too", SkillStyle::Trickster, false, true, false, false, -1, false,
         [](SkillPlayer&) {}, {"Requires ball"}},
        {"fake input while locked", SkillStyle::Fakeout, false, true, false, false, 0.3f, false,
         [](SkillPlayer&) {}, {}},
        {"other styles have no fake", SkillStyle::Clutch, false, true, false, false, -1, false,
         [](SkillPlayer&) {}, {}},
        {"zone while locked", SkillStyle::Zone, false, true, false, false, 0.3f, false,
         [](SkillPlayer& s) { s.zoneCD = 12.7f; }, {"Cooldown 12s"}},
        {"zone while celebrating", SkillStyle::Zone, false, true, false, false, -1, true,
         [](SkillPlayer& s) { s.zoneCD = 12.7f; }, {}},
        {"dunker dunks in without the ball", SkillStyle::Dunker, false, false, true, false, -1, false,
         [](SkillPlayer&) {}, {"Dunk too far!"}},
        {"double time dunks in", SkillStyle::DoubleTime, false, false, true, false, -1, false,
         [](SkillPlayer&) {}, {"Dunk too far!"}},
        {"anchor jump-tackles", SkillStyle::Anchor, false, false, true, false, -1, false,
         [](SkillPlayer& s) { s.JumpTackleCD = 4; }, {"Cooldown!"}},
        {"other styles have neither", SkillStyle::Breakthrough, false, false, true, false, -1, false,
         [](SkillPlayer&) {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Loose();
        Put(kMid, kRedRim);
        if (r.holding) Hold();
        sk->currentStyle = r.style;
        // Everything is made ready first and prepare then spoils what its row needs, so nothing
        // carries over from the row before.
        sk->dashCD = sk->blinkCD = sk->zoneCD = sk->fakeCD = sk->JumpTackleCD = sk->DunkCD = -1;
        // An open double-time window would let a dash past its cooldown and hide the refusal.
        sk->doubleTimeBuffer = -1;
        r.prepare(*sk);
        // Set after the steps in Put and Hold, which would otherwise run the timer down before the
        // input arrives.
        me->ActionTimer = r.action;
        me->Celebrating = r.celebrating;
        me->KickCooldownTimer = 1;  // no dribble
        GameplayInput in;
        in.SpaceHold = r.space;
        in.XHold = r.x;
        // The space and X moves are triggered by letting go of the right button while the key is
        // held, so the release is sent with either key.
        in.RightClickUp = r.space || r.x;
        in.LeftClickUp = r.leftUp;
        Mark();
        // Called directly and without a frame in between, so the state prepared above is exactly
        // what the rules see.
        me->ProcessInput(in);
        EXPECT_EQ(NewNotices(), r.notices);
        // Left on, it would block the moves while the next row is being prepared.
        me->Celebrating = false;
    }
}

// ------------------------------------------------------------------------------- refusals
TEST_F(SkillTest, EachMoveRefusesWithItsNoticeInItsOrderAndLeavesItsCooldown) {
    // The rows fix which refusal wins when two apply: distance before cooldown for the dunk-in,
    // the own hoop before cooldown for the jump tackle, the ball before cooldown for the fake-out.
    // They also fix the limits. A dunk-in passes at 5.9 and fails at 6.1, a cooldown of exactly 0
    // is ready, and one of 0.4 still refuses and reads as 0s.
    struct Row {
        const char* what;
        Vec3 at;
        bool holding;
        void (*prepare)(SkillPlayer&);
        // A pointer to a member function, so one loop can call different moves on the same
        // character.
        void (SkillPlayer::*move)();
        const char* notice;  // nullptr: accepted
    } rows[] = {
        {"dunk-in at 5.9 from the hoop", kRedRim + Vec3(5.9f, -3.05f, 0), false, [](SkillPlayer&) {},
         &SkillPlayer::DunkIn, nullptr},
        {"dunk-in at 6.1", kRedRim + Vec3(6.1f, -3.05f, 0), false, [](SkillPlayer&) {}, &SkillPlayer::DunkIn,
         "Dunk too far!"},
        {"dunk-in too far beats its cooldown", kRedRim + Vec3(6.1f, -3.05f, 0), false,
         [](SkillPlayer& s) { s.DunkCD = 1; }, &SkillPlayer::DunkIn, "Dunk too far!"},
        {"dunk-in cooling down", kRedRim + Vec3(3, -3.05f, 0), false, [](SkillPlayer& s) { s.DunkCD = 1; },
         &SkillPlayer::DunkIn, "Cooldown!"},
        {"jump tackle under the own hoop", kBlueRim + Vec3(-5, -3.05f, 0), false,
         [](SkillPlayer& s) { s.JumpTackleCD = 3; }, &SkillPlayer::JumpTackle, "Too close to your hoop"},
        {"jump tackle away from it", kBlueRim + Vec3(-9, -3.05f, 0), false, [](SkillPlayer&) {},
         &SkillPlayer::JumpTackle, nullptr},
        {"fake-out with the ball but cooling down", kMid, true, [](SkillPlayer& s) { s.fakeCD = 1; },
         &SkillPlayer::Fakeout, "Cooldown!"},
        {"fake-out without the ball, cooling down too", kMid, false, [](SkillPlayer& s) { s.fakeCD = 1; },
         &SkillPlayer::Fakeout, "Requires ball"},
        {"zone with 0.4 s left", kMid, false, [](SkillPlayer& s) { s.zoneCD = 0.4f; }, &SkillPlayer::OpenZone,
         "Cooldown 0s"},
        {"dash ready at exactly 0", kMid, false, [](SkillPlayer& s) { s.dashCD = 0; }, &SkillPlayer::Dash,
         nullptr},
        {"double time's window lets a dash past its cooldown", kMid, false,
         [](SkillPlayer& s) {
             // The cooldown alone would refuse this dash; the 0.2 s left of the window let it
             // through.
             s.dashCD = 2.7f;
             s.doubleTimeBuffer = 0.2f;
         },
         &SkillPlayer::Dash, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Loose();
        // The previous row's accepted move ends here: its approach or leap would carry the
        // character on, and its slam would throw the ball handed over next.
        sk->CancelInvoke();
        sk->dunking = false;
        me->_moveVelocity = Vec3(0.0f);
        me->anim->animator().Play("NormalMovement");
        Put(r.at, kRedRim);
        if (r.holding) Hold();
        sk->dashCD = sk->blinkCD = sk->zoneCD = sk->fakeCD = sk->JumpTackleCD = sk->DunkCD = -1;
        sk->doubleTimeBuffer = -1;
        r.prepare(*sk);
        // Taken after the last step, so the comparison below can be exact: no time passes between
        // the two snapshots.
        const float before[] = {sk->dashCD, sk->fakeCD, sk->zoneCD, sk->JumpTackleCD, sk->DunkCD};
        Mark();
        (sk->*r.move)();
        // An accepted move must show no notice at all, which is why the null case compares with an
        // empty list.
        EXPECT_EQ(NewNotices(), r.notice ? std::vector<std::string>{r.notice} : std::vector<std::string>{});
        if (r.notice) {
            const float after[] = {sk->dashCD, sk->fakeCD, sk->zoneCD, sk->JumpTackleCD, sk->DunkCD};
            // The number in the message follows the order of the arrays: 0 dash, 1 fake-out, 2
            // zone, 3 jump tackle, 4 dunk-in.
            for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << "cooldown " << i;
        }
    }
}

TEST_F(SkillTest, ADashRefusalIsTheCharactersOwnNoticeSoABotShowsNone) {
    sk->dashCD = 2;
    sk->doubleTimeBuffer = -1;
    me->isBot = true;
    Mark();
    sk->Dash();
    EXPECT_TRUE(NewNotices().empty());
    me->isBot = false;
    // No frame has run since the bot's try, so the cooldown is the same and isBot is the one thing
    // that differs. The mark is not moved either, so the single notice found also confirms the
    // bot's silence.
    sk->Dash();
    EXPECT_EQ(NewNotices(), std::vector<std::string>{"Cooldown!"});
}

TEST_F(SkillTest, BallChecksAndTheShotsBlinkFloor) {
    Mark();
    EXPECT_FALSE(sk->BallPossess());
    EXPECT_TRUE(sk->BallNoPossess());
    Hold();
    EXPECT_TRUE(sk->BallPossess());
    EXPECT_FALSE(sk->BallNoPossess());
    // Four checks give two notices, because a check that succeeds says nothing. The order is that
    // of the two failures.
    EXPECT_EQ(NewNotices(), (std::vector<std::string>{"Requires ball", "Cannot be used with ball"}));
    Put(kRedRim + Vec3(17, -3.05f, 0), kRedRim);
    sk->blinkCD = 0.2f;
    // Made ready so that the shot is not turned away before it reaches the blink cooldown.
    me->LeftClickCooldown = -1;
    me->ShootBallLeftClick();
    // The cooldown stood at 0.2, so a value of at least 1.5 shows that the shot raised it.
    EXPECT_GE(sk->blinkCD, 1.5f) << "a shot with the ball keeps the blink away for 1.5 s";
}

// --------------------------------------------------------------------------------- upkeep
TEST_F(SkillTest, CooldownsRunDownEveryFrameAndNoCdKeepsTheDashReady) {
    sk->dashCD = sk->blinkCD = sk->fakeCD = sk->zoneCD = sk->JumpTackleCD = sk->DunkCD = sk->AngkleBreakCD = 1;
    sk->doubleTimeBuffer = 1;
    g.StepSeconds(0.5);
    for (float cd : {sk->dashCD, sk->doubleTimeBuffer, sk->blinkCD, sk->fakeCD, sk->zoneCD, sk->JumpTackleCD,
                     sk->DunkCD, sk->AngkleBreakCD})
        EXPECT_NEAR(cd, 0.5f, 0.02f);
    g.StepSeconds(2.0);
    // After 2.5 s a cooldown that began at 1 stands near -1.5. It is not held at 0, so code that
    // asks for readiness must compare with zero and not test for equality.
    EXPECT_LT(sk->dashCD, -1.4f) << "cooldowns keep counting below 0";

    sk->NoCD = true;
    sk->dashCD = 3;
    g.Step();
    // One frame is enough: the 3 set above is replaced by exactly -1 and not merely counted down.
    EXPECT_EQ(sk->dashCD, -1.0f);
    Mark();
    sk->Dash();
    EXPECT_TRUE(NewNotices().empty());
}

TEST_F(SkillTest, ABotOrAProxyRunsOnlyTheDashClocks) {
    Player* other = Spawn(Vec3(0, 0, 6), Team::Red);
    ASSERT_NE(other, nullptr);
    // Set by hand on a spawned character, so its per-frame upkeep takes the bot's path from the
    // next step on.
    other->isBot = true;
    SkillPlayer& s = *other->skill;
    s.dashCD = s.doubleTimeBuffer = s.blinkCD = s.fakeCD = 1;
    g.StepSeconds(0.5);
    EXPECT_NEAR(s.dashCD, 0.5f, 0.02f);
    EXPECT_NEAR(s.doubleTimeBuffer, 0.5f, 0.02f);
    // Exactly 1, since these clocks are not touched at all for a bot; the two dash clocks above
    // have lost half a second.
    EXPECT_EQ(s.blinkCD, 1.0f);
    EXPECT_EQ(s.fakeCD, 1.0f);
}

TEST_F(SkillTest, AnkleBreakReadyIsShownOncePerCharge) {
    // Counts from the last Mark, so each phase below marks first and then reads its own notices.
    auto readies = [&] {
        int n = 0;
        for (const std::string& t : NewNotices()) n += t == "ANGKLEBREAK READY";
        return n;
    };
    sk->currentStyle = SkillStyle::None;
    sk->AngkleBreakCD = 0.1f;
    Mark();
    g.StepSeconds(1.0);
    EXPECT_EQ(readies(), 0) << "only the ankle breaker is told";

    sk->currentStyle = SkillStyle::AngkleBreaker;
    // The flag records that the charge has been announced. It is cleared because the earlier phase
    // may have left it set, which would keep the notice from showing.
    sk->angkleReady = false;
    sk->AngkleBreakCD = 0.1f;
    Mark();
    // Half of the 0.1 s cooldown, so the notice must not have come yet.
    g.StepSeconds(0.05);
    EXPECT_EQ(readies(), 0) << "not before the cooldown runs out";
    // About two seconds pass with the cooldown run out, and still there is a single notice: the
    // flag keeps it from repeating in each frame.
    g.StepSeconds(2.0);
    EXPECT_EQ(readies(), 1);
    EXPECT_TRUE(sk->angkleReady);
    // A break spends the charge; the next one is told again once.
    sk->AngkleBreakCD = 10;
    sk->angkleReady = false;
    Mark();
    // Stops 0.1 s short of the ten seconds. The next three seconds cross the end of the cooldown
    // and leave time for a repeat to show, if there were one.
    g.StepSeconds(9.9);
    EXPECT_EQ(readies(), 0);
    g.StepSeconds(3.0);
    EXPECT_EQ(readies(), 1);
}

// ------------------------------------------------------------------------------ searches
TEST_F(SkillTest, TheReceiverIsTheFarthestTeamMateInTheBoxAndNeverAnOpponent) {
    // The character looks along negative x. Two team-mates are ahead at -5 and -12, an opponent is
    // farther still at -15, and one team-mate stands behind at 6, so distance, team and direction
    // are each tested by somebody.
    Put(kMid, Vec3(-10, 0, 0));  // facing -x
    g.Step(5);
    Player* nearMate = Spawn(Vec3(-5, 0, 0.5f), Team::Blue);
    Player* farMate = Spawn(Vec3(-12, 0, -1), Team::Blue);
    Player* foe = Spawn(Vec3(-15, 0, 0), Team::Red);
    Player* behind = Spawn(Vec3(6, 0, 0), Team::Blue);
    ASSERT_TRUE(nearMate && farMate && foe && behind);
    g.Step(3);
    EXPECT_EQ(sk->DetectPlayerFunc(), farMate);
    // With both team-mates ahead moved to Red, the one behind is the last left on Blue, so a null
    // result shows that the search does not look backwards.
    farMate->TeamID = Team::Red;
    nearMate->TeamID = Team::Red;
    g.Step(3);
    Player* found = sk->DetectPlayerFunc();
    EXPECT_EQ(found, nullptr) << "opponents only; found " << (found == behind ? "the one behind" : found == me ? "itself" : "another");
}

TEST_F(SkillTest, TheNearbyTeamMateSearchFindsOneInRangeOrSaysOneIsNeeded) {
    Put(kMid, Vec3(-10, 0, 0));
    // About 3.2 units from the character, so the search at 4 finds this one and the search at 2
    // does not. The opponent below is about 1.8 away, inside both ranges, and must not be returned
    // by either.
    Player* mate = Spawn(Vec3(3, 0, 0), Team::Blue);
    Spawn(Vec3(-1.5f, 0, 0), Team::Red);
    ASSERT_NE(mate, nullptr);
    g.Step(3);
    Mark();
    EXPECT_EQ(sk->DetectTeammateSphere(4.0f), mate);
    EXPECT_EQ(sk->DetectTeammateSphere(2.0f), nullptr);
    // One notice from two searches: the successful one is silent.
    EXPECT_EQ(NewNotices(), std::vector<std::string>{"Teammate nearby needed"});
}

}  // namespace
}  // namespace hw::test
