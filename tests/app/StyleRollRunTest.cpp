// A style rolled in the profile is what the next `hoopwire --headless` run on that store plays:
// its character's close shot is the rolled style's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "platform/Services.h"
#include "profile/GachaSystem.h"
#include "support/EventLog.h"
#include "support/GameRig.h"
#include "support/Program.h"

namespace hw::test {
namespace {

// The styles whose close shot is not the float every other style throws, so the run shows which
// style it plays.
const std::map<SkillStyle, std::string> kOwnCloseShot = {{SkillStyle::Marksman, "AS_Shot_Roll"},
                                                         {SkillStyle::AngkleBreaker, "AS_Shot_Roll"},
                                                         {SkillStyle::Trickster, "AS_Shot_Hook"},
                                                         {SkillStyle::Fakeout, "AS_Shot_PumpFake"}};

// Rolls on the profile at `store` until a style with its own close shot comes out (the seed fixes
// which); None when none does.
SkillStyle RollForAnOwnCloseShot(const std::string& store) {
    SoloGame g({}, 7, store);
    g.Step();
    auto* gacha = g.world->FindObjectOfType<GachaSystem>(true);
    CurrencyManager& wallet = *CurrencyManager::Instance(*g.world);
    for (int roll = 0; roll < 40; ++roll) {
        wallet.AddMoney(gacha->rollCost);
        gacha->StartRoll();
        g.StepSeconds(3.0);
        if (kOwnCloseShot.contains(gacha->currentStyle())) return gacha->currentStyle();
    }
    return SkillStyle::None;
}

TEST(StyleRollRun, TheNextHeadlessRunOnTheStorePlaysTheRolledStyle) {
    const std::string store = OwnTempPath("style-roll-run.sqlite3");
    auto remove = [&store] {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store + suffix);
    };
    remove();
    const SkillStyle rolled = RollForAnOwnCloseShot(store);
    ASSERT_NE(rolled, SkillStyle::None);
    const std::string shot = kOwnCloseShot.at(rolled);
    const std::string script = std::string(HOOPWIRE_SOURCE_DIR) + "/tests/app/input/shot-close.txt";
    const ProgramRun r = RunProgram(ProgramPath("hoopwire"),
                                    {"--headless", "--mode", "single", "--bots", "0:0", "--seconds", "10", "--events",
                                     "-", "--profile", store, "--input", script},
                                    60.0);
    remove();
    ASSERT_EQ(r.status, 0) << r.err;
    bool played = false;
    for (const nlohmann::json& j : Named(Events(r.out), "anim"))
        played |= j.value("name", "") == shot && !j.value("replay", true);
    EXPECT_TRUE(played) << SkillStyleName(rolled) << " should shoot " << shot << "\n" << r.out;
}

}  // namespace
}  // namespace hw::test
