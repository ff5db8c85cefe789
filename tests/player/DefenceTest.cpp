// Defence: the stance toggle and the side dash, steals judged on the holder's client with the
// thief's credit, the high box that catches a loose ball and swats a fresh one or a held one,
// steals across two clients (a restart's receiver tackled before the ball is its client's too),
// and the holder that left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/Team.h"
#include "economy/CurrencyManager.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "match/PredictorAdjust.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/kcc/KCC.h"
#include "platform/render/MeshRenderer.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Reads layer 0 of the animator and copies the state's name, so the result compares by value with
// a literal and stays readable after later steps.
std::string StateOf(Player* p) {
    return std::string(p->anim->animator().CurrentStateInfo(0).name);
}

// Searches the world's notice events for the whole JSON field, closing quote included, so "TACKLE
// +200" would not match a notice reading "TACKLE +2000". The text goes in unescaped, and a space
// after the colon in the event format would stop every match.
bool HasNotice(World& w, std::string_view text) {
    for (const std::string& line : EventsIn(w, "notice"))
        if (line.find("\"text\":\"" + std::string(text) + "\"") != std::string::npos) return true;
    return false;
}

// Single-player fixture: each test gets a fresh SoloGame with the local character on Blue, and
// brings in rivals on Red or team-mates on Blue. The helpers step the world themselves, so any
// timer a test depends on has to be set after they return.
class DefenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests use me without
        // checking it again.
        ASSERT_TRUE(g.Start());
        g.StepSeconds(1.0);  // on the court, every timer ready
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
    }
    Ball& ball() { return g.ball(); }
    // A further character that keeps its side and place.
    Player* Spawn(Vec3 at, Team team) {
        Player* p = g.SpawnCharacter(at, team);
        // Cancels the pending single-player team choice before the first step, so that it cannot
        // replace the side asked for here.
        if (p) p->CancelInvoke(&Player::SetSinglePlayerTeam);
        g.Step();
        return p;
    }
    void Hand(Player* p) {
        ball().Rpc_ChangePossesorToAll(p->Object());
        g.Step();
    }
    // A human defender of the other side, a step in front of the holder and facing it the way
    // its camera looks (the stance turns it to the camera), stance on.
    Player* DefenderInFrontOf(Player* holder) {
        // The look is flattened to the ground and normalised so the offset is exactly one unit.
        // With a look along -x and the holder at x = 0, the defender stands at x = 1 and faces -x,
        // straight at the holder.
        const Vec3 f = math::Normalized(Vec3(cameraForward().x, 0.0f, cameraForward().z));
        Player* d = Spawn(holder->transform().position() - f * 1.0f, Team::Red);
        d->kcc->SetLookRotation(math::LookRotation(f));
        // Set directly, past Tackle and its cooldowns, and after Spawn's step, so no steal can
        // happen before the caller has set the ball's grace.
        d->TackleStance = true;
        return d;
    }
    Vec3 cameraForward() { return me->cam->transform().forward(); }
    // The holder's grace gone, the ball in its hands, then the given seconds.
    bool StillHolds(Player* holder, float seconds) {
        // Steps first and looks once at the end, so it also serves to ask whether the ball has
        // passed to someone else by then; a change and a change back in between would go
        // unnoticed.
        g.StepSeconds(seconds);
        return ball().curPossesor() == holder;
    }

    SoloGame g;
    Player* me = nullptr;
};

