// The skill moves on the real court: dash speeds and the double-time window, the blink and its
// smoke, the zone's marker and pace, the jump tackle's block, the dunk-in's catch and slam, the
// ankle break and the fake-out's follow-up; and across clients, the signs and the fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/Team.h"
#include "match/Ball.h"
#include "match/GKBox.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Controls.h"
#include "platform/input/ScriptedInput.h"
#include "platform/kcc/KCC.h"
#include "platform/net/NetworkRunner.h"
#include "player/Player.h"
#include "skills/SkillEffect.h"
#include "skills/SkillPlayer.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

using json = nlohmann::json;

const Vec3 kRedRim(-27.0f, 3.05f, 0.0f);  // the hoop the Blue side attacks
const Vec3 kMid(0.0f, 0.0f, -1.0f);
// Lies more than ten units from the spots around kMid, so a loose ball parked here stays out of
// the way of the move under test.
const Vec3 kFarBall(10.0f, 0.5f, 12.0f);

// Each event line is a JSON object; a malformed one makes json::parse throw and so fails the test.
std::vector<json> Lines(World& w, std::string_view ev) {
    std::vector<json> out;
    for (const std::string& line : EventsIn(w, ev)) out.push_back(json::parse(line));
    return out;
}

// Counts since the world began, not since the last call, so a test that repeats a move takes a
// count beforehand and compares against it.
int CountNotice(World& w, std::string_view text) {
    int n = 0;
    for (const json& j : Lines(w, "notice")) n += j.value("text", "") == text;
    return n;
}

// The `effect` lines of this client for `name` in state `state`.
std::vector<json> Effects(World& w, std::string_view name, std::string_view state) {
    std::vector<json> out;
    for (const json& j : Lines(w, "effect"))
        if (j.value("name", "") == name && j.value("state", "") == state) out.push_back(j);
    return out;
}

// The `anim` lines of this client naming `anim`.
std::vector<json> Anims(World& w, std::string_view anim) {
    std::vector<json> out;
    for (const json& j : Lines(w, "anim"))
        if (j.value("name", "") == anim) out.push_back(j);
    return out;
}

// The skill signs this client holds now, by template name.
std::vector<SkillEffect*> Signs(World& w, std::string_view kind) {
    std::vector<SkillEffect*> out;
    // A sign can exist without being on the network, so one with no network object, or one not
    // spawned, is left out. This is what lets the tests read an empty result as despawned.
    for (SkillEffect* e : w.FindObjectsOfType<SkillEffect>(true))
        if (e->kind == kind && e->Object() && e->Object()->IsSpawned()) out.push_back(e);
    return out;
}

// Fixture for moves played by one local Blue character. Tests place the character with Put, give
// out the ball with Hold, BallAt or Loose, set the camera with Aim, and call the move directly.
// Cooldown fields are written by hand, with -1 meaning ready.
class MovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(4.2);  // past the kick-off: free to move
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
        sk = me->skill;
        sk->AngkleBreakCD = 5.0f;  // no ready notice in the way
        Loose();
    }
    // The kick-off's ball taken away from the character, far off.
    void Loose() {
        // The step lets the release take effect before the holder is checked. An ASSERT in a
        // helper leaves the helper alone, so the calling test would still run on after a failure.
        BallAt(kFarBall);
        g.Step();
        ASSERT_EQ(g.ball().curPossesor(), nullptr);
    }
    // The pending SetSinglePlayerTeam call is cancelled before the first step, so it cannot run
    // and touch the team given here.
    Player* Spawn(Vec3 at, Team team) {
        Player* p = g.SpawnCharacter(at, team);
        if (p) p->CancelInvoke(&Player::SetSinglePlayerTeam);
        g.Step();
        return p;
    }
    // Steps three frames after the teleport so that the character has settled before a test reads
    // its position or starts a move.
    void Put(Vec3 feet, Vec3 lookAt) {
        me->RPC_Teleport(feet, lookAt);
        g.Step(3);
    }
    void Hold(Player* p) {
        g.ball().Rpc_ChangePossesorToAll(p->Object());
        g.Step(2);
    }
    // The ball alone at `at`, still.
    void BallAt(Vec3 at) { g.ball().ShootBall(at, Vec3(0.0f), Vec3(0.0f), 0, false); }
    // The camera behind the character looking at `at`, with nothing left to move it this frame.
    void Aim(Vec3 at) {
        // The eye sits 2 behind and 2.5 above the feet. With the feet on the floor, a target 10
        // ahead at height 2.5 therefore gives a level view, and one at height 0.5 drops 2 over 12.
        // The target must not be straight above or below the feet, because the flat direction
        // would then have no length to normalise. The camera's local offset and rotation are
        // cleared so that its forward is exactly the holder's.
        const Vec3 feet = me->transform().position();
        const Vec3 back = -glm::normalize(Vec3(at.x - feet.x, 0.0f, at.z - feet.z));
        const Vec3 eye = feet + back * 2.0f + Vec3(0.0f, 2.5f, 0.0f);
        me->camHolder->transform().SetPosition(eye);
        me->camHolder->transform().SetRotation(math::LookRotation(at - eye));
        me->cam->transform().SetLocalPosition(Vec3(0.0f));
        me->cam->transform().SetLocalRotation(math::Identity());
    }
    // Times in the script count from the current frame, because the origin is set to now. Each
    // call adds another input source to the controls already there.
    void Script(const std::string& text) {
        const ParsedScript script = ParseScript(text);
        ASSERT_TRUE(script.ok()) << script.ErrorText();
        auto& s = Controls::Install(*g.world).AddSource(std::make_unique<ScriptedInput>(script.events));
        s.SetOrigin(g.world->time().frameTime);
    }
    Vec3 CamForward() { return me->cam->transform().forward(); }

    SoloGame g;
    Player* me = nullptr;
    SkillPlayer* sk = nullptr;
};

