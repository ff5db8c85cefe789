// Abilities on the real scene's profile screen: the limit of three, the first start, the one stored
// bit set across a restart, hand-edited sets, the character taking the set when it spawns (bots
// never), and every ability doing in play what it should and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/AbilityFlags.h"
#include "common/PrefKeys.h"
#include "match/Ball.h"
#include "platform/Services.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "profile/CustomizationManager.h"
#include "support/GameRig.h"
#include "support/Program.h"

namespace hw::test {
namespace {

CustomizationManager& Profile(World& w) {
    return *CustomizationManager::Instance(w);
}
Store& StoreOf(World& w) {
    return Services::Of(w).store();
}
UiModel& UiOf(World& w) {
    return Services::Of(w).ui();
}
// As the start panel's button does: a closed screen takes no clicks.
void OpenProfile(World& w) {
    Button* open = UiOf(w).Find<Button>("ProfileButton");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(UiOf(w).Click(*open));
}

Toggle& ToggleOf(CustomizationManager& p, AbilityFlags a) {
    for (const ToggleAbilityPair& pair : p.abilityToggles)
        if (pair.ability == a) return *pair.toggle;
    ADD_FAILURE() << "no toggle for ability " << static_cast<std::uint32_t>(a);
    return *p.abilityToggles.front().toggle;
}

// The toggles on, as one set, and the toggles still off that take clicks.
std::uint32_t ShownOn(const CustomizationManager& p) {
    std::uint32_t set = 0;
    for (const ToggleAbilityPair& pair : p.abilityToggles)
        if (pair.toggle->isOn()) set |= static_cast<std::uint32_t>(pair.ability);
    return set;
}
int OffAndOpen(const CustomizationManager& p) {
    int n = 0;
    for (const ToggleAbilityPair& pair : p.abilityToggles)
        if (!pair.toggle->isOn() && pair.toggle->interactable) ++n;
    return n;
}

constexpr auto kControl = static_cast<std::uint32_t>(AbilityFlags::Control);
constexpr auto kAwareness = static_cast<std::uint32_t>(AbilityFlags::Awareness);
constexpr auto kQuickshot = static_cast<std::uint32_t>(AbilityFlags::Quickshot);
constexpr int kChosenThree = static_cast<int>(kControl | kAwareness | kQuickshot);
static_assert(kChosenThree == 20496);

void ChooseThree(World& w) {
    CustomizationManager& p = Profile(w);
    OpenProfile(w);
    for (AbilityFlags a : {AbilityFlags::Control, AbilityFlags::Awareness, AbilityFlags::Quickshot})
        ASSERT_TRUE(UiOf(w).Click(ToggleOf(p, a)));
}

// ------------------------------------------------------------------------------ the choice
TEST(Abilities, EveryAbilityIsOfferedAndTheFirstStartTurnsThemAllOff) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    ASSERT_EQ(p.abilityToggles.size(), kAbilities.size());
    for (std::size_t i = 0; i < kAbilities.size(); ++i) {
        EXPECT_EQ(p.abilityToggles[i].ability, kAbilities[i].ability);
        EXPECT_EQ(p.abilityToggles[i].toggle->Label()->text.rfind(kAbilities[i].name, 0), 0u)
            << kAbilities[i].name;
    }
    Store& s = StoreOf(*g.world);
    EXPECT_EQ(ShownOn(p), 0u);
    EXPECT_EQ(OffAndOpen(p), static_cast<int>(kAbilities.size()));
    EXPECT_EQ(s.GetInt(keys::Reset), 1);
    EXPECT_EQ(s.GetInt(keys::SelectedAbilities, -1), 0);
    EXPECT_EQ(s.GetInt(keys::Skills, -1), 0);
    EXPECT_EQ(s.GetInt(keys::Abilities, -1), 0);
    EXPECT_EQ(p.GetCombinedAbilities(), AbilityFlags::None);
}

TEST(Abilities, AFourthIsRefusedUntilOneOfTheThreeIsTurnedOff) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    UiModel& ui = UiOf(*g.world);
    Store& s = StoreOf(*g.world);
    ChooseThree(*g.world);
    EXPECT_EQ(s.GetInt(keys::SelectedAbilities), kChosenThree);
    EXPECT_EQ(
        p.GetSelectedAbilities(),
        (std::vector<AbilityFlags>{AbilityFlags::Control, AbilityFlags::Awareness, AbilityFlags::Quickshot}))
        << "in toggle order";
    EXPECT_EQ(OffAndOpen(p), 0) << "the others take no clicks";
    EXPECT_TRUE(ToggleOf(p, AbilityFlags::Awareness).interactable) << "a chosen one can always be turned off";

