// Goals end to end on the real court: the hoop's watch and its delayed report, the report's
// cooldown, the score on the master client, the restart's spawn rotation and ball reset, the end
// screen with its MVP marks and the leave after it; the keeper-box marker's fade.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "bots/AIBot.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "common/TextLabel.h"
#include "frontend/UIGameMenu.h"
#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GK.h"
#include "match/GKBox.h"
#include "match/GameManager.h"
#include "match/MatchEvents.h"
#include "platform/Services.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"
#include "presentation/AudioManager.h"
#include "scene/Court.h"
#include "scene/CourtLayout.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Holds a free ball still 1.5 m above a rim centre, from where it drops straight through.
void DropThroughRim(Ball& ball, bool blueHoop) {
    ball.SetKinematic(false);
    ball.MoveTo(RimCentre(blueHoop) + Vec3(0.0f, 1.5f, 0.0f));
    ball.SetVelocity(Vec3(0.0f));
}

GKBox& WatchOf(World& w, bool blueHoop) {
    return *w.Find(blueHoop ? "BlueHoop" : "RedHoop")->GetComponent<GKBox>();
}

Vec3 At(const GameObject* o) {
    return o->transform().position();
}

bool Near(Vec3 a, Vec3 b, float tolerance = 0.02f) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z)) < tolerance;
}

// Turned towards `target` about the vertical.
bool Faces(const Player& p, const GameObject* target) {
    Vec3 to = At(target) - p.transform().position();
    to.y = 0.0f;
    Vec3 forward = p.transform().forward();
    forward.y = 0.0f;
    return glm::dot(glm::normalize(to), glm::normalize(forward)) > 0.9999f;
}

int Played(World& w, const std::string& sound) {
    const auto& played = AudioManager::instance(w)->played();
    return static_cast<int>(std::count(played.begin(), played.end(), sound));
}

// --------------------------------------------------------------------------- single player
class GoalSolo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(4.2);  // the side is taken and the first kick-off is over
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
    }
    // A bot character, as the bot spawner would leave it.
    Player* Bot(Vec3 at, Team team, const char* name) {
        Player* p = g.SpawnCharacter(at, team);
        EXPECT_NE(p, nullptr);
        p->gameObject().AddComponent<AIBot>();
        p->isBot = true;
        p->CancelInvoke(&Player::SetSinglePlayerTeam);  // a human's single-player side, not a bot's
        p->Nickname = name;
        return p;
    }
    // Steps until the report is accepted here; false if none within `seconds`.
    bool UntilGoal(double seconds = 1.5) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (g.gm().GoalScored) return true;
            g.Step();
        }
        return g.gm().GoalScored;
    }
    // Moves the local character off every spawn point, as play would.
    void Wander() {
        me->RPC_Teleport(Vec3(-3.0f, 0.0f, 8.0f), Vec3(0.0f));
        g.Step(2);
    }
    std::vector<std::string> Goals() { return EventsIn(*g.world, "goal"); }

    SoloGame g;
    Player* me = nullptr;
};

// Every step of a goal's sequence announced once, in order, at its moment after the goal; the
// board changes in the frame its event fires. A listener that is gone hears nothing.
TEST_F(GoalSolo, AGoalAnnouncesItsStepsInOrderAndAGoneListenerHearsNothing) {
    GameManager& gm = g.gm();
    MatchEvents& e = gm.events;
    struct Heard {
        std::string what;
        double at;
        std::string board;  // the kick-off words and Blue's score as the HUD showed them then
    };
    std::vector<Heard> heard;
    Connections links;
    auto note = [&](std::string what) {
        heard.push_back({std::move(what), g.Now(),
                         HudOf(gm).kickOfftext->text + "|" + HudOf(gm).BlueScoreText->text});
    };
    links += e.goalScored.Connect([&](bool blue, int score) {
        note(fmt::format("goal {} {}", blue ? "Blue" : "Red", score));
    });
    links += e.scoresShown.Connect([&](int blue, int red) { note(fmt::format("scores {}-{}", blue, red)); });
    links += e.goalTransition.Connect([&] { note("transition"); });
    links += e.goalSequenceOver.Connect([&] { note("restart"); });
    links += e.kickOff.Connect([&](const std::string& text, bool ends) { note("kickoff " + text + (ends ? " end" : "")); });
    {
        Connections gone;
        gone += e.goalScored.Connect([&](bool, int) { ADD_FAILURE() << "a destroyed listener was called"; });
    }
    const std::size_t hudListeners = e.notice.listenerCount();

    Wander();
    DropThroughRim(g.ball(), false);
    ASSERT_TRUE(UntilGoal());
    g.StepSeconds(5.2);
    ASSERT_EQ(heard.size(), 5u);
    const double t0 = heard[0].at;
    const std::vector<std::pair<std::string, double>> want{
        {"goal Blue 2", 0.0}, {"scores 2-0", 2.0}, {"transition", 3.7}, {"restart", 4.0}, {"kickoff START!", 5.0}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(heard[i].what, want[i].first);
        EXPECT_NEAR(heard[i].at - t0, want[i].second, 1.5 / 60.0) << heard[i].what;
    }
    // The HUD listened first: its board already shows what the event brought.
    EXPECT_EQ(heard[1].board, "START!|2");
    EXPECT_EQ(HudOf(gm).kickOfftext->text, "START!");

    // The HUD going away takes its listeners with it; the match goes on announcing.
    g.world->Destroy(&HudOf(gm).gameObject());
    g.Step();
    EXPECT_EQ(e.notice.listenerCount(), hudListeners - 1);
    const std::size_t notices = EventsIn(*g.world, "notice").size();  // the goal's own among them
    gm.Notification("PASS +100", 1.0f);
    EXPECT_EQ(EventsIn(*g.world, "notice").size(), notices + 1);
}