// ---------------------------------------------------------------------------- stance and dash
TEST_F(DefenceTest, TheTackleKeyTogglesTheStanceOnlyWithEveryDirectionKeyUpAndDashesWithOne) {
    // The key is a pointer to a member of GameplayInput, so one loop can press a different field
    // in each row.
    struct Row {
        const char* held;
        std::uint8_t GameplayInput::*key;  // nullptr: none
        const char* dashAnim;  // the side the dash goes to ("" straight on: either), nullptr: no dash
    } rows[] = {
        {"none", nullptr, nullptr},
        {"E", &GameplayInput::EHold, "BlockR"},
        {"Q", &GameplayInput::QHold, "BlockL"},
        {"Space", &GameplayInput::SpaceHold, ""},
        {"X", &GameplayInput::XHold, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.held);
        me->TackleStance = false;
        // Negative means run out: both timers are cleared for each row, otherwise the previous
        // row's dash would still be blocking this one.
        me->tackleStanceCD = me->sideDashTimer = -1.0f;
        GameplayInput in;
        in.Shift = 1;
        if (r.key) in.*(r.key) = 1;
        me->Tackle(in);
        g.Step();
        const bool dashed = r.dashAnim != nullptr;
        EXPECT_EQ(me->TackleStance.Get(), true) << "toggled on, or switched on by the dash";
        // The lock is 0.6 s after a dash and 0.3 s after a plain toggle. The tolerance of 0.05
        // leaves room for the one step already taken, about 0.017 s.
        EXPECT_NEAR(me->tackleStanceCD, dashed ? 0.6f : 0.3f, 0.05f);
        EXPECT_NEAR(me->sideDashTimer, dashed ? 0.5f : -1.0f, 0.05f);
        if (dashed) {
            const std::string side = StateOf(me);
            // Tests the first character: an empty name means a dash straight on, which may play
            // either side's animation. The null row never gets here, because dashed is false for
            // it.
            if (*r.dashAnim)
                EXPECT_EQ(side, r.dashAnim);
            else
                EXPECT_TRUE(side == "BlockR" || side == "BlockL") << side;
            // Allows 1.1 to 1.7 times TackleSpeed around the nominal 1.4, since a step has passed
            // since the dash began.
            EXPECT_NEAR(glm::length(me->_moveVelocity), me->TackleSpeed * 1.4f, me->TackleSpeed * 0.3f);
        }
    }
    // With the stance on, the bare key switches it off again.
    me->tackleStanceCD = me->sideDashTimer = -1.0f;
    GameplayInput bare;
    bare.Shift = 1;
    me->Tackle(bare);
    EXPECT_FALSE(me->TackleStance.Get());
}

TEST_F(DefenceTest, ADashNeedsADirectionAndWaitsSixTenthsAfterADashAndThreeAfterAToggle) {
    GameplayInput right;
    right.EHold = 1;
    // Tries a real dash and reports whether it was accepted, so a true result also starts a new
    // lock. It looks for a jump in the timer, not a positive value, because an earlier dash may
    // have left some time on it.
    auto dashes = [&] {
        const float before = me->sideDashTimer;
        me->TackleDash(right, false);
        return me->sideDashTimer > before + 0.1f;
    };
    me->tackleStanceCD = me->sideDashTimer = -1.0f;
    // Both timers have just been cleared, so the missing direction is the one thing left that can
    // refuse this dash.
    EXPECT_FALSE([&] { me->TackleDash(GameplayInput{}, false); return me->sideDashTimer > 0.0f; }())
        << "no direction: nothing";
    EXPECT_FALSE(me->TackleStance.Get());
    ASSERT_TRUE(dashes());
    // The waits add up across the refused attempt: 0.5 s is inside the 0.6 s lock, and 0.15 s more
    // makes 0.65 s, just past it.
    g.StepSeconds(0.5);
    EXPECT_FALSE(dashes()) << "0.5 s after a dash";
    g.StepSeconds(0.15);
    EXPECT_TRUE(dashes()) << "0.65 s after it";

    // Outlasts the second dash's lock. The stance is then switched off by hand, so the bare key
    // turns it on and starts the shorter 0.3 s lock.
    g.StepSeconds(1.0);
    me->TackleStance = false;
    GameplayInput bare;
    bare.Shift = 1;
    me->Tackle(bare);  // the toggle
    ASSERT_TRUE(me->TackleStance.Get());
    g.StepSeconds(0.2);
    EXPECT_FALSE(dashes()) << "0.2 s after a toggle";
    g.StepSeconds(0.15);
    EXPECT_TRUE(dashes()) << "0.35 s after it";
}

TEST_F(DefenceTest, TheStanceBoxAndAnimatorFollowTheStanceAndNeverWhileHolding) {
    Player* rival = Spawn(Vec3(-4, 0, 4), Team::Red);
    for (Player* p : {me, rival}) {
        SCOPED_TRACE(p == me ? "own" : "opponent");
        p->TackleStance = true;
        g.Step(3);
        EXPECT_TRUE(p->TackleStanceHitbox->activeSelf());
        EXPECT_EQ(StateOf(p), "TackleStance");
        Hand(p);
        g.Step(2);
        EXPECT_FALSE(p->TackleStance.Get()) << "a holder is never in the stance";
        EXPECT_FALSE(p->TackleStanceHitbox->activeSelf());
        // Puts the ball down far from both characters, so the next pass starts without a holder.
        ball().ShootBall(Vec3(10, 1, 10), Vec3(0.0f), Vec3(0.0f), 0, false);
        g.Step();
    }
}