    Toggle& fourth = ToggleOf(p, AbilityFlags::Genius);
    EXPECT_FALSE(ui.Click(fourth));
    EXPECT_FALSE(fourth.isOn());
    fourth.SetIsOn(true);  // not a click: turned back off all the same
    EXPECT_FALSE(fourth.isOn());
    EXPECT_EQ(s.GetInt(keys::SelectedAbilities), kChosenThree);

    ASSERT_TRUE(ui.Click(ToggleOf(p, AbilityFlags::Awareness)));
    EXPECT_EQ(OffAndOpen(p), static_cast<int>(kAbilities.size()) - 2);
    EXPECT_EQ(s.GetInt(keys::SelectedAbilities), static_cast<int>(kControl | kQuickshot));
    ASSERT_TRUE(ui.Click(fourth));
    EXPECT_EQ(s.GetInt(keys::SelectedAbilities),
              static_cast<int>(kControl | kQuickshot | static_cast<std::uint32_t>(AbilityFlags::Genius)));
    EXPECT_EQ(OffAndOpen(p), 0);
}

// Values a hand edit or an older game may leave: bits no toggle has are dropped, more than three
// are all shown with the rest locked, a value of another type is no ability with a warning.
TEST(Abilities, AHandEditedSetShowsWhatMatchesAToggle) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    Store& s = StoreOf(*g.world);
    const std::uint32_t four =
        kControl | kAwareness | kQuickshot | static_cast<std::uint32_t>(AbilityFlags::Wall);
    const struct {
        const char* what;
        int stored;
        std::uint32_t shown;
        int open;
    } rows[] = {
        {"a bit of no ability", static_cast<int>(kControl | (1u << 25)), kControl, 20},
        {"four abilities", static_cast<int>(four), four, 0},
        {"every bit", -1, (1u << 21) - 1, 0},
        {"nothing", 0, 0, 21},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        s.SetInt(keys::SelectedAbilities, r.stored);
        p.LoadAbilities();
        EXPECT_EQ(ShownOn(p), r.shown);
        EXPECT_EQ(OffAndOpen(p), r.open);
        EXPECT_EQ(s.GetInt(keys::SelectedAbilities), static_cast<int>(r.shown)) << "stored as shown";
    }
    s.SetInt(keys::SelectedAbilities, static_cast<int>(four));
    p.LoadAbilities();
    OpenProfile(*g.world);
    UiModel& ui = UiOf(*g.world);
    ASSERT_TRUE(ui.Click(ToggleOf(p, AbilityFlags::Wall)));
    EXPECT_EQ(OffAndOpen(p), 0) << "three still on";
    ASSERT_TRUE(ui.Click(ToggleOf(p, AbilityFlags::Control)));
    EXPECT_EQ(OffAndOpen(p), 19);

    s.SetString(keys::SelectedAbilities, "lots");
    p.LoadAbilities();
    EXPECT_EQ(ShownOn(p), 0u);
    EXPECT_EQ(s.GetInt(keys::SelectedAbilities, -1), 0);
    EXPECT_TRUE(g.world->log().Contains(keys::SelectedAbilities));
}