TEST_F(GoalSolo, ABallDroppedThroughTheRimScoresAndNobodyOnTheConcedingSideLeavesItAtRest) {
    GameManager& gm = g.gm();
    Wander();
    DropThroughRim(g.ball(), false);  // Red's hoop: Blue's goal
    ASSERT_TRUE(UntilGoal());
    EXPECT_EQ(gm.ScoreBlue.Get(), 2);
    EXPECT_EQ(gm.ScoreRed.Get(), 0);
    EXPECT_EQ(Played(*g.world, "Goal"), 1);
    EXPECT_GT(g.ball().IFramesPossess, 4.5f) << "nobody may pick the ball up during the celebration";
    ASSERT_EQ(Goals().size(), 1u);
    EXPECT_NE(Goals()[0].find("\"blueScored\":true,\"score\":2,\"scoreBlue\":2,\"scoreRed\":0"),
              std::string::npos)
        << Goals()[0];

    g.StepSeconds(1.9);
    EXPECT_EQ(HudOf(gm).BlueScoreText->text, "0") << "the board waits two seconds";
    g.StepSeconds(0.2);
    EXPECT_EQ(HudOf(gm).BlueScoreText->text, "2");
    g.StepSeconds(1.8);  // 3.9 s
    EXPECT_FALSE(g.world->log().Contains("ballreset"));
    EXPECT_TRUE(Near(me->transform().position(), Vec3(-3, 0, 8)));
    g.StepSeconds(0.15);  // just past the restart
    EXPECT_TRUE(Near(me->transform().position(), At(gm.team1Spawns[0])));
    EXPECT_TRUE(Faces(*me, gm.inGoalRed)) << "faces the hoop Blue attacks";
    EXPECT_TRUE(g.world->log().Contains("ballreset"));
    const Vec3 reset = At(gm.team2RedBallSpawn) + Vec3(0.0f, 0.5f, 0.0f);
    EXPECT_LT(glm::length(g.ball().transform().position() - reset), 0.05f);
    EXPECT_LT(glm::length(g.ball().Velocity()), 1.0f) << "placed at rest, only gravity since";
    EXPECT_EQ(g.ball().curPossesor(), nullptr);
    EXPECT_TRUE(gm.GoalScored.Get());
    g.StepSeconds(1.0);
    EXPECT_EQ(HudOf(gm).kickOfftext->text, "START!");
    EXPECT_FALSE(gm.GoalScored.Get());
}

TEST_F(GoalSolo, TheNetSlowsABallInsideEitherGoalVolumeOnly) {
    GameManager& gm = g.gm();
    Ball& ball = g.ball();
    for (GameObject* volume : {gm.inGoalRed, gm.inGoalBlue}) {
        ball.MoveTo(At(volume) + Vec3(0.25f, 0.1f, 0.0f));  // inside the 0.6 x 0.3 x 0.6 box
        ball.SetVelocity(Vec3(0.0f, -5.0f, 0.0f));
        g.Step();
        const Vec3 pos = ball.transform().position();
        EXPECT_TRUE(gm.BallSlowdownHelper(volume)) << volume->name();
        ball.SetVelocity(Vec3(2.0f, 0.0f, 0.0f));
        gm.BallSlowdownHelper(volume);
        EXPECT_NEAR(ball.Velocity().x, 1.6f, 1e-4f) << volume->name() << " at " << pos.x;
    }
    ball.MoveTo(At(gm.inGoalRed) + Vec3(0.0f, -0.5f, 0.0f));  // under the net
    g.Step();
    ball.SetVelocity(Vec3(2.0f, 0.0f, 0.0f));
    EXPECT_FALSE(gm.BallSlowdownHelper(gm.inGoalRed));
    EXPECT_EQ(ball.Velocity().x, 2.0f);
}

// The direct test of the ball against a volume gives the box query's own answer, also where the
// query's box rounds its edges and corners, and for a volume turned off the axes.
TEST_F(GoalSolo, TheBallsVolumeTestAgreesWithTheBoxQueryAtFacesEdgesAndCorners) {
    GameManager& gm = g.gm();
    Ball& ball = g.ball();
    ball.SetKinematic(true);  // held where it is put
    const Vec3 h = court::kGoalVolumeHalf;
    const float r = Ball::kRadius, m = std::min(0.04f, h.y * 0.25f);  // the query box's margin
    const float e = 0.004f;
    const Vec3 edge(h.x - m, 0.0f, h.z - m), corner(h.x - m, -(h.y - m), h.z - m);
    const Vec3 diag2 = glm::normalize(Vec3(1, 0, 1)), diag3 = glm::normalize(Vec3(1, -1, 1));
    struct Row {
        const char* where;
        Vec3 local;  // in the volume's frame
        bool inside;
    } rows[] = {
        {"centre", Vec3(0.0f), true},
        {"just in at +x", Vec3(h.x + r - e, 0, 0), true},
        {"just out at +x", Vec3(h.x + r + e, 0, 0), false},
        {"just in below", Vec3(0, -(h.y + r - e), 0), true},
        {"just out below", Vec3(0, -(h.y + r + e), 0), false},
        {"just in at an edge", edge + (r + m - e) * diag2, true},
        {"off a rounded edge", edge + (r + m + e) * diag2, false},
        {"just in at a corner", corner + (r + m - e) * diag3, true},
        {"off a rounded corner", corner + (r + m + e) * diag3, false},
        {"far", Vec3(3, 0, 0), false},
    };
    std::vector<OverlapHit> hits;
    VolumeBox kept;  // keeps the box between tests: it must see the turn
    for (const Quat turn : {math::Identity(), math::FromEuler(20.0f, 35.0f, 0.0f)}) {
        GameObject& volume = *gm.inGoalRed;
        volume.transform().SetRotation(turn);
        for (const Row& row : rows) {
            ball.MoveTo(At(&volume) + turn * row.local);
            const bool query = GKBox::OverlapVolume(*g.world, volume, gm.ballLayer, hits) > 0;
            EXPECT_EQ(query, row.inside) << row.where << " (the box query)";
            EXPECT_EQ(VolumeBox().HoldsBall(*g.world, volume, gm.ballLayer, ball), row.inside) << row.where;
            EXPECT_EQ(kept.HoldsBall(*g.world, volume, gm.ballLayer, ball), row.inside) << row.where << " (kept box)";
            EXPECT_FALSE(VolumeBox().HoldsBall(*g.world, volume, LayerMask(Layer::Ground), ball)) << row.where;
        }
    }
}