// ------------------------------------------------------------------------------------ dash
TEST_F(MovesTest, ADashRunsAlongTheFullCameraForwardAtItsStylesSpeedAndOnlyABallessOnePlaysItsClip) {
    // Speed depends on the style alone, 31 for Dunker and Breakthrough and 25 for the others here,
    // while holding the ball decides whether the clip plays. The rows mix the two so that neither
    // can stand in for the other.
    struct Row {
        const char* what;
        SkillStyle style;
        bool holding;
        float below;  // how far under the character's chest the camera looks
        float speed;
    } rows[] = {
        {"None, level", SkillStyle::None, false, 0.0f, 25.0f},
        {"Dunker, looking down", SkillStyle::Dunker, false, 2.0f, 31.0f},
        {"Breakthrough with the ball", SkillStyle::Breakthrough, true, 0.0f, 31.0f},
        {"Zone with the ball, looking down", SkillStyle::Zone, true, 2.0f, 25.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sk->currentStyle = r.style;
        // The previous row left this at 3, which would refuse the next dash.
        sk->dashCD = -1.0f;
        Put(kMid, kMid + Vec3(0, 0, 10));
        if (r.holding) Hold(me);
        Aim(kMid + Vec3(0.0f, 2.5f - r.below, 10.0f));
        // Taken before the dash, so the velocity is compared with the view that the dash started
        // from.
        const Vec3 f = CamForward();
        const std::size_t dashes = Anims(*g.world, "AS_Dash").size();
        sk->Dash();
        EXPECT_NEAR(glm::length(me->_moveVelocity), r.speed, 1e-3f);
        EXPECT_NEAR(glm::dot(glm::normalize(me->_moveVelocity), f), 1.0f, 1e-4f) << "the camera's forward";
        if (r.below > 0) {
            // Looking down by 2 over 12 tilts the forward by about 0.164, so the downward part is
            // about 5.1 at speed 31 and 4.1 at speed 25; both pass the limit of 3.
            EXPECT_LT(me->_moveVelocity.y, -3.0f) << "looking down dashes downwards too";
        }
        // Exact, because no frame has run since the dash to take time off the cooldown.
        EXPECT_FLOAT_EQ(sk->dashCD, 3.0f);
        EXPECT_EQ(Anims(*g.world, "AS_Dash").size(), dashes + (r.holding ? 0 : 1))
            << "a holder keeps its dribble";
        Loose();
    }
}

// Double time's first dash opens half a second for one more; the third waits out the second's
// cooldown. Any other style waits out the first's.
TEST_F(MovesTest, DoubleTimeDashesTwiceInsideHalfASecondAndTheThirdWaitsThreeSecondsAfterTheSecond) {
    // A refused dash shows a notice, so an unchanged count means that the dash was accepted.
    auto tryDash = [&] {
        const int before = CountNotice(*g.world, "Cooldown!");
        sk->Dash();
        return CountNotice(*g.world, "Cooldown!") == before;
    };
    // Times from the first dash: accepted at 0 and 0.3, refused at 0.6 and 3.25, accepted at 3.35
    // and 3.8. The cooldown restarts with the second dash, so it ends at about 3.3, and the dash
    // at 3.35 opens the window that the one at 3.8 uses.
    sk->currentStyle = SkillStyle::DoubleTime;
    ASSERT_TRUE(tryDash());
    g.StepSeconds(0.3);
    EXPECT_TRUE(tryDash()) << "the second dash inside the window passes the cooldown";
    g.StepSeconds(0.3);
    EXPECT_FALSE(tryDash()) << "the second closed the window";
    g.StepSeconds(2.65);  // 2.95 s after the second
    EXPECT_FALSE(tryDash());
    g.StepSeconds(0.1);
    EXPECT_TRUE(tryDash()) << "three seconds after the second";
    g.StepSeconds(0.45);
    EXPECT_TRUE(tryDash()) << "and that one opened a new window";

    sk->currentStyle = SkillStyle::None;
    // Longer than the three-second cooldown left by the last dash, so the first dash in the new
    // style is not refused for an old reason.
    g.StepSeconds(3.1);
    ASSERT_TRUE(tryDash());
    g.StepSeconds(0.3);
    EXPECT_FALSE(tryDash()) << "no window for other styles";
}

// ----------------------------------------------------------------------------------- blink
TEST_F(MovesTest, ABlinkCarriesTheCharacterAlongTheFlatCameraForAThirdOfASecondInSmokeThatLingers) {
    sk->currentStyle = SkillStyle::Phantom;
    Put(kMid, kMid + Vec3(0, 0, 10));
    sk->Blink();
    ASSERT_EQ(Signs(*g.world, "PhantomSmoke").size(), 1u) << "spawned through the kit";
    const auto spawned = Effects(*g.world, "PhantomSmoke", "spawned");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].value("player", -1), static_cast<int>(g.runner->LocalPlayer().raw));
    EXPECT_NEAR(spawned[0].value("y", 0.0), 1.0, 0.05) << "a metre above the feet";
    // Read before any frame has run, so the full cooldown is still there.
    EXPECT_FLOAT_EQ(sk->blinkCD, 7.0f);

    const Vec3 start = me->transform().position();
    // Lands in the middle of the blink, which lasts a third of a second, so velocity and smoke are
    // read while both are still moving.
    g.StepSeconds(0.15);
    const Vec3 f = CamForward();
    // Without a tilted camera the check for a flat velocity would prove nothing, so the tilt is a
    // precondition.
    ASSERT_LT(f.y, -0.1f) << "the camera looks down on the character";
    const Vec3 v = me->_moveVelocity;
    EXPECT_NEAR(v.y, 0.0f, 1e-3f) << "flat, although the camera looks down";
    EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(Vec3(f.x, 0.0f, f.z))), 0.999f) << "along the camera";
    // This pointer is used until the check at 1.25 s. It must not be used after the next step, in
    // which the smoke is despawned.
    const NetworkObject* smoke = Signs(*g.world, "PhantomSmoke")[0]->Object();
    EXPECT_LT(glm::distance(smoke->transform().position(), me->transform().position() + Vec3(0, 1, 0)), 0.05f)
        << "the smoke rides along";
    // Now 0.35 s after the call, just past the end of the blink. A third of a second at speed 25
    // is about 8.3 units, which lies between the limits of 5 and 9 below.
    g.StepSeconds(0.2);
    const Vec3 atEnd = me->transform().position();
    EXPECT_LE(sk->isBlink, 0.0f);
    EXPECT_GT(glm::distance(atEnd, start), 5.0f) << "about a third of a second at 25";
    EXPECT_LT(glm::distance(atEnd, start), 9.0f);
    EXPECT_EQ(Signs(*g.world, "PhantomSmoke").size(), 1u) << "still there at 0.35 s";
    const Vec3 left = smoke->transform().position();
    g.StepSeconds(0.9);  // 1.25 s
    ASSERT_EQ(Signs(*g.world, "PhantomSmoke").size(), 1u);
    EXPECT_LT(glm::distance(smoke->transform().position(), left), 1e-4f) << "it lingers where the blink ended";
    // Reaches 1.35 s, so the two checks stand on either side of the despawn at 1.3 s.
    g.StepSeconds(0.1);
    EXPECT_TRUE(Signs(*g.world, "PhantomSmoke").empty()) << "despawned at 1.3 s";
    EXPECT_EQ(Effects(*g.world, "PhantomSmoke", "despawned").size(), 1u);
    EXPECT_EQ(sk->curPhantomSmoke, nullptr);
}