// ------------------------------------------------------------------------------------- steals
TEST_F(DefenceTest, AHolderWithinHalfASecondOfAThrowOrStealCannotBeTackledThenLosesTheBall) {
    Hand(me);
    Player* thief = DefenderInFrontOf(me);
    // Set after the defender is in place, since spawning steps the world and would use up part of
    // the grace.
    ball().IframesTackleBallHolder = 0.5f;  // as a shot, a pass or a steal leaves it
    // 0.45 s is still inside the 0.5 s grace; the next 0.15 s brings the total to 0.6 s, past it,
    // and by then the thief must have the ball.
    EXPECT_TRUE(StillHolds(me, 0.45f)) << "the grace holds";
    ASSERT_TRUE(StillHolds(thief, 0.15f)) << "then the defender's box takes it";
    EXPECT_TRUE(HasNotice(*g.world, "LOST BALL -50"));
    EXPECT_TRUE(HasNotice(*g.world, "TACKLE +200"));
    EXPECT_EQ(me->score.Get(), 0) << "no points are deducted";
    EXPECT_EQ(thief->score.Get(), 0) << "nor added";
    EXPECT_FALSE(thief->TackleStance.Get());
    // The first grace of 0.5 s would be spent after the 0.6 s stepped, so a value above 0.3 can
    // only come from a new one started by the steal.
    EXPECT_GT(ball().IframesTackleBallHolder, 0.3f) << "the thief's own grace";
    EXPECT_EQ(StateOf(thief), "Tackle");
    // Straight back into the thief: its grace keeps the ball.
    me->TackleStance = true;
    // Three steps are about 0.05 s, well within the thief's remaining grace.
    g.Step(3);
    EXPECT_EQ(ball().curPossesor(), thief);
}

TEST_F(DefenceTest, AStealRightAfterABlockGivesTheBallWithoutTheNoticeOrTheLunge) {
    Hand(me);
    Player* thief = DefenderInFrontOf(me);
    // The wait below is 0.1 s, so about 0.3 s of this is left when the steal is judged and the
    // block still counts as recent.
    thief->isBallHitboxHitTimer = 0.4f;  // it blocked a moment ago
    ball().IframesTackleBallHolder = -1.0f;
    ASSERT_TRUE(StillHolds(thief, 0.1f));
    EXPECT_FALSE(HasNotice(*g.world, "TACKLE +200"));
    EXPECT_TRUE(HasNotice(*g.world, "LOST BALL -50"));
    EXPECT_NE(StateOf(thief), "Tackle");
}

TEST_F(DefenceTest, TheBallIsAskedForAgainAFifthAndTwoFifthsOfASecondLaterOnlyFromTheOtherSide) {
    Player* rival = Spawn(Vec3(-4, 0, 4), Team::Red);
    Player* mate = Spawn(Vec3(4, 0, 4), Team::Blue);
    struct Row {
        const char* from;
        Player* last;
        bool again;
    } rows[] = {{"an opponent", rival, true}, {"nobody", nullptr, true}, {"a team-mate", mate, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.from);
        ball().ShootBall(Vec3(10, 1, 10), Vec3(0.0f), Vec3(0.0f), 0, false);
        // Written after the shot, so that the row's value is the one StealSuccess sees, whatever
        // the shot did to it.
        ball().lastPossesedByClientSide = r.last;
        me->StealSuccess();
        EXPECT_EQ(ball().curPossesor(), me) << "the first request, granted at once here";
        EXPECT_EQ(me->IsInvoking(&Player::GKSAVEREQUEST), r.again);
        // 0.3 s falls between the repeats at 0.2 s and 0.4 s, so one must still be pending; the
        // next 0.15 s reaches 0.45 s, when none may be left. For a team-mate's ball nothing is
        // scheduled at any point.
        g.StepSeconds(0.3);
        EXPECT_EQ(me->IsInvoking(&Player::GKSAVEREQUEST), r.again) << "the one at 0.4 s is still to come";
        g.StepSeconds(0.15);
        EXPECT_FALSE(me->IsInvoking(&Player::GKSAVEREQUEST));
    }
}

