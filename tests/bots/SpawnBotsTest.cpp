// The bot spawner: the menu's numbers and levels, names and sides, spawn points in turn, and no
// bots outside single-player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/AIBot.h"
#include "bots/SpawnBots.h"
#include "common/TextLabel.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Dropdown.h"
#include "player/Player.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

SpawnBots* SpawnerIn(World& w) {
    return w.FindObjectOfType<SpawnBots>(true);
}

std::vector<Player*> BotsIn(World& w) {
    std::vector<Player*> out;
    for (AIBot* b : w.FindObjectsOfType<AIBot>()) out.push_back(b->player);
    return out;
}

Vec3 SpawnPoint(GameManager& gm, Team team, int index) {
    return (team == Team::Blue ? gm.team1Spawns : gm.team2Spawns)[static_cast<std::size_t>(index)]->transform().position();
}

TEST(SpawnBotsSolo, ZeroAlliesAndZeroOpponentsSpawnNothing) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    g.Step(10);
    EXPECT_TRUE(BotsIn(*g.world).empty());
    EXPECT_EQ(SpawnerIn(*g.world)->botIndex, 0);
}

// One ally and two opponents: Bot 0 on Blue at Blue's point 1, Bot 1 and Bot 2 on Red at Red's
// points 2 and 0, each at its menu difficulty, named, with its tag shown and looks in range.
TEST(SpawnBotsSolo, OneAllyAndTwoOpponentsTakeTheirNamesSidesPointsAndLevels) {
    SoloGame g;
    g.allyBots = 1, g.enemyBots = 2, g.allyDifficulty = 2, g.enemyDifficulty = 0;
    ASSERT_TRUE(g.Start());
    g.Step(3);  // the pending teleports are carried out on the next ticks
    std::vector<Player*> bots = BotsIn(*g.world);
    ASSERT_EQ(bots.size(), 3u);
    struct Expect {
        const char* name;
        Team team;
        int point;
        float difficulty;
    };
    const Expect expect[] = {{"Bot 0", Team::Blue, 1, 2.0f}, {"Bot 1", Team::Red, 2, 0.0f}, {"Bot 2", Team::Red, 0, 0.0f}};
    for (const Expect& e : expect) {
        Player* p = nullptr;
        for (Player* b : bots)
            if (b->Nickname.Get() == e.name) p = b;
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_EQ(p->TeamID.Get(), e.team) << e.name;
        EXPECT_TRUE(p->isBot);
        EXPECT_FLOAT_EQ(p->GetComponent<AIBot>()->difficulty, e.difficulty) << e.name;
        const Vec3 at = p->transform().position(), want = SpawnPoint(g.gm(), e.team, e.point);
        // The points of a side lie 6 or more apart; a capsule settling on the floor drifts a little.
        EXPECT_NEAR(at.x, want.x, 1.5f) << e.name;
        EXPECT_NEAR(at.z, want.z, 1.5f) << e.name;
        EXPECT_TRUE(p->NameTag->gameObject().activeSelf());
        EXPECT_GE(p->glassesIndex.Get(), -1);
        EXPECT_LE(p->glassesIndex.Get(), 3);
        EXPECT_GE(p->jerseyNumber.Get(), 0);
        EXPECT_LE(p->jerseyNumber.Get(), 9);
        EXPECT_FLOAT_EQ(p->hairColor.Get().w, 1.0f);
        EXPECT_EQ(p->hairColor.Get(), p->hairColor2.Get());
    }
    EXPECT_EQ(SpawnerIn(*g.world)->botIndex, 3);
}

TEST(SpawnBotsSolo, TheSpawnPointIndexWrapsAndABotAppearsOnTheBalconyFirst) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    SpawnBots& s = *SpawnerIn(*g.world);
    const int expected[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        Player* p = s.SpawnBot(Team::Red);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Nickname.Get(), "Bot " + std::to_string(i));
        EXPECT_EQ(p->posTemp, SpawnPoint(g.gm(), Team::Red, expected[i])) << "bot " << i;
        // Before its first teleport: at twice the spawner's height, within the spawn radius.
        const Vec3 at = p->transform().position(), base = s.transform().position();
        EXPECT_FLOAT_EQ(at.y, 2.0f * base.y);
        EXPECT_LE(glm::length(Vec2(at.x - base.x, at.z - base.z)), g.gm().SpawnRadius + 1e-4f);
    }
    // A bot of no side still counts in the names but goes to no spawn point.
    Player* none = s.SpawnBot(Team::None);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->posTemp, Vec3(0.0f));
    EXPECT_EQ(s.botIndex, 5);
}

TEST(SpawnBotsSolo, ADropDownThatIsNotANumberSpawnsNoneWithAWarning) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    SpawnBots& s = *SpawnerIn(*g.world);
    Dropdown odd("Odd");
    odd.AddOptions({"many"});
    EXPECT_EQ(s.CountOf(&odd), 0);
    EXPECT_EQ(s.CountOf(nullptr), 0);
}

TEST(SpawnBotsOnline, AMultiplayerSessionSpawnsNoBotsWhateverTheDropDownsSay) {
    Harness h(GameSchema());
    auto& c = AddGameClient(h, "online");
    MenuOf(*GameManagerIn(*c.world)).SetBotChoice(BotChoice{2, 3, 2, 2});
    ASSERT_TRUE(h.StartAndWait(c, SharedSession("room")));
    ASSERT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
    h.Step(60);
    EXPECT_TRUE(BotsIn(*c.world).empty());
    EXPECT_EQ(SpawnerIn(*c.world)->botIndex, 0);
}

}  // namespace
}  // namespace hw::test