// ----------------------------------------------------------------------- restart and spawn
// Chosen, the program started again on the same store: the screen shows the set, the store holds
// it as one int, the user's character carries it for its life, the bot beside it carries nothing.
TEST(Abilities, TheSetSurvivesARestartAndGoesWithTheOwnCharacterOnly) {
    OwnStoreFile file;
    {
        SoloGame first({}, 7, file.path);
        ChooseThree(*first.world);
    }
    SoloGame g({}, 8, file.path);
    g.enemyBots = 1;
    CustomizationManager& p = Profile(*g.world);
    EXPECT_EQ(ShownOn(p), static_cast<std::uint32_t>(kChosenThree));
    EXPECT_EQ(OffAndOpen(p), 0);
    EXPECT_EQ(StoreOf(*g.world).GetInt(keys::SelectedAbilities), kChosenThree);
    EXPECT_EQ(StoreOf(*g.world).GetInt(keys::Reset), 1) << "no second reset";

    ASSERT_TRUE(g.Start());
    g.StepSeconds(0.5);
    Player* me = g.local();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->abilities, static_cast<AbilityFlags>(kChosenThree));
    int bots = 0;
    for (Player* other : g.world->FindObjectsOfType<Player>()) {
        if (!other->isBot) continue;
        ++bots;
        EXPECT_EQ(other->abilities, AbilityFlags::None);
    }
    EXPECT_EQ(bots, 1);
    ToggleOf(p, AbilityFlags::Control).SetIsOn(false);
    EXPECT_EQ(StoreOf(*g.world).GetInt(keys::SelectedAbilities), static_cast<int>(kAwareness | kQuickshot));
    EXPECT_EQ(me->abilities, static_cast<AbilityFlags>(kChosenThree)) << "a change waits for the next match";
}

// --------------------------------------------------------------------------------- in play
// What the own character does, measured the same way for every ability chosen on the screen.
struct Measured {
    bool catchesAtTwo;   // a loose ball 2 away (loose reach 1.5, 2.25 with Control)
    float sphereRadius;  // ball-nearby sphere over its smoothed radius, the ball high
    float sphereOffset;  // and its offset over the smoothed offset
    float fov;           // the camera's settled field of view
    float charge;        // the shot charge after holding for 0.5 s
    bool fakes;          // a charge of 1.55 let go while running with the ball is a dribble
};

struct InPlay {
    AbilityFlags ability;
    Measured want;
};

constexpr Measured kPlain{false, 1.0f, 1.0f, 55.0f, 1.0f, false};

std::string NameOf(AbilityFlags a) {
    for (const AbilityName& n : kAbilities)
        if (n.ability == a) return std::string(n.name);
    return "None";
}

void PrintTo(const InPlay& row, std::ostream* os) {
    *os << NameOf(row.ability);
}

class AbilityInPlay : public ::testing::TestWithParam<InPlay> {
protected:
    Measured Measure() {
        Measured m{};
        Ball& ball = g.ball();
        m.fov = me->cam->GetComponent<SceneCamera>()->fieldOfView;

        ball.IFramesPossess = 100.0f;  // nobody picks it up while the sphere is looked at
        ball.MoveTo(me->transform().position() + Vec3(0.0f, 3.0f, 4.0f));
        ball.SetVelocity(Vec3(2.0f, 0.0f, 0.0f));
        me->KickCooldownTimer = -1.0f;
        me->smoothedPredictionRadius = 0.0f;
        me->smoothedOffsetBall = Vec3(0.0f);
        me->PredictionCheckUpdate();
        m.sphereRadius = me->PredictionRadius / me->smoothedPredictionRadius;
        m.sphereOffset = me->offsetBall.x / me->smoothedOffsetBall.x;

        GameplayInput hold;
        hold.LeftClick = 1;
        me->ActionTimer = me->LeftClickCooldown = me->KickCooldownTimer = -1.0f;
        me->leftClickHoldTimer = 0.0f;
        const int ticks = static_cast<int>(0.5f / NetworkRunner::DeltaTime() + 0.5f);
        for (int i = 0; i < ticks; ++i) me->ProcessInput(hold);
        m.charge = me->leftClickHoldTimer;
        me->leftClickHoldTimer = 0.0f;

        const Vec3 at =
            me->transform().position() + Vec3(-2.0f - 0.15f, 1.0f, 0.0f);  // to the ball's surface
        ball.ShootBall(at, Vec3(0.0f), Vec3(0.0f), 0, false);
        ball.lastPosition = at;
        ball.vel = Vec3(0.0f);
        ball.lastPossesedByClientSide = nullptr;
        ball.IFramesPossess = -1.0f;
        me->KickCooldownTimer = me->ActionTimer = -1.0f;
        g.Step(2);
        m.catchesAtTwo = ball.curPossesor() == me;

        ball.CurPossessorNO = me->Object()->Id();
        GameplayInput release;
        release.MoveDirection = Vec2(0.0f, 1.0f);
        release.LeftClickUp = 1;
        me->moveDirection = Vec3(0, 0, 1);
        me->fakeoutCD = me->LeftClickCooldown = me->KickCooldownTimer = me->dribbleCooldown = -1.0f;
        me->ActionTimer = -1.0f;
        me->leftClickHoldTimer = 1.55f;
        me->ProcessInput(release);
        m.fakes = me->fakeoutCD > 0.0f;
        return m;
    }