// -------------------------------------------------------------------------------- the high box
class HighBoxTest : public DefenceTest {
protected:
    // Our side block's high box open, put where the ball is (as a jump there would).
    void BlockAt(Vec3 ballAt) {
        // Plays the block directly and gives the animation five steps to open the box. The box is
        // then moved instead of the character, and both hit timers are cleared so an earlier
        // contact cannot suppress this one. The caller steps the world afterwards to let the
        // contact happen.
        me->PlayAnimation("BlockR", 0.0f);
        g.Step(5);
        ASSERT_TRUE(me->BlockUpHitbox->activeSelf()) << "the side block opens the high box";
        me->BlockUpHitbox->transform().SetPosition(ballAt);
        me->isBallHitboxHitTimer = -1.0f;
        ball().IframesBlockClientSided = -1.0f;
    }
    void Loose(Vec3 at, float looseFor) {
        ball().ShootBall(at, Vec3(0.0f), Vec3(0.0f), 0, false);
        // Set after the shot so the row's value stands. BlockAt then takes five steps, about 0.08
        // s, so a ball set to 0.4 s is at about 0.48 s when the box reaches it, still under the
        // half second.
        ball().TimeSincePossess = looseFor;
    }
    const Vec3 at{-6.0f, 3.0f, 6.0f};
};

TEST_F(HighBoxTest, ABallLooseForHalfASecondIsCaughtAFresherOneIsSwattedAway) {
    struct Row {
        float looseFor;
        bool caught;
    } rows[] = {{1.0f, true}, {0.55f, true}, {0.4f, false}, {0.0f, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.looseFor);
        g.StepSeconds(1.0);  // the last block's lock and swat grace over
        // A swatted row leaves this flag on, and the row after it needs a ball that can be
        // touched.
        ball().IsIframe = false;
        Loose(at, r.looseFor);
        BlockAt(at);
        g.Step(2);
        EXPECT_EQ(StateOf(me), r.caught ? "JumpCatch" : "BlockUp");
        if (r.caught) {
            g.Step(2);
            EXPECT_EQ(ball().curPossesor(), me);
            ball().ShootBall(Vec3(10, 1, 10), Vec3(0.0f), Vec3(0.0f), 0, false);
        } else {
            EXPECT_EQ(ball().curPossesor(), nullptr);
            EXPECT_TRUE(ball().IsIframe.Get()) << "nobody may take a swatted ball for a moment";
            const float speed = glm::length(ball().Velocity());
            EXPECT_GE(speed, 9.0f);
            EXPECT_LE(speed, 20.5f);
        }
        EXPECT_FALSE(HasNotice(*g.world, "INTERCEPT +100")) << "a loose ball had no opponent's hands";
    }
}

TEST_F(HighBoxTest, ABallInAnOpponentsHandsIsKnockedOutWithTheBlockNotice) {
    Player* rival = Spawn(Vec3(-8, 0, 8), Team::Red);
    Hand(rival);
    // Confirms the ball is known as an opponent's before the block, the condition that sets this
    // case apart from a loose ball.
    ASSERT_EQ(ball().lastPossesedByClientSide.get(), rival);
    const int before = CustomizationManager::Instance(*g.world)->intercepts;
    const int coins = CurrencyManager::Instance(*g.world)->currentMoney;
    // The position is read before BlockAt's own steps, which works because the rival stands still
    // with the ball.
    BlockAt(ball().transform().position());
    g.Step(2);
    EXPECT_EQ(ball().curPossesor(), nullptr) << "out of his hands";
    EXPECT_EQ(StateOf(me), "BlockUp");
    EXPECT_TRUE(HasNotice(*g.world, "BLOCK +100"));
    EXPECT_EQ(me->score.Get(), 100);
    // Against bots an interception pays a third of its 20 coins and the career does not count it.
    EXPECT_EQ(CurrencyManager::Instance(*g.world)->currentMoney, coins + 6);
    EXPECT_EQ(CustomizationManager::Instance(*g.world)->intercepts, before);

    // A team-mate's ball is never touched by the high box.
    Player* mate = Spawn(Vec3(8, 0, 8), Team::Blue);
    // Lets the first block and the swatted ball's grace run out, so that an untouched ball here is
    // due to the holder's side and not to leftover timers.
    g.StepSeconds(1.0);
    Hand(mate);
    BlockAt(ball().transform().position());
    g.Step(2);
    EXPECT_EQ(ball().curPossesor(), mate);
}