TEST(GoalGates, NoReportBeforeTheStartDuringAGoalOrAfterTheEnd) {
    struct Row {
        const char* name;
        int playersToStart;
        bool goalScored, gameEnded;
    } rows[] = {
        {"before the match starts", 2, false, false},
        {"during a goal sequence", 1, true, false},
        {"after the end", 1, false, true},
    };
    for (const Row& r : rows) {
        SoloGame g;
        g.gm().playersToStart = r.playersToStart;
        ASSERT_TRUE(g.Start());
        g.StepSeconds(4.2);
        GameManager& gm = g.gm();
        gm.GoalScored = r.goalScored;
        gm.GameEnded = r.gameEnded;
        DropThroughRim(g.ball(), true);
        bool entered = false;
        for (int i = 0; i < 90; ++i) {
            g.Step();
            entered |= WatchOf(*g.world, true).inGoalTimer > 0.0f;
        }
        EXPECT_TRUE(entered) << r.name << ": the ball did pass through the volume";
        EXPECT_EQ(gm.ScoreRed.Get(), 0) << r.name;
        EXPECT_TRUE(EventsIn(*g.world, "goal").empty()) << r.name;
        EXPECT_EQ(Played(*g.world, "Goal"), 0) << r.name;
    }
}

TEST_F(GoalSolo, ReportsDuringTheCooldownAreDroppedSoTheScoreChangesOnce) {
    GameManager& gm = g.gm();
    gm.RPC_GoalScoredAuthority(false, 2);
    EXPECT_EQ(gm.ScoreRed.Get(), 2);
    g.StepSeconds(0.1);
    EXPECT_NEAR(gm.goalCooldown, 4.9f, 0.02f);
    gm.RPC_GoalScoredAuthority(false, 3);  // the same goal reported again, or a late one
    g.StepSeconds(2.4);
    DropThroughRim(g.ball(), true);  // the hoop's own re-arm is over; the match's is not
    g.StepSeconds(1.5);
    EXPECT_EQ(gm.ScoreRed.Get(), 2);
    EXPECT_EQ(Played(*g.world, "Goal"), 1);
    EXPECT_EQ(Goals().size(), 1u);
    gm.RPC_GoalScoredAuthority(false, 7);  // no goal is worth that: dropped as hostile
    g.StepSeconds(1.2);                    // past the cooldown and the kick-off
    ASSERT_FALSE(gm.GoalScored.Get());
    gm.RPC_GoalScoredAuthority(false, 3);
    EXPECT_EQ(gm.ScoreRed.Get(), 5);
    EXPECT_EQ(Goals().size(), 2u);
}

// On a client that is not the master the goal's line is written when the report arrives, with
// the goal counted once whichever comes first: the report, or the master's new score.
TEST_F(GoalSolo, AnotherClientsGoalLineIsWrittenWhenItsReportArrivesWithTheGoalCountedOnce) {
    GameManager& gm = g.gm();
    MatchEvents& e = gm.events;
    auto lastGoal = [&] {
        const auto goals = Goals();
        return goals.empty() ? std::string() : goals.back();
    };
    auto timeOf = [](const std::string& line) {
        const auto k = line.find("\"t\":");
        return k == std::string::npos ? -1.0 : std::stod(line.substr(k + 4));
    };
    struct Case {
        const char* name;
        bool scoreFirst;  // the master's new score arrives a frame before the report
        bool blueScored;
        int score;
        const char* line;
    };
    const Case cases[] = {
        {"report first", false, true, 2, "\"scoreBlue\":2,\"scoreRed\":0"},
        {"score first", true, false, 3, "\"scoreBlue\":2,\"scoreRed\":3"},
        {"report first again", false, false, 2, "\"scoreBlue\":2,\"scoreRed\":5"},
    };
    std::size_t lines = 0;
    for (const Case& c : cases) {
        if (c.scoreFirst) {
            (c.blueScored ? gm.ScoreBlue : gm.ScoreRed) = (c.blueScored ? gm.ScoreBlue : gm.ScoreRed).Get() + c.score;
            g.Step();
        }
        const double arrived = g.Now();
        e.goalTaken.Emit(c.blueScored, c.score, false, gm.ScoreBlue.Get(), gm.ScoreRed.Get());
        ASSERT_EQ(Goals().size(), ++lines) << c.name << ": written as the report arrives";
        EXPECT_NEAR(timeOf(lastGoal()), arrived, 0.001) << c.name << lastGoal();
        EXPECT_NE(lastGoal().find(c.line), std::string::npos) << c.name << lastGoal();
        if (!c.scoreFirst) {
            g.StepSeconds(0.1);
            (c.blueScored ? gm.ScoreBlue : gm.ScoreRed) = (c.blueScored ? gm.ScoreBlue : gm.ScoreRed).Get() + c.score;
        }
        g.StepSeconds(2.5);
        EXPECT_EQ(Goals().size(), lines) << c.name << ": one line per goal";
    }
    // A report held up on a lossy link for longer than the scores wait: the master's count that
    // came first already holds this goal, so the line shows the scores as they stand.
    gm.ScoreRed = gm.ScoreRed.Get() + 2;
    g.StepSeconds(3.5);
    e.goalTaken.Emit(false, 2, false, gm.ScoreBlue.Get(), gm.ScoreRed.Get());
    ASSERT_EQ(Goals().size(), ++lines);
    EXPECT_NE(lastGoal().find("\"scoreBlue\":2,\"scoreRed\":7"), std::string::npos) << lastGoal();
    e.kickOff.Emit("START!", false);
    // Scores that move with no report heard (a client that joined late) are taken as they are.
    gm.ScoreBlue = 9;
    g.StepSeconds(2.5);
    e.goalTaken.Emit(true, 2, false, gm.ScoreBlue.Get(), gm.ScoreRed.Get());
    EXPECT_NE(lastGoal().find("\"scoreBlue\":11,\"scoreRed\":7"), std::string::npos) << lastGoal();
}

