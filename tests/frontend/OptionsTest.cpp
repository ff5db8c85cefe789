// The options screen on the real scene: first start, sensitivity entry, the resolution choice per
// build and screen, crowd and shadows, and the review request.
#include <gtest/gtest.h>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "frontend/Options.h"
#include "platform/Services.h"
#include "platform/ui/Ui.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// A solo game with access to its store and options. Construction builds the scene but does not run
// the options' first frame, so a test writes stored values first and calls Open after that. Values
// stored later are not what the options start from.
struct OptionsRig {
    explicit OptionsRig(bool desktop) : game(Build(desktop)) {}
    // Static because it runs in the constructor's initializer list, before the game member exists.
    static GameOptions Build(bool desktop) {
        GameOptions o = NoAutoTeam();
        o.desktopBuild = desktop;
        return o;
    }
    Store& store() { return Services::Of(*game.world).store(); }
    Options& options() { return *game.world->FindObjectOfType<Options>(true); }
    // The options object's first frame.
    void Open() { game.Step(); }

    SoloGame game;
};

TEST(Options, FirstStartSetsBothSensitivitiesToThree) {
    struct Row {
        bool storeX, storeY;
        float x, y;
        float wantX, wantY;
        const char* shownX;
    };
    // The flags say whether a value is stored at all. An X of 0 counts as a first start and resets
    // both axes, so the stored Y of 5 becomes 3 as well. With X at 2.5 both stored values are
    // kept.
    for (const Row& r : {Row{false, false, 0, 0, 3, 3, "3"}, Row{true, true, 0, 5, 3, 3, "3"},
                         Row{true, true, 2.5f, 7, 2.5f, 7, "2.5"}}) {
        SCOPED_TRACE(::testing::Message() << r.x << " " << r.y);
        OptionsRig rig(true);
        if (r.storeX) rig.store().SetFloat(keys::SensX, r.x);
        if (r.storeY) rig.store().SetFloat(keys::SensY, r.y);
        rig.Open();
        // The default is written back to the store, not just used for this run.
        EXPECT_FLOAT_EQ(rig.store().GetFloat(keys::SensY), r.wantY);
        EXPECT_FLOAT_EQ(rig.options().sensX, r.wantX);
        EXPECT_FLOAT_EQ(rig.options().sensY, r.wantY);
        EXPECT_EQ(rig.options().inputfieldX->text(), r.shownX);
    }
}

TEST(Options, SensitivityEntryParsesOrStoresZero) {
    struct Row {
        const char* text;
        float value;
    };
    // The whole text has to be one finite number. Surrounding spaces, a sign and an exponent are
    // accepted, so "1e1" is 10. A trailing letter, a decimal comma, "nan" and an empty text give 0
    // instead of a partial value such as 3 for "3x".
    for (const Row& r :
         {Row{"2.5", 2.5f}, Row{" 4 ", 4.0f}, Row{"+1", 1.0f}, Row{"-0.5", -0.5f}, Row{"1e1", 10.0f},
          Row{"", 0.0f}, Row{"abc", 0.0f}, Row{"3x", 0.0f}, Row{"nan", 0.0f}, Row{"1,5", 0.0f}})
        EXPECT_FLOAT_EQ(Options::ParseSensitivity(r.text), r.value) << '"' << r.text << '"';

    OptionsRig rig(true);
    rig.Open();
    Options& o = rig.options();
    o.inputfieldX->SetText("6.5");
    // Unreadable on purpose: it has to be stored as 0 and must not stop the valid X entry from
    // being stored.
    o.inputfieldY->SetText("fast");
    o.inputfieldY->EndEdit();  // the field's confirm stores both
    EXPECT_FLOAT_EQ(rig.store().GetFloat(keys::SensX), 6.5f);
    EXPECT_FLOAT_EQ(rig.store().GetFloat(keys::SensY), 0.0f);
    EXPECT_FLOAT_EQ(o.sensX, 3.0f) << "the read values wait for the next start";
    EXPECT_EQ(Options::SensitivityText(3.0f), "3");
}

TEST(Options, ResolutionListFollowsTheScreensAspect) {
    struct Row {
        int w, h;
        bool sixteenByNine;
    };
    // 1920x1080 has a ratio of 1.78 and 1700x900 one of 1.89, so the change to the wider list lies
    // between them. Narrower screens such as 1024x768, at 1.33, stay with the 16:9 list.
    for (const Row& r : {Row{1920, 1080, true}, Row{1280, 720, true}, Row{2400, 1080, false},
                         Row{2340, 1080, false}, Row{1700, 900, false}, Row{1024, 768, true}})
        EXPECT_EQ(Options::Prefers16by9(r.w, r.h), r.sixteenByNine) << r.w << "x" << r.h;
    EXPECT_EQ(Options::ResolutionLabels({{640, 320}, {960, 480}, {1280, 640}}),
              (std::vector<std::string>{"Low (640x320)", "Mid (960x480)", "High (1280x640)"}));
}