// ------------------------------------------------------------------------------- the holder left
TEST_F(DefenceTest, ABallWhoseHolderLeftIsNoLongerHeldAndFalls) {
    Player* p = Spawn(Vec3(3, 0, 3), Team::Red);
    Hand(p);
    ASSERT_TRUE(ball().IsKinematic());
    // The character is gone after this, so p is not used again.
    g.runner->Despawn(p->Object());
    g.Step();
    // Runs the check directly instead of waiting for the game to call it.
    ball().MCCheck();
    EXPECT_FALSE(ball().IsKinematic()) << "a gone holder holds nothing";
    const float y = ball().transform().position().y;
    g.StepSeconds(0.3);
    EXPECT_LT(ball().transform().position().y, y - 0.1f) << "it falls";
}

// --------------------------------------------------------------------------- across clients
class DefenceNetTest : public ::testing::Test {
protected:
    // Each client has its own world, joined through the harness's relay. A Player or Ball pointer
    // belongs to one world and must not be compared with one from another; Seen translates between
    // them.
    DefenceNetTest() : h(GameSchema()) {}
    Harness::Client& Join(std::string name, bool blue) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.03, 0, 0}));
        // EXPECT is used because gtest's ASSERT macros need a function returning void, and this
        // one returns the client.
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
        GameManagerIn(*c.world)->SelectTeam(blue);
        h.Step(40);  // the side and its spawn point
        return c;
    }
    // Finds the viewer's copy of the other client's character by its network id, which is the same
    // in both worlds.
    Player* Seen(Harness::Client& viewer, Harness::Client& whose) {
        return CharacterIn(*viewer.world, LocalPlayerIn(*whose.world)->Object()->Id());
    }
    // On `c`: the tackle key with every direction key up, then a walk at `holder` for a while.
    void WalkInStanceAt(Harness::Client& c, Player* holder) {
        Player* defender = LocalPlayerIn(*c.world);
        const Vec3 towards = holder->transform().position() - defender->transform().position();
        // With x before z, yaw 0 looks along +z and 90 along +x: a holder 3 units away on +x gives
        // 90. The direction is taken once, so the holder has to stand still during the walk.
        const float yaw = glm::degrees(std::atan2(towards.x, towards.z));
        const ParsedScript script = ParseScript("0.0 look 0 " + std::to_string(yaw) +
                                                "\n"
                                                "0.1 key LeftShift down\n"
                                                "0.2 key LeftShift up\n"
                                                "0.6 axis Vertical 1\n"
                                                "3.0 axis Vertical 0\n");
        ASSERT_TRUE(script.ok()) << script.ErrorText();
        auto& scripted = Controls::Install(*c.world).AddSource(std::make_unique<ScriptedInput>(script.events));
        // Script times count from the client's present frame, so 0.1 means a tenth of a second
        // from now and not from when the client started.
        scripted.SetOrigin(c.world->time().frameTime);
        // Returns as soon as the stance is on, before the walk at 0.6 s begins; the caller's own
        // stepping plays the rest. A failed ASSERT here leaves this helper but not the test that
        // called it.
        ASSERT_TRUE(h.StepUntil([&] { return defender->TackleStance.Get(); }, 60)) << "the stance is on";
    }
    // Counts the lines that contain the needle, so two hits in one line count once.
    static std::size_t Count(const std::vector<std::string>& lines, std::string_view needle) {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        }));
    }
    Harness h;
};

TEST_F(DefenceNetTest, ADefenderInTheStanceWalksIntoTheHolderAndBothClientsAgreeItHoldsTheBall) {
    auto& a = Join("a", true);
    auto& b = Join("b", false);
    Player* holder = LocalPlayerIn(*a.world);
    Player* defender = LocalPlayerIn(*b.world);
    ASSERT_EQ(Seen(b, a)->TeamID.Get(), Team::Blue);
    ASSERT_EQ(Seen(a, b)->TeamID.Get(), Team::Red);
    // a takes the ball and stands with it at its spawn point.
    Ball& onA = *BallIn(*a.world);
    // The take is announced from a's client, so a first becomes the ball's authority and waits for
    // the grant before sending it.
    onA.Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return onA.HasStateAuthority(); }, 60));
    onA.Rpc_ChangePossesorToAll(holder->Object());
    ASSERT_TRUE(h.StepUntil([&] { return BallIn(*b.world)->curPossesor() == Seen(b, a); }, 60));
    // 40 steps are about 0.67 s, longer than the half-second grace.
    h.Step(40);  // the holder's grace runs out

    WalkInStanceAt(b, holder);
    // Four seconds cover the script's walk, which ends at 3.0 s. The holder's world is checked
    // first because the tackle is judged there; the defender's follows over the network.
    ASSERT_TRUE(h.StepUntil([&] { return BallIn(*a.world)->curPossesor() == Seen(a, b); }, 60 * 4))
        << "the holder's client handed the ball to the defender";
    ASSERT_TRUE(h.StepUntil([&] { return BallIn(*b.world)->curPossesor() == defender; }, 60));
    // One more second, so that a late message handing the ball back would show.
    h.Step(60);
    EXPECT_EQ(BallIn(*a.world)->curPossesor(), Seen(a, b)) << "both agree, a second on";
    EXPECT_EQ(BallIn(*b.world)->curPossesor(), defender);
    EXPECT_TRUE(BallIn(*b.world)->HasStateAuthority()) << "the defender's requests took the ball over";
    EXPECT_TRUE(HasNotice(*b.world, "TACKLE +200"));
    EXPECT_FALSE(HasNotice(*a.world, "TACKLE +200"));
    EXPECT_TRUE(HasNotice(*a.world, "LOST BALL -50"));
}

