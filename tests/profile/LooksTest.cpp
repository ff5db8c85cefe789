// Looks and celebrations on the real scene's profile screen and preview: first start, each
// control, storage across a restart on the same store file, the user's character (and what
// another client sees of it), and hand-edited stored values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/PrefKeys.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "support/GameRig.h"
#include "support/Program.h"
#include "support/Harness.h"

namespace hw::test {
namespace {

// Works the CustomizationManager of a running game world through its own toggles, text fields and
// slider, then checks the outcome in the manager's fields, in the Store and on the preview's
// materials and active objects. Tests that need a second run put the first SoloGame in an inner
// scope, so it is destroyed before the next one opens the same OwnStoreFile. ChooseLooks and
// ExpectChosenLooks are a pair: the second holds the literal values that the first selects, so a
// change to one needs the same change in the other.
Store& StoreOf(World& w) { return Services::Of(w).store(); }
CustomizationManager& Profile(World& w) { return *CustomizationManager::Instance(w); }
// There is no null check, so the hair must carry a MeshRenderer with at least one material. Tests
// keep the returned reference while they move the controls, and later reads through it must show
// the new colours.
const render::Material& HairMaterial(GameObject* hair) {
    return *hair->GetComponent<render::MeshRenderer>()->materials[0];
}
// Gives an index only when that object alone is active, and -1 when none is. With 0 and 2 active,
// found goes from -1 to 0 and then to -2, and further active objects leave it at -2.
int ActiveIndex(const std::vector<GameObject*>& objects) {
    int found = -1;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i]->activeSelf()) found = found == -1 ? static_cast<int>(i) : -2;  // -2: several
    return found;
}
float NumberOffsetY(const render::MeshRenderer* r) { return r->materials[0]->GetTextureOffset("_MainTex").y; }

TEST(Looks, TheFirstStartHasNoGlassesTheFirstThreeCelebrationsAndAnUnstoredNumber) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    Store& store = StoreOf(*g.world);
    // The fallback of 99 differs from the expected -1, so this passes only if -1 was really
    // written to the store.
    EXPECT_EQ(store.GetInt(keys::Glasses, 99), -1);
    EXPECT_EQ(store.GetInt(keys::GlassesSet), 1);
    EXPECT_EQ(ActiveIndex(p.glassesPreviews), -1);
    EXPECT_EQ(p.selectedCelebrationsIndex, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(store.GetString(keys::SelectedCelebrations), "0,1,2");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.CelebrationsToggles[i]->isOn(), i < 3) << i;
    EXPECT_EQ(p.CelebrationsToggles[3]->Label()->text, "Airplane");
    // The first number is not fixed, so the test checks its range and then compares the text field
    // with whatever number came out.
    EXPECT_GE(p.curJerseyNumber, 0);
    EXPECT_LE(p.curJerseyNumber, 19);
    EXPECT_FALSE(store.HasKey(keys::Jersey));
    EXPECT_EQ(p.JerseyNumberInptField->text(), std::to_string(p.curJerseyNumber));
    EXPECT_EQ(p.hairToggles.size(), 7u);
    EXPECT_EQ(p.hairToggles[2]->Label()->text, "Hair 2");
    EXPECT_EQ(ActiveIndex(p.hairs), 0);
}

TEST(Looks, ExactlyOneHairStaysChosen) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    // Switching off the chosen toggle must bounce back. The hair changes only when another toggle
    // is switched on, which releases the old one.
    p.hairToggles[0]->SetIsOn(false);
    EXPECT_TRUE(p.hairToggles[0]->isOn()) << "the chosen hair cannot be turned off";
    p.hairToggles[4]->SetIsOn(true);
    EXPECT_EQ(ActiveIndex(p.hairs), 4);
    EXPECT_FALSE(p.hairToggles[0]->isOn());
    EXPECT_EQ(StoreOf(*g.world).GetInt(keys::SelectedHairIndex), 4);
    EXPECT_EQ(p.priceText->text, "Price: 0 Coins");
}