TEST(Options, PhonesApplyTheStoredResolutionDesktopsNever) {
    {
        OptionsRig phone(false);
        // The screen size is set before Open because the list depends on its shape: 2400 by 1080
        // is 2.22, which gives the list starting at 640x320. Stored index 1 then means 960x480.
        phone.game.world->screen().width = 2400;
        phone.game.world->screen().height = 1080;
        phone.store().SetInt(keys::ResolutionIndex, 1);
        phone.Open();
        Options& o = phone.options();
        EXPECT_EQ(o.resolutionDropdown->options().front(), "Low (640x320)");
        EXPECT_EQ(o.resolutionDropdown->value(), 1);
        EXPECT_EQ(phone.game.world->screen().width, 960);
        EXPECT_EQ(phone.game.world->screen().height, 480);
        EXPECT_TRUE(phone.game.world->screen().fullScreen);
        // Changing the dropdown applies the size and stores the index in the same call.
        o.resolutionDropdown->SetValue(0);
        EXPECT_EQ(phone.game.world->screen().width, 640);
        EXPECT_EQ(phone.store().GetInt(keys::ResolutionIndex), 0);
        o.SetResolution(5);
        EXPECT_EQ(phone.game.world->screen().width, 640) << "an index outside the list is not applied";
    }
    // A desktop build hides the dropdown but still gives it the stored index. Index 0 would mean a
    // small size, so the unchanged width of 1280 shows that it was not applied.
    OptionsRig desktop(true);
    desktop.store().SetInt(keys::ResolutionIndex, 0);
    desktop.Open();
    Options& o = desktop.options();
    EXPECT_FALSE(o.resolutionDropdown->activeSelf());
    EXPECT_EQ(o.resolutionDropdown->value(), 0) << "still set from the store";
    EXPECT_EQ(desktop.game.world->screen().width, 1280);
    EXPECT_FALSE(desktop.game.world->screen().fullScreen);
}

TEST(Options, CrowdAndShadowTogglesStoreOneWhenOff) {
    OptionsRig rig(true);
    // The stored values are inverted: 1 means off, and a missing key leaves the feature on. Here
    // shadows start off and the crowd, with nothing stored, starts on.
    rig.store().SetInt(keys::ShadowsEnabled, 1);
    rig.Open();
    Options& o = rig.options();
    EXPECT_TRUE(o.CrowdToggle->isOn());
    EXPECT_FALSE(o.shadowsToggle->isOn());
    EXPECT_FALSE(o.shadowsOn);
    UiModel& ui = Services::Of(*rig.game.world).ui();
    // The options panel is opened before its toggles are clicked.
    ui.Find<Widget>("OptionsUI")->SetActive(true);
    ASSERT_TRUE(ui.Click(*o.CrowdToggle));
    ASSERT_TRUE(ui.Click(*o.shadowsToggle));
    // Each click flips one setting, the crowd from on to off (stored 1) and the shadows from off
    // to on (stored 0).
    EXPECT_EQ(rig.store().GetInt(keys::CrowdsEnabled), 1);
    EXPECT_EQ(rig.store().GetInt(keys::ShadowsEnabled), 0);
    EXPECT_FALSE(o.crowdOn);
    EXPECT_TRUE(o.shadowsOn);
}

TEST(Options, QualityIsStoredAndReadBackAtStart) {
    struct Row {
        int stored;  // -1: nothing stored
        render::QualityLevel level;
    };
    // Stored 1 and 3 are Low and High. A value outside the list, 7 or -5, falls back to Auto, and
    // so does a missing one, so an odd stored number cannot select a level that does not exist.
    for (const Row& r : {Row{-1, render::QualityLevel::Auto}, Row{1, render::QualityLevel::Low},
                         Row{3, render::QualityLevel::High}, Row{7, render::QualityLevel::Auto},
                         Row{-5, render::QualityLevel::Auto}}) {
        SCOPED_TRACE(r.stored);
        OptionsRig rig(true);
        if (r.stored != -1) rig.store().SetInt(keys::RenderQuality, r.stored);
        rig.Open();
        EXPECT_EQ(rig.options().quality, r.level);
        EXPECT_EQ(rig.options().qualityDropdown->value(), static_cast<int>(r.level));
    }
    OptionsRig rig(true);
    rig.Open();
    Options& o = rig.options();
    EXPECT_EQ(o.qualityDropdown->options(), (std::vector<std::string>{"Auto", "Low", "Medium", "High"}));
    o.qualityDropdown->SetValue(2);
    EXPECT_EQ(o.quality, render::QualityLevel::Medium);
    EXPECT_EQ(rig.store().GetInt(keys::RenderQuality), 2);
    // An invalid index given at run time is ignored and does not fall back to Auto. Both the level
    // and the stored value stay at Medium.
    o.SetQuality(9);
    EXPECT_EQ(o.quality, render::QualityLevel::Medium);
    EXPECT_EQ(rig.store().GetInt(keys::RenderQuality), 2);
}