// Red scores at Blue 2, Red 0: total 4, so Blue's three spots go 1, 2, 0 and the Blue on spot 0
// gets the ball. Then Blue scores with one Red spot for two Reds: they share it, and the first
// of them gets the ball.
TEST_F(GoalSolo, TheRestartRotatesTheSpawnsAndHandsTheBallToTheConcedingSide) {
    GameManager& gm = g.gm();
    gm.ScoreBlue = 2;
    Wander();
    Player* b1 = Bot(Vec3(0, 0, 10), Team::Blue, "b1");
    Player* b2 = Bot(Vec3(2, 0, 10), Team::Blue, "b2");
    Player* r1 = Bot(Vec3(-4, 0, 10), Team::Red, "r1");
    g.Step(2);
    gm.RPC_GoalScoredAuthority(false, 2);
    g.StepSeconds(4.1);
    EXPECT_TRUE(Near(me->transform().position(), At(gm.team1Spawns[1]))) << "the human goes first";
    EXPECT_TRUE(Near(b1->transform().position(), At(gm.team1Spawns[2])));
    EXPECT_TRUE(Near(b2->transform().position(), At(gm.team1Spawns[0])));
    EXPECT_TRUE(Near(r1->transform().position(), At(gm.team2Spawns[0])));
    EXPECT_TRUE(Faces(*me, gm.inGoalRed)) << "Blue faces the hoop it attacks";
    EXPECT_TRUE(Faces(*r1, gm.inGoalBlue));
    EXPECT_EQ(g.ball().curPossesor(), b2);
    EXPECT_TRUE(g.world->log().Contains("posessReset"));
    // The record starts again from the new holder: handing out the ball is no pass.
    EXPECT_EQ(g.ball().lastPossesedByClientSide.get(), b2);
    EXPECT_EQ(b1->score.Get() + b2->score.Get(), 0);

    g.StepSeconds(1.2);  // kicked off, the cooldown over
    gm.team2Spawns.resize(1);
    Player* r2 = Bot(Vec3(-6, 0, 10), Team::Red, "r2");
    g.Step(2);
    gm.RPC_GoalScoredAuthority(true, 2);  // total 6: Blue's spots go 0, 1, 2
    g.StepSeconds(4.1);
    EXPECT_TRUE(Near(me->transform().position(), At(gm.team1Spawns[0])));
    EXPECT_TRUE(Near(b1->transform().position(), At(gm.team1Spawns[1])));
    EXPECT_TRUE(Near(b2->transform().position(), At(gm.team1Spawns[2])));
    EXPECT_TRUE(Near(r1->transform().position(), At(gm.team2Spawns[0])));
    EXPECT_TRUE(Near(r2->transform().position(), At(gm.team2Spawns[0]))) << "surplus players share spot 0";
    EXPECT_EQ(g.ball().curPossesor(), r1);
}