TEST(Looks, ATypedHexColourColoursItsSlotAndIsStoredWithinATenthOfASecond) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    const render::Material& hair = HairMaterial(p.hairs[0]);
    p.hexColorInput->SetText("#ff0000");
    // Nothing here ends the edit or calls CheckHexColor, so stepping the world alone has to pick
    // up the typed text.
    g.StepSeconds(0.1);
    // The stored form drops the "#" and is in upper case: "#ff0000" becomes "FF0000".
    EXPECT_EQ(StoreOf(*g.world).GetString(keys::HairColor), "FF0000");
    EXPECT_EQ(hair.GetColor("_TopColor"), Color(1, 0, 0, 1));
    EXPECT_EQ(p.color1, Color(1, 0, 0, 1));
    p.hexColorInput->SetText("zz");
    g.StepSeconds(0.2);
    EXPECT_EQ(StoreOf(*g.world).GetString(keys::HairColor), "FF0000") << "text that is no colour changes nothing";
    // Both colours share one input field. Choosing slot 1 puts the second colour into it, here
    // still the default #373737.
    p.SelectCurHairColorSlot(1);
    EXPECT_EQ(p.hexColorInput->text(), "#373737");
    p.hexColorInput->SetText("00ff00");  // no "#": not a colour
    g.StepSeconds(0.2);
    // Neither choosing the slot nor the refused text may write the key, so the second colour still
    // counts as unset.
    EXPECT_FALSE(StoreOf(*g.world).HasKey(keys::HairColor2));
    p.hexColorInput->SetText("#0000FF");
    g.StepSeconds(0.2);
    EXPECT_EQ(StoreOf(*g.world).GetString(keys::HairColor2), "0000FF");
    EXPECT_EQ(hair.GetColor("_BottomColor"), Color(0, 0, 1, 1));
    // The first colour must survive an edit made in the second slot.
    EXPECT_EQ(hair.GetColor("_TopColor"), Color(1, 0, 0, 1));
}

TEST(Looks, TheJerseyNumberIsClampedAndTheStripOffsetFollowsIt) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    struct Row {
        const char* typed;
        int number;
    };
    p.JerseyNumberInptField->SetText("7");
    p.JerseyNumberInptField->EndEdit();
    // The rows run in order on one game. "4.5" is refused and so expects the 12 left by the row
    // before it; moving or removing a row can change what the next one should give. 25 and -3 are
    // clamped to the ends, 20 and 0.
    for (const Row& r : {Row{"25", 20}, Row{"-3", 0}, Row{"", 0}, Row{"x7", 0}, Row{"12", 12}, Row{"4.5", 12}}) {
        SCOPED_TRACE(r.typed);
        p.JerseyNumberInptField->SetText(r.typed);
        p.JerseyNumberInptField->EndEdit();
        EXPECT_EQ(p.curJerseyNumber, r.number);
        EXPECT_EQ(StoreOf(*g.world).GetInt(keys::Jersey), r.number);
    }
    EXPECT_EQ(p.JerseyNumberInptField->text(), "4.5") << "text that is no number stays as typed";
    render::MeshRenderer* strip = p.jerseyNumberRenderer;
    // The expected offsets fit (20 - n) * 0.047 + 0.01: 0 gives 0.94 + 0.01 = 0.95, and 20 gives
    // 0.01.
    p.ChangeJerseyNumberPreview(strip, 0);
    EXPECT_NEAR(NumberOffsetY(strip), 0.95f, 1e-5f);
    p.ChangeJerseyNumberPreview(strip, 20);
    EXPECT_NEAR(NumberOffsetY(strip), 0.01f, 1e-5f);
}

