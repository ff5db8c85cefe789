// What the window's view of a match draws of the visual helpers: the ball's trail by the ball's
// own rules, the arena board as the match shows it, the scene's blob shadows, and name tags over
// other players' characters.
#include <gtest/gtest.h>

#include "app/WorldView.h"
#include "common/TextLabel.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "player/Player.h"
#include "presentation/PlayerVisibility.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

class SoloView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        Step(4.2);  // the side is taken and the first kick-off is over
        me = g.local();
        ASSERT_NE(me, nullptr);
    }
    void Step(double seconds) {
        for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i) {
            g.Step();
            view.Update(*g.world, kFrame);
        }
    }
    render::RenderList Frame() {
        render::RenderList list;
        view.Fill(*g.world, list, 16.0f / 9.0f);
        return list;
    }
    void Throw() {
        g.ball().ShootBall(Vec3(0.0f, 2.0f, 0.0f), Vec3(0.0f, 4.0f, 9.0f), Vec3(0.0f), 0, false);
    }

    SoloGame g;
    app::WorldView view;
    Player* me = nullptr;
};

TEST_F(SoloView, TheTrailFollowsAFlightForAFifthOfASecondAndIsGoneWhileHeldOrAfterAGoal) {
    Throw();
    Step(0.5);
    EXPECT_FLOAT_EQ(view.trail().Lifetime(), 0.2f);
    // A fifth of a second of 60 frames: about 12 points, never the whole half second.
    EXPECT_GE(view.trail().PointCount(), 8u);
    EXPECT_LE(view.trail().PointCount(), 14u);

    g.ball().Rpc_ChangePossesorToAll(me->Object());
    Step(0.05);
    ASSERT_NE(g.ball().curPossesor(), nullptr);
    for (int i = 0; i < 30; ++i) {  // dribbling about: no streak
        me->RPC_Teleport(Vec3(-3.0f + 0.2f * float(i), 0.0f, 4.0f), Vec3(0.0f, 0.0f, 10.0f));
        Step(1.0 / 60.0);
        ASSERT_EQ(view.trail().PointCount(), 0u) << i;
    }

    Throw();
    g.gm().GoalScored = true;
    Step(0.3);
    EXPECT_EQ(view.trail().PointCount(), 0u);
    g.gm().GoalScored = false;
    Throw();
    Step(0.3);
    EXPECT_GT(view.trail().PointCount(), 0u);
}

TEST_F(SoloView, TheArenaBoardChangesWithTheHudTwoSecondsAfterAGoal) {
    EXPECT_EQ(view.arena().ShownRed(), 0);
    EXPECT_EQ(view.arena().ShownBlue(), 0);
    g.gm().RPC_GoalScoredAuthority(false, 3);  // Red scores
    ASSERT_EQ(g.gm().ScoreRed.Get(), 3);
    Step(1.9);
    EXPECT_EQ(view.arena().ShownRed(), 0) << "the board waits for the HUD";
    Step(0.2);
    EXPECT_EQ(view.arena().ShownRed(), 3);
    EXPECT_EQ(view.arena().ShownBlue(), 0);
    Step(6.0);
    g.gm().RPC_GoalScoredAuthority(true, 2);
    Step(2.1);
    EXPECT_EQ(view.arena().ShownRed(), 3);
    EXPECT_EQ(view.arena().ShownBlue(), 2);
}

// Items drawn with the shadow material, where they lie.
std::vector<Vec3> ShadowsIn(const render::RenderList& list) {
    std::vector<Vec3> at;
    for (const auto& item : list.items)
        if (item.material && item.material->name == "BlobShadow") at.push_back(Vec3(item.world[3]));
    return at;
}

bool ShadowUnder(const std::vector<Vec3>& shadows, Vec3 p) {
    for (const Vec3& s : shadows)
        if (std::abs(s.x - p.x) < 0.01f && std::abs(s.z - p.z) < 0.01f && std::abs(s.y - 0.03f) < 1e-4f) return true;
    return false;
}

TEST_F(SoloView, BlobShadowsLieUnderTheBallAndTheCharacterAndGoWithAnInvisibleOne) {
    g.ball().MoveTo(Vec3(4.0f, 3.0f, -5.0f));
    Step(0.1);
    render::RenderList list = Frame();
    auto shadows = ShadowsIn(list);
    EXPECT_TRUE(ShadowUnder(shadows, g.ball().transform().position()));
    EXPECT_TRUE(ShadowUnder(shadows, me->transform().position()));
    for (const auto& item : list.items) EXPECT_EQ(item.blobShadow, 0.0f) << "a second shadow from the models";

    // Hidden: neither the body nor its shadow is drawn; shown again, both are.
    const std::size_t withMe = list.items.size();
    me->GetComponent<PlayerVisibility>()->SetInvisible(true);
    Step(1.0 / 60.0);
    list = Frame();
    EXPECT_FALSE(ShadowUnder(ShadowsIn(list), me->transform().position()));
    EXPECT_LT(list.items.size(), withMe);
    me->GetComponent<PlayerVisibility>()->SetInvisible(false);
    Step(1.0 / 60.0);
    list = Frame();
    EXPECT_TRUE(ShadowUnder(ShadowsIn(list), me->transform().position()));
    EXPECT_EQ(list.items.size(), withMe);
}

TEST(OnlineTags, EachClientDrawsNameTagsOverTheOtherCharacterOnlyAndTheyGrowWithDistance) {
    Harness h(GameSchema());
    auto& red = AddGameClient(h, "red");
    auto& blue = AddGameClient(h, "blue");
    for (auto* c : {&red, &blue}) {
        ASSERT_TRUE(h.StartAndWait(*c, SharedSession("tags")));
        ASSERT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c->world) != nullptr; }));
        GameManagerIn(*c->world)->SelectTeam(c == &blue);
    }
    std::map<Harness::Client*, app::WorldView> views;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            h.Step();
            for (auto& [c, v] : views) v.Update(*c->world, kFrame);
        }
    };
    views[&red];
    views[&blue];
    step(150);  // past the name tags' first second
    for (auto* c : {&red, &blue}) {
        Player* mine = LocalPlayerIn(*c->world);
        // These clients never went through the menu: the labels carry the names it would give.
        for (Player* p : c->world->FindObjectsOfType<Player>()) p->NameTag->text = p == mine ? "Me" : "Rival";
    }
    step(1);
    for (auto* c : {&red, &blue}) {
        Player* mine = LocalPlayerIn(*c->world);
        Player* other = CharacterIn(*(c == &red ? blue : red).world, LocalPlayerIn(*(c == &red ? blue : red).world)->Object()->Id());
        ASSERT_TRUE(mine && other);
        Player* otherHere = CharacterIn(*c->world, other->Object()->Id());
        ASSERT_NE(otherHere, nullptr);
        render::RenderList list;
        views[c].Fill(*c->world, list, 16.0f / 9.0f);
        ASSERT_EQ(list.billboards.size(), 1u) << "one tag: the other's, never our own";
        const render::Billboard& tag = list.billboards.front();
        EXPECT_LT(glm::distance(tag.position, otherHere->NameTag->transform().position()), 1e-4f);
        ASSERT_NE(tag.texture, nullptr);
        const float d = glm::distance(tag.position, list.camera.position);
        EXPECT_NEAR(tag.size.y, 0.3f * std::clamp(d * 0.05f, 1.0f, 5.0f), 0.02f) << d;
    }
}

}  // namespace
}  // namespace hw::test