    SoloGame g;
    Player* me = nullptr;
};

TEST_P(AbilityInPlay, ChosenOnTheScreenItChangesExactlyWhatItShould) {
    const InPlay& row = GetParam();
    if (row.ability != AbilityFlags::None) {
        OpenProfile(*g.world);
        ASSERT_TRUE(UiOf(*g.world).Click(ToggleOf(Profile(*g.world), row.ability)));
    }
    ASSERT_TRUE(g.Start());
    g.StepSeconds(1.5);  // on the court, the side chosen, the camera settled
    me = g.local();
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->abilities, row.ability);
    const Measured got = Measure();
    EXPECT_EQ(got.catchesAtTwo, row.want.catchesAtTwo);
    EXPECT_NEAR(got.sphereRadius, row.want.sphereRadius, 1e-4f);
    EXPECT_NEAR(got.sphereOffset, row.want.sphereOffset, 1e-4f);
    EXPECT_NEAR(got.fov, row.want.fov, 0.01f);
    EXPECT_NEAR(got.charge, row.want.charge, 1e-3f);
    EXPECT_EQ(got.fakes, row.want.fakes);
}

// clang-format off
const InPlay kInPlay[] = {
    {AbilityFlags::None,        kPlain},
    {AbilityFlags::Finisher,    kPlain},
    {AbilityFlags::Finnese,     kPlain},
    {AbilityFlags::Stealer,     kPlain},
    {AbilityFlags::Nimble,      kPlain},
    {AbilityFlags::Control,     {true,  1.0f, 1.0f, 55.0f, 1.0f, false}},
    {AbilityFlags::Playmaker,   {false, 1.2f, 1.1f, 55.0f, 1.0f, false}},
    {AbilityFlags::Defender,    kPlain},
    {AbilityFlags::Sprinter,    kPlain},
    {AbilityFlags::Hardhead,    kPlain},
    {AbilityFlags::Dribbler,    kPlain},
    {AbilityFlags::Passer,      kPlain},
    {AbilityFlags::Fakeout,     {false, 1.0f, 1.0f, 55.0f, 1.0f, true}},
    {AbilityFlags::Awareness,   {false, 1.0f, 1.0f, 65.0f, 1.0f, false}},
    {AbilityFlags::Destruction, kPlain},
    {AbilityFlags::Quickshot,   {false, 1.0f, 1.0f, 55.0f, 1.5f, false}},
    {AbilityFlags::FastFooted,  kPlain},
    {AbilityFlags::Speedster,   kPlain},
    {AbilityFlags::Monster,     kPlain},
    {AbilityFlags::AntiAir,     {false, 1.2f, 1.0f, 55.0f, 1.0f, false}},
    {AbilityFlags::Wall,        kPlain},
    {AbilityFlags::Genius,      kPlain},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryAbility, AbilityInPlay, ::testing::ValuesIn(kInPlay),
                         [](const ::testing::TestParamInfo<InPlay>& info) {
                             return NameOf(info.param.ability);
                         });

}  // namespace
}  // namespace hw::test