TEST_F(GoalSolo, AThreePointerAtThirteenEndsTheGameWithoutARestartAndTheClientLeaves) {
    GameManager& gm = g.gm();
    gm.ScoreBlue = 13;
    me->Nickname = "Ann";
    me->currentGoalScore = 3;  // the shot was taken from behind the line
    me->score = 120;
    Wander();
    DropThroughRim(g.ball(), false);
    ASSERT_TRUE(UntilGoal());
    EXPECT_EQ(gm.ScoreBlue.Get(), 16) << "the winning goal may pass the winning score";
    g.StepSeconds(4.5);
    EXPECT_FALSE(g.world->log().Contains("ballreset"));
    EXPECT_FALSE(g.world->log().Contains("posessReset"));
    EXPECT_TRUE(Near(me->transform().position(), Vec3(-3, 0, 8))) << "no restart teleport";
    EXPECT_FALSE(gm.GameEnded.Get());
    g.StepSeconds(0.6);
    EXPECT_EQ(HudOf(gm).kickOfftext->text, "BLUE Wins");
    EXPECT_TRUE(gm.GameEnded.Get());
    EXPECT_TRUE(Near(me->transform().position(), At(gm.GameEndSpawns[0])));
    EXPECT_TRUE(me->IsGameEndCam);
    EXPECT_EQ(me->MVPTEXT->text, "MVP\nSCORE:\n120");
    EXPECT_TRUE(me->MVPTEXT->gameObject().activeSelf());
    EXPECT_TRUE(HudOf(gm).RematchUI->activeSelf());
    EXPECT_FALSE(g.world->screen().cursorLocked);
    EXPECT_EQ(PortalCalls(*g.world).back(), "GameplayStop");
    const auto ended = EventsIn(*g.world, "game_ended");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0].find("\"text\":\"BLUE Wins\",\"scoreBlue\":16,\"scoreRed\":0,\"mvp\":[\"Ann\"]"),
              std::string::npos)
        << ended[0];

    g.StepSeconds(14.6);
    EXPECT_TRUE(g.runner->IsRunning()) << "the end screen lasts 15 s";
    EXPECT_EQ(MenuOf(gm).disconnectRequests(), 0);
    g.StepSeconds(0.5);
    EXPECT_FALSE(g.runner->IsRunning());
    EXPECT_EQ(g.world->sceneLoadCount(), 2) << "the leave reloads the scene";
}

TEST_F(GoalSolo, EveryPlayerWithTheBestScoreIsMvpAndTheMasterLinesThemUpHumansFirst) {
    GameManager& gm = g.gm();
    Player* bo = Bot(Vec3(0, 0, 10), Team::Red, "Bo");
    Player* cy = Bot(Vec3(2, 0, 10), Team::Blue, "Cy");
    me->Nickname = "Ann";
    me->score = 300;
    bo->score = 300;
    cy->score = 100;
    gm.ScoreRed = 15;
    gm.RPC_KickOff(0.0f);
    g.Step(3);
    ASSERT_TRUE(gm.GameEnded.Get());
    EXPECT_EQ(me->MVPTEXT->text, "MVP\nSCORE:\n300");
    EXPECT_EQ(bo->MVPTEXT->text, "MVP\nSCORE:\n300");
    EXPECT_EQ(cy->MVPTEXT->text, "SCORE:\n100");
    for (Player* p : {me, bo, cy}) EXPECT_TRUE(p->NameTag->gameObject().activeSelf()) << p->Nickname.Get();
    EXPECT_TRUE(Near(me->transform().position(), At(gm.GameEndSpawns[0])));
    EXPECT_TRUE(Near(bo->transform().position(), At(gm.GameEndSpawns[1])));
    EXPECT_TRUE(Near(cy->transform().position(), At(gm.GameEndSpawns[2])));
    EXPECT_EQ(gm.indexGameEndTeleport, 3);
    const auto ended = EventsIn(*g.world, "game_ended");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0].find("\"text\":\"RED Wins\""), std::string::npos) << ended[0];
    EXPECT_NE(ended[0].find("\"mvp\":[\"Ann\",\"Bo\"]"), std::string::npos) << ended[0];
}

// ---------------------------------------------------------------------------- keeper marker
// What the renderer draws of the marker is its renderer's material: the fade reaches the frame.
TEST(KeeperMarker, TheTintFadesWithTheCameraDistanceAndKeepsItsColour) {
    World w;
    w.BeginBuild();
    GameObject* cam = w.CreateObject("MainCamera");
    GameObject* marker = w.CreateObject("KeeperBox");
    marker->transform().SetPosition(Vec3(20, 0, 0));
    auto tint = render::Material::Transparent(Color(1.0f));
    tint->SetColor("_TintColor", Color(0.2f, 0.4f, 0.6f, 1.0f));
    auto quad = std::make_shared<render::Mesh>(render::MeshBuilder().Plane(Vec2(1.0f)).Build());
    marker->AddComponent<render::MeshRenderer>(quad, std::vector{tint});
    GK* gk = marker->AddComponent<GK>();
    w.EndBuild();
    ASSERT_EQ(gk->mainCam, cam);
    struct Row {
        float distance, alpha;
    } rows[] = {{0, 0}, {2.5f, 0.25f}, {5, 0.5f}, {10, 1}, {30, 1}};
    for (const Row& r : rows) {
        cam->transform().SetPosition(Vec3(20, r.distance, 0));
        w.Frame(kFrame);
        const Color c = gk->mat()->GetColor("_TintColor");
        EXPECT_NEAR(c.w, r.alpha, 1e-5f) << r.distance;
        EXPECT_EQ(Vec3(c), Vec3(0.2f, 0.4f, 0.6f));
        render::RenderList frame;
        render::EmitRenderers(w, frame);
        ASSERT_EQ(frame.items.size(), 1u);
        EXPECT_NEAR(frame.items[0].material->GetColor("_TintColor").w, r.alpha, 1e-5f) << r.distance;
    }
}

// The court's own markers are drawn: one per hoop, in its side's colour, fully tinted from afar.
TEST(KeeperMarker, TheCourtDrawsBothMarkersInTheirSidesColours) {
    World w;
    w.BeginBuild();
    GameObject* cam = w.CreateObject("MainCamera");
    cam->transform().SetPosition(Vec3(0, 40, 0));
    w.EndBuild();
    BuildCourt(w);
    w.Frame(kFrame);
    render::RenderList frame;
    render::EmitRenderers(w, frame);
    int found = 0;
    for (const render::DrawItem& item : frame.items) {
        if (item.material->name != "KeeperBox") continue;
        ++found;
        const Vec3 at(item.world[3]);
        const Color tint = item.material->GetColor("_TintColor");
        EXPECT_NEAR(tint.w, 1.0f, 1e-5f);
        const bool blueSide = at.x > 0;
        EXPECT_GT(blueSide ? tint.z : tint.x, blueSide ? tint.x : tint.z) << "tint follows the side at x " << at.x;
        EXPECT_NEAR(std::fabs(at.x), court::kHoopX - court::kKeeperBoxInset, 1e-4f);
    }
    EXPECT_EQ(found, 2);
}