// ------------------------------------------------------------------------------------ zone
// The zone speeds up its owner's run inside five units of where it opened, and only there.
TEST_F(MovesTest, TheZoneRunsItsOwnerFasterInsideItsCircleUntilItClosesAfterEightSeconds) {
    sk->currentStyle = SkillStyle::Zone;
    // From a standstill, how far a half-second run straight ahead carries the character.
    auto run = [&](Vec3 from) {
        // Velocity is cleared and two frames pass before the start is measured, so speed left over
        // from an earlier run does not count. The stick is released at 0.5 s, when the distance is
        // taken, and the last 0.6 s let the character come to rest before the next placement.
        Put(from, from + Vec3(0, 0, 10));
        me->_moveVelocity = Vec3(0.0f);
        g.Step(2);
        const Vec3 a = me->transform().position();
        Script("0 look 0 0\n0 axis Vertical 1\n0.5 axis Vertical 0\n");
        g.StepSeconds(0.5);
        const float d = glm::distance(me->transform().position(), a);
        g.StepSeconds(0.6);
        return d;
    };
    // Measured before the zone exists, as the baseline for both later runs.
    const float plain = run(kMid + Vec3(0, 0, 8));
    Put(kMid, kMid + Vec3(0, 0, 10));
    sk->OpenZone();
    // Kept so that the closing time can be reached exactly, however much time the runs in between
    // use up.
    const double opened = g.Now();
    ASSERT_EQ(Signs(*g.world, "ZoneMarker").size(), 1u);
    const auto marker = Effects(*g.world, "ZoneMarker", "spawned");
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_NEAR(marker[0].value("y", 0.0), 0.1, 0.02) << "on the floor";
    // Starts two units behind the zone's centre and runs through it, which leaves seven units of
    // the circle ahead, so the whole run is meant to stay inside.
    const float zoned = run(kMid + Vec3(0, 0, -2));
    EXPECT_GT(zoned, plain * 1.3f) << "faster and quicker to get going";

    // The two placements, 4.5 and 5.5 from the centre, stand on either side of the radius of 5.
    Put(kMid + Vec3(4.5f, 0, 0), kMid);
    EXPECT_TRUE(me->inZone);
    Put(kMid + Vec3(5.5f, 0, 0), kMid);
    EXPECT_FALSE(me->inZone) << "out of the circle";
    // Eight units from the centre, so outside the circle although the zone is still open; the
    // distance must match the baseline.
    EXPECT_NEAR(run(kMid + Vec3(0, 0, 8)), plain, 0.1f);

    // Steps for whatever remains until 7.8 s after the opening. The next 0.3 s reach 8.1 s, past
    // the close at eight seconds.
    g.StepSeconds(opened + 7.8 - g.Now());  // just short of the close
    EXPECT_EQ(Signs(*g.world, "ZoneMarker").size(), 1u);
    g.StepSeconds(0.3);
    EXPECT_TRUE(Signs(*g.world, "ZoneMarker").empty());
    EXPECT_EQ(Effects(*g.world, "ZoneMarker", "despawned").size(), 1u);
    EXPECT_FALSE(sk->ZoneAvailable);
    // Back at the centre, where an open zone would set inZone, so a false value here comes from
    // the closing and not from the distance.
    Put(kMid, kMid + Vec3(0, 0, 10));
    EXPECT_FALSE(me->inZone) << "a closed zone speeds nobody up";
    EXPECT_GT(sk->zoneCD, 15.0f) << "its cooldown runs on";
}