// A restart's hand-off comes from the master's client, which keeps the ball; the receiver's own
// client judges the tackle and may say who holds the ball only once the ball is its own.
TEST_F(DefenceNetTest, AReceiverOfARestartTackledBeforeItOwnsTheBallLosesItOnceOnEveryScreen) {
    auto& a = Join("a", true);  // the master
    auto& b = Join("b", false);
    Player* defender = LocalPlayerIn(*a.world);
    Player* receiver = LocalPlayerIn(*b.world);
    Ball& onA = *BallIn(*a.world);
    Ball& onB = *BallIn(*b.world);
    // Takes a's copy of the receiver, since the call runs in a's world.
    GameManagerIn(*a.world)->ResetBall(Seen(a, b));
    ASSERT_TRUE(h.StepUntil([&] { return onB.curPossesor() == receiver; }, 60));
    ASSERT_TRUE(onA.HasStateAuthority()) << "the master's client keeps the ball it handed over";
    h.Step(40);  // the receiver's grace runs out

    WalkInStanceAt(a, Seen(a, b));
    // Both worlds have to agree in the same step; one screen running ahead of the other does not
    // end the wait.
    ASSERT_TRUE(h.StepUntil([&] { return onA.curPossesor() == defender && onB.curPossesor() == Seen(b, a); },
                            60 * 4))
        << "the tackle took the ball";
    h.Step(2 * 60);
    EXPECT_EQ(onA.curPossesor(), defender) << "both agree, two seconds on";
    EXPECT_EQ(onB.curPossesor(), Seen(b, a));
    EXPECT_TRUE(onA.HasStateAuthority()) << "the defender's requests took the ball over";
    // Exact counts, because a repeated tackle would leave the same final holder and show up only
    // as a second event or notice.
    EXPECT_EQ(EventsIn(*b.world, "steal").size(), 1u) << "one tackle, one steal";
    EXPECT_EQ(Count(EventsIn(*b.world, "notice"), "LOST BALL -50"), 1u);
    EXPECT_EQ(Count(EventsIn(*a.world, "notice"), "TACKLE +200"), 1u) << "one steal credit";
    EXPECT_EQ(h.Relay().Server().GetLog().Count(") refused: "), 0u) << "no client was struck";
}

TEST_F(DefenceNetTest, TheJerseyAndTheHoopsFollowTheSideChosenAfterSpawning) {
    auto& a = Join("a", true);
    auto& b = Join("b", false);
    // Both characters are checked in both worlds, so each jersey is seen by its owner and by the
    // opponent.
    for (auto* viewer : {&a, &b}) {
        SCOPED_TRACE(viewer->name);
        EXPECT_EQ(Seen(*viewer, b)->playerGFX->Slot(1)->GetColor("_Color"), TeamColor(Team::Red));
        EXPECT_EQ(Seen(*viewer, a)->playerGFX->Slot(1)->GetColor("_Color"), TeamColor(Team::Blue));
    }
    GameManager& onA = *GameManagerIn(*a.world);
    GameManager& onB = *GameManagerIn(*b.world);
    // The pull is set per client by its own side: the two worlds hold opposite values for the same
    // hoop, -30 for the viewer's own and 1 for the other.
    EXPECT_EQ(onA.bluePredict->attractionforce, -30.0f) << "a's own hoop pushes the ball away";
    EXPECT_EQ(onA.redPredict->attractionforce, 1.0f);
    EXPECT_EQ(onB.redPredict->attractionforce, -30.0f);
    EXPECT_EQ(onB.bluePredict->attractionforce, 1.0f);
}

}  // namespace
}  // namespace hw::test