// ------------------------------------------------------------------------------ online
class GoalNet : public ::testing::Test {
protected:
    GoalNet() : h(GameSchema()) {}
    Harness::Client& Join(std::string name, double latency) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({latency, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        h.Step(20);
        return c;
    }
    static double Rtt(Harness::Client& c) { return c.runner->GetPlayerRtt(c.runner->LocalPlayer()); }
    // a (the master), b and c, past the first kick-off.
    std::array<Harness::Client*, 3> JoinThree() {
        std::array<Harness::Client*, 3> cl{&Join("a", 0.02), &Join("b", 0.02), &Join("c", 0.02)};
        h.Step(4 * 60);
        return cl;
    }
    // `c`'s character stands by the ball and `c` takes its authority.
    Ball& TakeTheBall(Harness::Client& c) {
        StandByTheBall(h, c);
        Ball& ball = *BallIn(*c.world);
        bool owned = false;
        ball.authorityHandler->RequestAuthority(false, [&] { owned = true; });
        EXPECT_TRUE(h.StepUntil([&] { return owned; }, 60)) << c.name << " never got the ball";
        return ball;
    }
    static double Now(Harness::Client& c) { return c.world->time().time; }
    // Steps until `c`'s watch of Red's hoop first sees the ball; false if it never does.
    bool UntilInside(Harness::Client& c) {
        return h.StepUntil([&] { return WatchOf(*c.world, false).inGoalTimer > 0.0f; }, 120);
    }
    Harness h;
};

// The shooter's client (not the master) reports; the master adds; both boards agree.
TEST_F(GoalNet, TheOwnersReportFollowsTwiceItsRoundTripAndBothClientsSeeTheSameScore) {
    auto& a = Join("a", 0.01);
    auto& b = Join("b", 0.04);  // a round trip of about 80 ms
    h.Step(4 * 60);             // past the first kick-off, round trips measured
    const double rtt = Rtt(b);
    ASSERT_GT(rtt, 0.07);
    ASSERT_LT(rtt, 0.11);
    StandByTheBall(h, b);
    Ball& ball = *BallIn(*b.world);
    bool dropped = false;
    ball.authorityHandler->RequestAuthority(false, [&] {
        DropThroughRim(ball, false);
        dropped = true;
    });
    ASSERT_TRUE(h.StepUntil([&] { return dropped; }, 60));
    ASSERT_TRUE(UntilInside(b));
    const double entered = h.Now();
    // The report leaves after twice b's round trip; the master plays it as the relay passes it on
    // (b's way up, its own way down), b when the relay sends it back.
    double onA = -1.0;
    ASSERT_TRUE(h.StepUntil([&] {
        if (onA < 0.0 && GameManagerIn(*a.world)->GoalScored.Get()) onA = h.Now();
        return GameManagerIn(*b.world)->GoalScored.Get();
    }, 60));
    EXPECT_NEAR(onA - entered, 2.0 * rtt + 0.04 + 0.01, 1.5 * kFrame);
    EXPECT_NEAR(h.Now() - entered, 3.0 * rtt, 1.5 * kFrame);

    h.Step(60);
    for (auto* c : {&a, &b}) {
        EXPECT_EQ(GameManagerIn(*c->world)->ScoreBlue.Get(), 2) << c->name;
        const auto goals = EventsIn(*c->world, "goal");
        ASSERT_EQ(goals.size(), 1u) << c->name;
        EXPECT_NE(goals[0].find("\"scoreBlue\":2,\"scoreRed\":0"), std::string::npos) << c->name << goals[0];
    }
}

// The master crashes (its link goes dead) just as a goal goes in: the next master counts it.
TEST_F(GoalNet, AGoalReportedToAMasterThatCrashedIsCountedByTheNextOne) {
    const auto three = JoinThree();
    auto& a = *three[0];
    auto& b = *three[1];
    auto& c = *three[2];
    Ball& ball = TakeTheBall(b);
    ASSERT_TRUE(ball.HasStateAuthority());
    h.SetLink(a, LinkSettings{{}, {}, true});  // kill -9: nothing more from or to a
    const double crashed = h.Now();
    DropThroughRim(ball, false);
    ASSERT_TRUE(h.StepUntil([&] { return GameManagerIn(*c.world)->GoalScored.Get(); }, 60));
    ASSERT_TRUE(h.StepUntil([&] { return GameManagerIn(*c.world)->ScoreBlue.Get() == 2; }, 5 * 60))
        << "the goal was lost with the master";
    EXPECT_LT(h.Now() - crashed, 3.5);
    EXPECT_TRUE(b.runner->IsSharedModeMasterClient());
    h.Step(60);
    for (auto* cl : {&b, &c}) EXPECT_EQ(GameManagerIn(*cl->world)->ScoreBlue.Get(), 2) << cl->name;
    ASSERT_TRUE(h.StepUntil([&] { return !GameManagerIn(*c.world)->GoalScored.Get(); }, 6 * 60))
        << "the new master's kick-off ends the goal sequence";
    EXPECT_EQ(GameManagerIn(*c.world)->ScoreBlue.Get(), 2) << "counted once";
}

// The master counts the goal and dies; its new score reached b but its kick-off did not. b, the
// next master, serves the restart without counting the goal a second time.
TEST_F(GoalNet, TheNextMasterDoesNotCountAgainAGoalThePreviousOnesScoresAlreadyHold) {
    const auto three = JoinThree();
    auto& a = *three[0];
    auto& b = *three[1];
    auto& c = *three[2];
    Ball& ball = TakeTheBall(c);
    ASSERT_TRUE(ball.HasStateAuthority());
    GameManager& onB = *GameManagerIn(*b.world);
    DropThroughRim(ball, false);
    ASSERT_TRUE(h.StepUntil([&] { return onB.GoalScored.Get(); }, 3 * 60));
    h.SetLink(a, LinkSettings{{}, {}, true});  // a dies before b hears what it did
    onB.ScoreBlue = 2;                         // ...all but its new score
    ASSERT_TRUE(h.StepUntil([&] { return b.runner->IsSharedModeMasterClient(); }, 5 * 60));
    ASSERT_TRUE(h.StepUntil([&] { return !GameManagerIn(*c.world)->GoalScored.Get(); }, 8 * 60))
        << "the new master's kick-off ends the goal sequence";
    h.Step(60);
    for (auto* cl : {&b, &c}) EXPECT_EQ(GameManagerIn(*cl->world)->ScoreBlue.Get(), 2) << cl->name << " counted twice";
}

// A client whose link held one goal's report up hears the next goal's soon after: it plays both.
// A report sent again within the cooldown is passed on once, so nobody plays a goal twice.
TEST_F(GoalNet, EveryClientPlaysEachGoalOnceHoweverCloseTogetherTheirReportsArrive) {
    const auto cl = JoinThree();
    Harness::Client& b = *cl[1];
    Harness::Client& c = *cl[2];
    Ball& ball = TakeTheBall(b);
    ASSERT_TRUE(ball.HasStateAuthority());
    h.SetLink(c, LinkSettings{{0.02, 0, 0}, {2.5, 0, 0}, false});
    GameManagerIn(*b.world)->RPC_GoalScoredAuthority(true, 2);
    GameManagerIn(*b.world)->RPC_GoalScoredAuthority(true, 2);  // the same goal again
    h.Step(6);
    h.SetLink(c, LinkSettings::Symmetric({0.02, 0, 0}));
    auto holder = [&]() -> Harness::Client* {
        for (auto* x : cl)
            if (BallIn(*x->world)->HasStateAuthority()) return x;
        return nullptr;
    };
    // The next goal as soon as its scorer's game allows one.
    ASSERT_TRUE(h.StepUntil([&] {
        Harness::Client* x = holder();
        return x && !GameManagerIn(*x->world)->GoalScored.Get() && GameManagerIn(*x->world)->goalCooldown <= 0.0f;
    }, 10 * 60));
    GameManagerIn(*holder()->world)->RPC_GoalScoredAuthority(false, 3);
    h.Step(6 * 60);
    for (auto* x : cl) {
        GameManager& gm = *GameManagerIn(*x->world);
        EXPECT_EQ(gm.ScoreBlue.Get() * 100 + gm.ScoreRed.Get(), 203) << x->name;
        const auto goals = EventsIn(*x->world, "goal");
        ASSERT_EQ(goals.size(), 2u) << x->name;
        EXPECT_NE(goals[1].find("\"scoreBlue\":2,\"scoreRed\":3"), std::string::npos) << x->name << goals[1];
    }
}

// The master hears a goal late, so its restart comes late; the same goal reported again once its
// reporter's cooldown is over, before that restart could let play on, is played nowhere.
TEST_F(GoalNet, AReportWithinTheCooldownAfterTheMastersKickOffIsPlayedNowhere) {
    const auto cl = JoinThree();
    Harness::Client& a = *cl[0];
    Harness::Client& b = *cl[1];
    Ball& ball = TakeTheBall(b);
    h.SetLink(a, LinkSettings{{0.02, 0, 0}, {2.0, 0, 0}, false});
    GameManagerIn(*b.world)->RPC_GoalScoredAuthority(true, 2);
    h.Step(6);
    h.SetLink(a, LinkSettings::Symmetric({0.02, 0, 0}));
    ASSERT_TRUE(h.StepUntil([&] { return GameManagerIn(*b.world)->goalCooldown <= 0.0f; }, 6 * 60));
    ASSERT_TRUE(ball.HasStateAuthority()) << "the restart must still be to come";
    GameManagerIn(*b.world)->RPC_GoalScoredAuthority(true, 2);
    h.Step(3 * 60);
    for (auto* x : cl) {
        EXPECT_EQ(GameManagerIn(*x->world)->ScoreBlue.Get(), 2) << x->name;
        EXPECT_EQ(EventsIn(*x->world, "goal").size(), 1u) << x->name;
    }
}

// A goal takes effect only once the relay has taken the report: a reporter whose view of the
// ball's authority is out of date (the master or not) plays and counts nothing, and the next
// report, from the ball's holder, is played by every client once, the reporter included.
class GoalNetStaleReporter : public GoalNet, public ::testing::WithParamInterface<int> {};

TEST_P(GoalNetStaleReporter, ARefusedReportIsPlayedNowhereAndAnAcceptedOneEverywhereOnce) {
    const auto cl = JoinThree();
    Harness::Client& stale = *cl[GetParam()];
    Harness::Client& b = *cl[1];
    StandByTheBall(h, stale);
    Ball& staleBall = *BallIn(*stale.world);
    staleBall.Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return staleBall.HasStateAuthority(); }, 60));
    h.Step(30);
    // The stale client hears late; b takes the ball meanwhile.
    h.SetLink(stale, LinkSettings{{0.02, 0, 0}, {0.4, 0, 0}, false});
    StandByTheBall(h, b);
    Ball& ballOnB = *BallIn(*b.world);
    ballOnB.Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return ballOnB.HasStateAuthority(); }, 60));
    ASSERT_TRUE(staleBall.HasStateAuthority()) << "the view must still be out of date";
    GameManagerIn(*stale.world)->RPC_GoalScoredAuthority(true, 2);
    h.Step(90);
    for (auto* c : cl) {
        GameManager& gm = *GameManagerIn(*c->world);
        EXPECT_FALSE(gm.GoalScored.Get()) << c->name << " played a refused goal";
        EXPECT_EQ(gm.ScoreBlue.Get(), 0) << c->name << " counted a refused goal";
        EXPECT_TRUE(EventsIn(*c->world, "goal").empty()) << c->name;
    }
    h.SetLink(stale, LinkSettings::Symmetric({0.02, 0, 0}));
    h.Step(60);
    GameManagerIn(*b.world)->RPC_GoalScoredAuthority(false, 3);
    EXPECT_FALSE(GameManagerIn(*b.world)->GoalScored.Get()) << "played before the relay took it";
    ASSERT_TRUE(h.StepUntil([&] { return GameManagerIn(*b.world)->GoalScored.Get(); }, 10))
        << "the reporter waits no longer than its round trip";
    h.Step(3 * 60);
    for (auto* c : cl) {
        EXPECT_EQ(GameManagerIn(*c->world)->ScoreRed.Get(), 3) << c->name;
        const auto goals = EventsIn(*c->world, "goal");
        ASSERT_EQ(goals.size(), 1u) << c->name;
        EXPECT_NE(goals[0].find("\"scoreBlue\":0,\"scoreRed\":3"), std::string::npos) << c->name << goals[0];
    }
}