// ----------------------------------------------------------------------------- jump tackle
TEST_F(MovesTest, AJumpTackleBlocksTheFirstBallInItsBoxOnceAndSwatsItTheWayTheCameraLooked) {
    struct Row {
        const char* what;
        bool held;  // by an opponent in front
    } rows[] = {{"a loose ball in the air", false}, {"the ball in an opponent's hands", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sk->currentStyle = SkillStyle::Anchor;
        // The previous row's tackle started the cooldown, so it is cleared to let this row's
        // tackle through.
        sk->JumpTackleCD = -1.0f;
        Put(kMid, kMid + Vec3(0, 0, 10));
        Player* holder = nullptr;
        if (r.held) {
            // Stands 1.6 in front of the character, on the other team, so the ball it holds is
            // within reach of the leap.
            holder = Spawn(kMid + Vec3(0, 0, 1.6f), Team::Red);
            Hold(holder);
        } else {
            BallAt(kMid + Vec3(0.0f, 1.9f, 1.5f));
        }
        Aim(kMid + Vec3(0, 2.0f, 10));
        const Vec3 look = CamForward();
        // Notices add up over both rows, so each row is judged by the growth from this count.
        const int blocked = CountNotice(*g.world, "BLOCKED");
        sk->JumpTackle();
        EXPECT_EQ(me->anim->animator().CurrentStateInfo(0).name, "AS_JumpBlock");
        // The box must still be shut straight after the call. The loop below then watches for it
        // to open.
        EXPECT_FALSE(sk->jumpTackleBox->activeSelf()) << "the leap's window opens the box, not the call";
        bool opened = false;
        // Gives the leap up to 30 frames, half a second, and stops at the first hit so that the
        // swat can be read while it is fresh.
        for (int i = 0; i < 30 && !sk->ballHit; ++i) {
            g.Step();
            // Sampled after each frame and kept once true, because the box may be shut again by
            // the time the loop ends.
            opened |= sk->jumpTackleBox->activeSelf();
        }
        ASSERT_TRUE(sk->ballHit) << "the box met the ball";
        EXPECT_TRUE(opened);
        g.Step(2);
        EXPECT_EQ(g.ball().curPossesor(), nullptr);
        const Vec3 v = g.ball().Velocity();
        EXPECT_GT(glm::length(v), 10.0f);
        // A dot product above 0.5 allows the ball to leave within 60 degrees of the camera's
        // direction.
        EXPECT_GT(glm::dot(glm::normalize(v), look), 0.5f) << "mostly where the camera looked";
        // Back into the box while it is still open: the same move does not block twice.
        BallAt(me->transform().position() + Vec3(0.0f, 1.9f, 0.6f));
        g.Step(3);
        // Exactly one more than before the move, although the ball met the box a second time.
        EXPECT_EQ(CountNotice(*g.world, "BLOCKED"), blocked + 1);
        // Lets the leap run out before the next row places the character again.
        g.StepSeconds(1.0);
        // The loose-ball row has no holder, hence the null check.
        if (holder) holder->RPC_Teleport(Vec3(0, 0, 14), Vec3(0, 0, 20));
    }
}

// -------------------------------------------------------------------------------- dunk-in
// Wherever the dunk-in starts inside its range, the approach brings the leap to the rim: the
// ball caught over it is slammed from above the rim's centre and goes in.
TEST_F(MovesTest, ADunkInCatchesTheBallOverTheRimAndSlamsItThroughFromAboveItsCentre) {
    // All four distances are under the range of the dunk-in, which reaches about 6 units. Each
    // gets a game of its own, so the score starts from nothing and the check for two points holds
    // for every distance.
    for (const float out : {1.5f, 3.0f, 4.5f, 5.5f}) {
        SCOPED_TRACE(testing::Message() << out << " from the rim");
        SoloGame c;
        ASSERT_TRUE(c.Start());
        c.StepSeconds(4.2);
        Player* p = c.local();
        SkillPlayer* s = p->skill;
        s->currentStyle = SkillStyle::Dunker;
        // Taking 3.05 off the rim's height puts the feet on the floor, out units away along x.
        p->RPC_Teleport(kRedRim + Vec3(out, -3.05f, 0.0f), kRedRim);
        c.Step(3);
        // The camera behind, on the rim.
        const Vec3 feet = p->transform().position();
        // The hoop lies towards negative x from the character, so two units of positive x put the
        // eye behind it.
        const Vec3 eye = feet + Vec3(2.0f, 2.5f, 0.0f);
        p->camHolder->transform().SetPosition(eye);
        p->camHolder->transform().SetRotation(math::LookRotation(kRedRim - eye));
        p->cam->transform().SetLocalPosition(Vec3(0.0f));
        p->cam->transform().SetLocalRotation(math::Identity());
        c.ball().ShootBall(kRedRim + Vec3(0.3f, 0.45f, 0.0f), Vec3(0.0f), Vec3(0.0f), 0, false);  // a lob's top
        s->DunkIn();
        ASSERT_TRUE(s->dunking);
        const GKBox& goal = *c.world->Find("RedHoop")->GetComponent<GKBox>();
        Vec3 lastHeld(0.0f);
        bool caught = false, entered = false;
        float releasedAt = -1.0f, arrived = -1.0f;
        // Ninety frames are a second and a half, enough for the catch, the slam, the approach and
        // the ball's fall through the goal.
        for (int i = 0; i < 90; ++i) {
            c.Step();
            // Records the first frame after the dunk has ended. Height is left out, because the
            // feet are near the floor while the rim is at 3.05.
            if (!s->dunking && arrived < 0.0f) {
                const Vec3 flat = p->transform().position() - kRedRim;
                arrived = glm::length(Vec2(flat.x, flat.z));
            }
            // lastHeld is overwritten in each frame that the character has the ball, so it ends as
            // the position just before the slam.
            if (c.ball().curPossesor() == p) {
                caught = true;
                lastHeld = c.ball().transform().position();
            } else if (caught && releasedAt < 0.0f) {
                // The counter starts at 0 and this runs after the step, so i + 1 frames have
                // passed. A release in frame 20 gives 20/60, the expected third of a second; the
                // tolerance of 0.04 admits frames 18 to 22.
                releasedAt = static_cast<float>(i + 1) / 60.0f;
            }
            // Kept once true, since the timer may have run out again before the loop ends.
            entered |= goal.inGoalTimer > 0.0f;
        }
        ASSERT_TRUE(caught) << "the leap took the ball out of the air";
        EXPECT_NEAR(releasedAt, 1.0f / 3.0f, 0.04f);
        EXPECT_GE(lastHeld.y, 3.2f) << "held above the rim at the slam";
        EXPECT_LT(glm::distance(lastHeld, kRedRim), 0.3f) << "over the rim's centre";
        // The starting value of -1 is still there if the dunk never ended, so this check must come
        // with the upper limit below.
        EXPECT_GT(arrived, 0.0f);
        EXPECT_LT(arrived, 0.75f) << "the approach ends at the rim";
        EXPECT_TRUE(entered) << "slammed through the goal volume";
        EXPECT_EQ(c.gm().ScoreBlue.Get(), 2);
    }
}

TEST_F(MovesTest, ADunkInThatCatchesNothingSlamsNothingButStillRunsToTheRim) {
    // Double time has the dunk-in as well, so this also covers the move in a style other than
    // Dunker.
    sk->currentStyle = SkillStyle::DoubleTime;
    Put(kRedRim + Vec3(4.0f, -3.05f, 0.0f), kRedRim);
    sk->DunkIn();
    float arrived = -1.0f;
    // At most 36 frames, 0.6 s, and it ends in the frame where the approach is over.
    for (int i = 0; i < 36 && arrived < 0.0f; ++i) {
        g.Step();
        const Vec3 flat = me->transform().position() - kRedRim;
        if (!sk->dunking) arrived = glm::length(Vec2(flat.x, flat.z));
    }
    EXPECT_GT(arrived, 0.0f);
    EXPECT_LT(arrived, 0.75f) << "the approach runs on to the rim";
    g.StepSeconds(0.3);
    EXPECT_EQ(g.ball().curPossesor(), nullptr);
    // The setup left the ball at kFarBall, so a ball still within one unit of it was not touched
    // by a slam.
    EXPECT_LT(glm::distance(g.ball().transform().position(), kFarBall), 1.0f) << "nothing was thrown";
}

// ---------------------------------------------------------------------------- ankle break
TEST_F(MovesTest, AnAnkleBreakFellsEveryOpponentInItsBoxAndNoTeamMate) {
    sk->currentStyle = SkillStyle::AngkleBreaker;
    Put(kMid, kMid + Vec3(0, 0, 10));
    Hold(me);
    // Two opponents stand 1.5 ahead and 0.7 to either side. The team-mate at 2.2 tests the team
    // rule, and the opponent at 5 is too far ahead to be reached.
    Player* left = Spawn(kMid + Vec3(-0.7f, 0, 1.5f), Team::Red);
    Player* right = Spawn(kMid + Vec3(0.7f, 0, 1.5f), Team::Red);
    Player* mate = Spawn(kMid + Vec3(0.0f, 0, 2.2f), Team::Blue);
    Player* far = Spawn(kMid + Vec3(0.0f, 0, 5.0f), Team::Red);
    // Set after the spawns, since each of them steps a frame and the cooldown has to be ready at
    // the call.
    sk->AngkleBreakCD = -1.0f;
    sk->AngkleBreak();
    g.Step();
    // One notice for each opponent felled, so two from a single break.
    EXPECT_EQ(CountNotice(*g.world, "ANGKLE BROKEN"), 2);
    for (Player* p : {left, right}) {
        EXPECT_GT(p->ActionTimer, 1.0f);
        EXPECT_EQ(p->anim->animator().CurrentStateInfo(0).name, "FallDown");
    }
    // A timer below zero means that no action holds the character, so these two were left alone.
    for (Player* p : {mate, far}) EXPECT_LT(p->ActionTimer, 0.0f);
    // One frame has run since the break set the cooldown to 10, hence one sixtieth less.
    EXPECT_FLOAT_EQ(sk->AngkleBreakCD, 10.0f - 1.0f / 60.0f);
    EXPECT_FALSE(sk->angkleReady);
    EXPECT_GT(g.ball().IframesTackleBallHolder, 0.2f);
    sk->AngkleBreak();  // cooling down: nothing, silently
    EXPECT_EQ(CountNotice(*g.world, "ANGKLE BROKEN"), 2);
}

// ------------------------------------------------------------------------------- fake-out
TEST_F(MovesTest, AFakeOutShootsForRealASecondLaterUnlessAPassOrAnotherActionCameFirst) {
    struct Row {
        const char* what;
        // Runs 0.9 s into the fake. Being a plain function pointer, it takes lambdas without
        // captures, so the player is handed in.
        void (*meanwhile)(Player&);
        bool shoots;
    } rows[] = {
        {"left alone", [](Player&) {}, true},
        {"a pass in the meantime", [](Player& p) { p.skill->IsFakeout = false; }, false},
        {"still busy at the second", [](Player& p) { p.ActionTimer = 0.5f; }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sk->currentStyle = SkillStyle::Fakeout;
        // Made ready again, because the previous row's fake started this cooldown.
        sk->fakeCD = -1.0f;
        Put(kRedRim + Vec3(9.0f, -3.05f, 0.0f), kRedRim);
        Hold(me);
        g.StepSeconds(0.6);
        sk->Fakeout();
        EXPECT_EQ(me->anim->animator().CurrentStateInfo(0).name, "AS_Shot_Fake");
        EXPECT_TRUE(sk->IsFakeout);
        const Vec3 before = me->transform().position();
        // Stops at 0.9 s, before the real shot is due at one second. The interference of each row
        // happens here, and the next 0.15 s carry the game past the mark. An ActionTimer of 0.5
        // set now still has about 0.4 left at that moment.
        g.StepSeconds(0.9);
        EXPECT_LT(glm::distance(me->transform().position(), before), 0.05f) << "stands still through the fake";
        EXPECT_EQ(g.ball().curPossesor(), me);
        r.meanwhile(*me);
        g.StepSeconds(0.15);
        // Cleared in all three rows, including the one where the character was too busy to shoot.
        EXPECT_FALSE(sk->IsFakeout);
        // Gives a started shot time to leave the hands before possession is read.
        g.StepSeconds(0.6);
        EXPECT_EQ(g.ball().curPossesor() == nullptr, r.shoots);
        // Lets the shot and its ball come to an end before the next row moves the character and
        // hands the ball over again.
        g.StepSeconds(2.0);
    }
}

// --------------------------------------------------------------------------- across clients
class MovesNetTest : public ::testing::Test {
protected:
    // The harness is given the shared game schema, and each client joins through Join. Every
    // client has its own world, so one character exists once in each of them.
    MovesNetTest() : h(GameSchema()) {}
    Harness::Client& Join(std::string name, bool blue) {
        // Automatic teams are off, so the side comes from the SelectTeam call below. The checks
        // are EXPECT because ASSERT cannot be used in a function that returns a value.
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.03, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
        GameManagerIn(*c.world)->SelectTeam(blue);
        // Forty frames let the character and its team reach the clients before a test goes on.
        h.Step(40);
        return c;
    }
    // Takes the network id of whose's own character and finds the copy with that id in the
    // viewer's world. The two pointers are different objects in different worlds.
    Player* Seen(Harness::Client& viewer, Harness::Client& whose) {
        return CharacterIn(*viewer.world, LocalPlayerIn(*whose.world)->Object()->Id());
    }
    Harness h;
};

// The breaker's client finds the victim in its box; the victim's own client falls and is held
// down, and the breaker's screen replays the fall.
TEST_F(MovesNetTest, AnAnkleBrokenOnOneClientFellsTheVictimOnItsOwnersClient) {
    auto& a = Join("a", true);
    auto& b = Join("b", false);
    Player* breaker = LocalPlayerIn(*a.world);
    Player* victim = LocalPlayerIn(*b.world);
    breaker->skill->currentStyle = SkillStyle::AngkleBreaker;
    breaker->RPC_Teleport(Vec3(0, 0, -4), Vec3(0, 0, 10));
    victim->RPC_Teleport(Vec3(0, 0, -2.5f), Vec3(0, 0, -10));
    h.Step(40);
    Player* victimOnA = Seen(a, b);
    // The breaker's client searches its own copy of the victim, so that copy must have arrived 1.5
    // in front of the breaker before the break is tried.
    ASSERT_LT(glm::distance(victimOnA->transform().position(), Vec3(0, 0, -2.5f)), 0.3f);
    const float before = victim->ActionTimer;
    // The victim must be free beforehand, or the wait for a timer above 1 could pass without a
    // break.
    ASSERT_LT(before, 0.0f);
    breaker->skill->AngkleBreakCD = -1.0f;
    breaker->skill->AngkleBreak();
    EXPECT_TRUE(h.StepUntil([&] { return victim->ActionTimer > 1.0f; }, 30)) << "the RPC reached the victim's owner";
    EXPECT_EQ(victim->anim->animator().CurrentStateInfo(0).name, "FallDown");
    bool own = false;
    // A line that lacks the flag is taken as a replay, so just an explicit false proves that the
    // client played the fall itself.
    for (const json& j : Anims(*b.world, "FallDown")) own |= !j.value("replay", true);
    EXPECT_TRUE(own) << "the victim's client plays the fall itself";
    EXPECT_EQ(CountNotice(*a.world, "ANGKLE BROKEN"), 1);
    EXPECT_TRUE(h.StepUntil([&] { return !Anims(*a.world, "FallDown").empty(); }, 30)) << "replayed on a";
    // Held down: the stick does nothing until the fall's time has run.
    const ParsedScript script = ParseScript("0 axis Vertical 1\n");
    ASSERT_TRUE(script.ok());
    // The stick is scripted on the victim's own client, and it stays forward until the end of the
    // test, through the fall and after it.
    Controls::Install(*b.world).AddSource(std::make_unique<ScriptedInput>(script.events)).SetOrigin(
        b.world->time().frameTime);
    const Vec3 down = victim->transform().position();
    h.Step(60);  // a second
    // The allowance of 0.6 leaves room for a short slide, while a second of running would go well
    // past it.
    EXPECT_LT(glm::distance(victim->transform().position(), down), 0.6f) << "no running while down";
    h.Step(60);
    EXPECT_GT(glm::distance(victim->transform().position(), down), 1.5f) << "up and running again";
}

// The owner's smoke and zone marker appear on the other client, follow what they mark there and
// go away again on schedule.
TEST_F(MovesNetTest, TheBlinkSmokeAndTheZoneMarkerAreSeenSpawningAndGoingOnAnotherClient) {
    auto& a = Join("a", true);
    auto& b = Join("b", false);
    Player* phantom = LocalPlayerIn(*a.world);
    phantom->RPC_Teleport(Vec3(0, 0, -4), Vec3(0, 0, 10));
    h.Step(30);
    phantom->skill->currentStyle = SkillStyle::Phantom;
    phantom->skill->Blink();
    ASSERT_TRUE(h.StepUntil([&] { return !Signs(*b.world, "PhantomSmoke").empty(); }, 30));
    EXPECT_TRUE(h.StepUntil([&] { return !Anims(*b.world, "AS_Dash2").empty(); }, 30));
    // Here a missing flag counts as false, so the line has to say outright that it is a replay.
    EXPECT_TRUE(Anims(*b.world, "AS_Dash2")[0].value("replay", false));
    // Forty-five frames are 0.75 s, past the blink's third of a second and short of the despawn at
    // 1.3 s, so both copies of the smoke are at rest when they are compared.
    h.Step(45);  // the blink is over; the smoke rests where it ended
    const Vec3 smokeOnB = Signs(*b.world, "PhantomSmoke")[0]->transform().position();
    const Vec3 smokeOnA = Signs(*a.world, "PhantomSmoke")[0]->transform().position();
    // The point is the start of the blink raised by one metre, the height at which the smoke
    // spawns. A full blink covers about eight units, so more than 4 shows that the copy moved
    // along.
    EXPECT_GT(glm::distance(smokeOnB, Vec3(0, 1, -4)), 4.0f) << "it rode the blink on b too";
    EXPECT_LT(glm::distance(smokeOnB, smokeOnA), 0.3f);
    EXPECT_TRUE(h.StepUntil([&] { return Signs(*b.world, "PhantomSmoke").empty(); }, 90)) << "gone at 1.3 s";
    EXPECT_EQ(Effects(*b.world, "PhantomSmoke", "spawned").size(), 1u);
    EXPECT_EQ(Effects(*b.world, "PhantomSmoke", "despawned").size(), 1u);

    phantom->skill->currentStyle = SkillStyle::Zone;
    phantom->skill->OpenZone();
    // Read on the owner's client, so the marker on the other one is compared with the place the
    // owner chose.
    const Vec3 centre = phantom->skill->zonePos;
    ASSERT_TRUE(h.StepUntil([&] { return !Signs(*b.world, "ZoneMarker").empty(); }, 30));
    EXPECT_LT(glm::distance(Signs(*b.world, "ZoneMarker")[0]->transform().position(), centre + Vec3(0, 0.1f, 0)),
              0.05f);
    const json seen = Effects(*b.world, "ZoneMarker", "spawned").at(0);
    EXPECT_EQ(seen.value("player", -1), static_cast<int>(a.runner->LocalPlayer().raw)) << "the owner's marker";
    // Seven seconds, on top of the 30 frames at most that the marker took to appear, stay under
    // the eight seconds the zone is open. The 90 frames that follow reach past the close.
    h.Step(60 * 7);
    EXPECT_EQ(Signs(*b.world, "ZoneMarker").size(), 1u) << "open for eight seconds";
    EXPECT_TRUE(h.StepUntil([&] { return Signs(*b.world, "ZoneMarker").empty(); }, 90));
    EXPECT_EQ(Effects(*b.world, "ZoneMarker", "despawned").size(), 1u);
    EXPECT_FALSE(Seen(b, a)->inZone) << "the zone speeds up nobody but its owner, where it runs";
}

}  // namespace
}  // namespace hw::test