TEST(Looks, AFourthCelebrationIsRefusedAndTheChoiceKeepsItsOrder) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    // Three is the limit, so one of the default 0, 1, 2 has to go before 5 can be added.
    p.CelebrationsToggles[1]->SetIsOn(false);
    p.CelebrationsToggles[5]->SetIsOn(true);
    EXPECT_EQ(StoreOf(*g.world).GetString(keys::SelectedCelebrations), "0,2,5");
    p.CelebrationsToggles[3]->SetIsOn(true);
    EXPECT_FALSE(p.CelebrationsToggles[3]->isOn());
    EXPECT_EQ(p.selectedCelebrationsIndex, (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(p.anim->animator().CurrentStateInfo(0).name, p.celebrationNames[3]) << "refused, but previewed";
    // The previewed celebration must end by itself, leaving the animator in its movement state.
    g.StepSeconds(3.9);
    EXPECT_EQ(p.anim->animator().CurrentStateInfo(0).name, "NormalMovement");
    // Only the 2 is usable. The bad entries are dropped one by one and do not cost the good one
    // its place.
    StoreOf(*g.world).SetString(keys::SelectedCelebrations, "2,x,9");
    p.LoadCelebrations();
    EXPECT_EQ(p.selectedCelebrationsIndex, (std::vector<int>{2}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.CelebrationsToggles[i]->isOn(), i == 2) << i;
    // With a single celebration chosen, the random pick has just one possible result, so it can be
    // compared exactly.
    EXPECT_EQ(p.GetRandomSelectedCelebration(), 2);
    // Unlike the hair, the last celebration can be switched off. The pick then falls back to index
    // 0 and logs a message.
    p.CelebrationsToggles[2]->SetIsOn(false);
    EXPECT_EQ(p.GetRandomSelectedCelebration(), 0);
    EXPECT_TRUE(g.world->log().Contains("No celebrations selected!"));
}

TEST(Looks, TheGradientSliderSetsTheHairBand) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    p.gradientSlider->SetValue(0.25f);
    const render::Material& hair = HairMaterial(p.hairs[0]);
    // The slider value is the upper edge of the band and the lower edge lies 0.1 below it: 0.25
    // gives 0.15 to 0.25.
    EXPECT_FLOAT_EQ(hair.GetFloat("_MinY"), 0.15f);
    EXPECT_FLOAT_EQ(hair.GetFloat("_MaxY"), 0.25f);
    EXPECT_FLOAT_EQ(StoreOf(*g.world).GetFloat(keys::Gradient), 0.25f);
}

// Every look chosen on the screen, then the program started again on the same store file: the
// preview and the spawned character wear them.
void ChooseLooks(CustomizationManager& p) {
    p.hairToggles[3]->SetIsOn(true);
    p.hexColorInput->SetText("#FF0000");
    // Calling the check directly takes the colour at once, without stepping the world. It has to
    // come before the slot changes, because that replaces the text in the shared field.
    p.CheckHexColor();
    p.SelectCurHairColorSlot(1);
    p.hexColorInput->SetText("#00FF00");
    p.CheckHexColor();
    p.gradientSlider->SetValue(0.2f);
    p.glassesToggles[2]->SetIsOn(true);
    p.SetSkinColor(4);
    p.JerseyNumberInptField->SetText("17");
    p.OnJerseyNumberChanged();
}

// The expected values are literals, and p only supplies the skin palette. It may therefore be the
// profile of a different client than the one that owns the character.
void ExpectChosenLooks(const Player& me, const CustomizationManager& p) {
    EXPECT_EQ(me.hairIndex.Get(), 3);
    EXPECT_EQ(me.hairColor.Get(), Color(1, 0, 0, 1));
    EXPECT_EQ(me.hairColor2.Get(), Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(me.hairGradient.Get(), 0.2f);
    EXPECT_EQ(me.glassesIndex.Get(), 2);
    EXPECT_EQ(me.skinColor.Get(), 4);
    EXPECT_EQ(me.jerseyNumber.Get(), 17);
    EXPECT_EQ(me.playerGFX->materials[0]->GetColor("_Color"), p.curSkinColors[4]);
}

TEST(Looks, EveryChoiceSurvivesARestartOnThePreviewAndTheSpawnedCharacter) {
    OwnStoreFile file;
    {
        SoloGame first({}, 7, file.path);
        ChooseLooks(Profile(*first.world));
    }
    // The seed differs from the first run's, so matching looks should come from the store file and
    // not from repeating the same random sequence.
    SoloGame g({}, 8, file.path);
    CustomizationManager& p = Profile(*g.world);
    EXPECT_EQ(ActiveIndex(p.hairs), 3);
    EXPECT_TRUE(p.hairToggles[3]->isOn());
    const render::Material& hair = HairMaterial(p.hairs[3]);
    EXPECT_EQ(hair.GetColor("_TopColor"), Color(1, 0, 0, 1));
    EXPECT_EQ(hair.GetColor("_BottomColor"), Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(hair.GetFloat("_MaxY"), 0.2f);
    EXPECT_FLOAT_EQ(p.gradientSlider->value(), 0.2f);
    EXPECT_EQ(ActiveIndex(p.glassesPreviews), 2);
    EXPECT_TRUE(p.glassesToggles[2]->isOn());
    EXPECT_EQ(p.playerGFXPreview->materials[0]->GetColor("_Color"), p.curSkinColors[4]);
    EXPECT_EQ(p.curJerseyNumber, 17);
    // 17 is three steps short of 20, so the offset is 3 * 0.047 + 0.01 = 0.151.
    EXPECT_NEAR(NumberOffsetY(p.jerseyNumberRenderer), 3 * 0.047f + 0.01f, 1e-5f);
    ASSERT_TRUE(g.Start());
    g.Step(2);
    Player* me = g.local();
    ASSERT_NE(me, nullptr);
    ExpectChosenLooks(*me, p);
    // The values on the character are not enough: its own hair and glasses objects must also be
    // switched on and coloured.
    EXPECT_TRUE(me->hairs[3]->activeSelf());
    EXPECT_EQ(HairMaterial(me->hairs[3]).GetColor("_TopColor"), Color(1, 0, 0, 1));
    EXPECT_TRUE(me->glasses[2]->activeSelf());
}

// The other client draws the character in the looks its owner chose.
TEST(Looks, AnotherClientSeesTheOwnersLooks) {
    OwnStoreFile file;
    {
        SoloGame first({}, 7, file.path);
        ChooseLooks(Profile(*first.world));
    }
    Harness h(GameSchema());
    auto& a = AddGameClient(h, "a", NoAutoTeam(), {}, file.path);
    ASSERT_TRUE(h.StartAndWait(a, SharedSession("looks")));
    // This client is not given the store file, so the looks it shows have to reach it through the
    // session.
    auto& b = AddGameClient(h, "b");
    ASSERT_TRUE(h.StartAndWait(b, SharedSession("looks")));
    h.Step(30);
    Player* mine = LocalPlayerIn(*a.world);
    ASSERT_NE(mine, nullptr);
    // Looks up b's own copy of the character by its network id; it is a different object from the
    // one in a's world.
    Player* seen = CharacterIn(*b.world, mine->Object()->Id());
    ASSERT_NE(seen, nullptr);
    ExpectChosenLooks(*seen, Profile(*b.world));
    EXPECT_TRUE(seen->hairs[3]->activeSelf());
    EXPECT_TRUE(seen->glasses[2]->activeSelf());
}

// Hand-edited values: each bad one takes its default (a hair index past the list the nearest
// style) with a warning, and the good ones load as stored.
TEST(Looks, BadStoredLooksFallBackOneByOne) {
    OwnStoreFile file;
    {
        SoloGame first({}, 7, file.path);
        // Writing straight to the store goes round the checks that the controls make on their
        // input.
        Store& s = StoreOf(*first.world);
        s.SetInt(keys::SelectedHairIndex, 99);
        s.SetInt(keys::Glasses, 42);
        s.SetString(keys::SkinColor, "dark");
        s.SetInt(keys::Jersey, 77);
        s.SetString(keys::HairColor, "zz");
        s.SetString(keys::HairColor2, "#00FF00");  // a stray "#": "##00FF00" is no colour
        s.SetString(keys::Gradient, "high");
        s.SetInt(keys::SelectedCelebrations, 5);
        s.SetInt(keys::Passes, 9);
    }
    SoloGame g({}, 8, file.path);
    CustomizationManager& p = Profile(*g.world);
    // 99 is past the end of the seven styles, so the last one, index 6, is taken.
    EXPECT_EQ(p.selectedHairIndex, 6);
    EXPECT_EQ(ActiveIndex(p.hairs), 6);
    EXPECT_EQ(ActiveIndex(p.glassesPreviews), -1);
    EXPECT_EQ(p.curSkinIndex, 0);
    // A stored 77 is not clamped to 20 as a typed number would be. It gives way to a first-start
    // number from 0 to 19.
    EXPECT_GE(p.curJerseyNumber, 0);
    EXPECT_LE(p.curJerseyNumber, 19);
    EXPECT_EQ(p.color1, *ParseHtmlColor("#373737"));
    EXPECT_EQ(p.color2, *ParseHtmlColor("#373737"));
    EXPECT_FLOAT_EQ(p.gradientSlider->value(), 0.0f);
    EXPECT_EQ(p.selectedCelebrationsIndex, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p.curOVR, 8) << "the career beside them is intact";
    // The log is searched for the key of each bad value, except for the hair colour, which is
    // found by its bad text "zz".
    for (const char* key : {"SelectedHairIndex", "Glasses", "SkinColor", "Jersey", "Gradient",
                            "SelectedCelebrations", "zz"})
        EXPECT_TRUE(g.world->log().Contains(key)) << key;
    ASSERT_TRUE(g.Start());
    g.Step(2);
    // The spawned character must wear the fallbacks as well, not the raw stored values.
    EXPECT_EQ(g.local()->glassesIndex.Get(), -1);
    EXPECT_EQ(g.local()->hairIndex.Get(), 6);
}

}  // namespace
}  // namespace hw::test