// The stale reporter: the master (which also counts goals) or another client.
INSTANTIATE_TEST_SUITE_P(Reporter, GoalNetStaleReporter, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param == 0 ? "Master" : "AnotherClient"; });

TEST_F(GoalNet, ACatchBeforeTheDelayRunsOutCancelsTheGoal) {
    auto& a = Join("a", 0.04);
    h.Step(4 * 60);
    ASSERT_GT(Rtt(a), 0.07);
    Ball& ball = *BallIn(*a.world);
    ASSERT_TRUE(ball.HasStateAuthority());
    DropThroughRim(ball, false);
    ASSERT_TRUE(UntilInside(a));
    ASSERT_TRUE(a.world->log().Contains("goal volume")) << "the report was scheduled";
    ball.Rpc_ChangePossesorToAll(LocalPlayerIn(*a.world)->Object());  // caught in the net's mouth
    h.Step(60);
    GameManager& gm = *GameManagerIn(*a.world);
    EXPECT_FALSE(gm.GoalScored.Get());
    EXPECT_EQ(gm.ScoreBlue.Get(), 0);
    EXPECT_TRUE(EventsIn(*a.world, "goal").empty());
}

// The master places every client's character and hands the ball to the side that conceded; the
// receiver's own client takes the ball's authority a second after its teleport.
TEST_F(GoalNet, TheRestartMovesEachOwnersCharacterAndTheReceiverTakesTheBall) {
    auto& a = Join("a", 0.02);
    auto& b = Join("b", 0.02);
    GameManagerIn(*a.world)->SelectTeam(true);
    GameManagerIn(*b.world)->SelectTeam(false);
    Player* bOnB = LocalPlayerIn(*b.world);
    ASSERT_TRUE(h.StepUntil([&] {
        Player* bOnA = CharacterIn(*a.world, bOnB->Object()->Id());
        return bOnA && bOnA->TeamID.Get() == Team::Red && LocalPlayerIn(*a.world)->TeamID.Get() == Team::Blue;
    }));
    h.Step(4 * 60);
    bOnB->RPC_Teleport(Vec3(-3, 0, 8), Vec3(0.0f));
    h.Step(10);
    BallIn(*b.world)->Object()->RequestStateAuthority();  // only the ball's authority may report
    ASSERT_TRUE(h.StepUntil([&] { return BallIn(*b.world)->HasStateAuthority(); }, 60));
    GameManagerIn(*b.world)->RPC_GoalScoredAuthority(true, 2);
    ASSERT_TRUE(h.StepUntil([&] { return bOnB->transform().position().x < -5.0f; }, 5 * 60));
    const double moved = Now(b);
    EXPECT_TRUE(Near(bOnB->transform().position(), At(GameManagerIn(*b.world)->team2Spawns[0])));
    Ball& ballOnA = *BallIn(*a.world);
    Ball& ballOnB = *BallIn(*b.world);
    EXPECT_EQ(ballOnA.curPossesor(), CharacterIn(*a.world, bOnB->Object()->Id()));
    EXPECT_TRUE(a.world->log().Contains("posessReset"));
    ASSERT_TRUE(h.StepUntil([&] { return ballOnB.HasStateAuthority(); }, 2 * 60));
    EXPECT_NEAR(Now(b) - moved, 1.0, 0.15) << "the holder asks for the ball a second after the move";
    EXPECT_EQ(ballOnB.curPossesor(), bOnB);
}

}  // namespace
}  // namespace hw::test