TEST(Options, VolumeSlidersStartFromTheStoreAndSetTheMixerAtOnce) {
    OptionsRig rig(true);
    rig.store().SetFloat(keys::MusicVolume, 0.25f);
    // Volumes are limited to 1, so 7 is heard as full volume. The master has nothing stored and
    // starts at 1 too.
    rig.store().SetFloat(keys::EffectsVolume, 7.0f);  // a bad stored value is brought into range
    rig.Open();
    Options& o = rig.options();
    AudioSystem& audio = Services::Of(*rig.game.world).audio();
    EXPECT_FLOAT_EQ(o.musicSlider->value(), 0.25f);
    EXPECT_FLOAT_EQ(audio.FindGroup("Music")->volume(), 0.25f);
    EXPECT_FLOAT_EQ(audio.FindGroup("SFX")->volume(), 1.0f);
    EXPECT_FLOAT_EQ(audio.master().volume(), 1.0f);
    o.masterSlider->SetValue(0.5f);  // as a drag on the slider does
    EXPECT_FLOAT_EQ(audio.master().volume(), 0.5f);
    EXPECT_FLOAT_EQ(rig.store().GetFloat(keys::MasterVolume), 0.5f);
    // The effects group keeps its own volume of 1, and its effective gain is 1 times the master's
    // 0.5.
    EXPECT_FLOAT_EQ(audio.FindGroup("SFX")->EffectiveGain(), 0.5f) << "the master scales the effects";
}

TEST(Options, TheReviewRequestShowsOnceOnPhonesOnly) {
    struct Row {
        bool desktop;
        int review;
        bool shown;
        int after;
    };
    // On phones the menu's interstitial check counts one more after the options have looked.
    for (const Row& r : {Row{false, 5, true, -9999}, Row{false, 4, false, 5}, Row{true, 5, false, 5},
                         Row{false, -10000, false, -9999}}) {
        SCOPED_TRACE(::testing::Message() << (r.desktop ? "desktop " : "phone ") << r.review);
        OptionsRig rig(r.desktop);
        rig.store().SetInt(keys::Review, r.review);
        rig.Open();
        EXPECT_EQ(rig.options().showReviewPrompt->activeSelf(), r.shown);
        EXPECT_EQ(rig.store().GetInt(keys::Review), r.after);
    }
    OptionsRig phone(false);
    phone.store().SetInt(keys::Review, 5);
    phone.Open();
    // The fallback of 100 is the balance to compare with when no money has been stored yet. The
    // reward itself must be stored, so the later read needs no fallback.
    const int coins = phone.store().GetInt(keys::PlayerMoney, 100);
    phone.options().ReviewGame();
    EXPECT_FALSE(phone.options().showReviewPrompt->activeSelf());
    EXPECT_EQ(phone.store().GetInt(keys::PlayerMoney), coins + 300);
    const CurrencyManager& wallet = *CurrencyManager::Instance(*phone.game.world);
    EXPECT_TRUE(wallet.EarnedPrompt->activeSelf()) << "the reward goes through the wallet's pop-up";
    EXPECT_EQ(wallet.earned->text, "Earned 300 coins!");
}

// A test build grants its coins through the wallet at every start of the scene.
TEST(Options, ATestBuildIsGrantedItsCoinsThroughTheWallet) {
    OptionsRig rig(true);
    // Set between building the scene and its first frame, since the grant is made when the options
    // start.
    rig.options().IsBeta = true;  // as the configuration of a test build sets it
    rig.Open();
    const CurrencyManager& wallet = *CurrencyManager::Instance(*rig.game.world);
    // A new wallet starts with 100 coins, and the grant adds 20000. The store has to show the same
    // 20100, so the grant is saved and not just displayed.
    EXPECT_EQ(wallet.currentMoney, 100 + 20000);
    EXPECT_EQ(wallet.earned->text, "Earned 20000 coins!");
    EXPECT_EQ(rig.store().GetInt(keys::PlayerMoney), 20100);
    EXPECT_EQ(rig.store().GetInt(keys::MatchStartMoney), -1);
}

}  // namespace
}  // namespace hw::test
