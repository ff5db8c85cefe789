/*
 * Builds the menu's advert, invite and rewarded-ad widgets and keeps the first two in step with
 * the SDK and portal. BuildAdScreens clears widgets left by an earlier build, creates the
 * behaviour, then lets the builders store in it pointers to the widgets it drives. From then on
 * Update polls the showing ad and the invite link each frame and rewrites panels and labels from
 * them. Clicks travel the other way through listeners, to AdScreens or to UIGameMenu, while the
 * rewarded row is handed to a Coins component.
 */
#include "ads/AdScreens.h"

#include <cmath>
#include <string>

#include "ads/Coins.h"
#include "ads/CrazyAds.h"
#include "common/Show.h"
#include "frontend/MenuScreens.h"
#include "frontend/UIGameMenu.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/Sdk.h"
#include "platform/ui/Ui.h"

// Sections: [behaviour] [widgets]

namespace hw {

// ---------------------------------------------------------------------------------[behaviour]
// A link the desktop run was started with that could not be read is said once, at the first menu.
void AdScreens::Start() {
    // Only PlaceholderPortal carries an invite problem, so with another portal the cast gives null
    // and nothing is shown. Without a notice widget this returns early and the problem stays
    // stored.
    auto* portal = dynamic_cast<PlaceholderPortal*>(&Sdks::Of(world()).portal());
    if (!portal || !inviteNotice || portal->inviteProblem().empty()) return;
    if (inviteNoticeText)
        inviteNoticeText->text = "That invite link could not be read (" + portal->inviteProblem() +
                                 ").\nPick a way to play below, or ask your friend for the room code.";
    // Must follow the text above, which still reads the problem. Once it is forgotten, a later
    // menu's Start finds it empty and stays quiet.
    portal->ForgetInviteProblem();
    Show(inviteNotice, true);
}

void AdScreens::Update() {
    // Fetched anew each frame and not kept, so the panel hides as soon as no ad is showing. Both
    // the screen and its ad may be null.
    const PlaceholderAd* ad = nullptr;
    if (AdScreen* screen = Sdks::Of(world()).ShowingAd()) ad = screen->showing();
    Show(adPanel, ad != nullptr);
    if (ad) {
        if (adKind) adKind->text = ad->rewarded ? "Watch to the end for 50 coins" : "Your ad here";
        // Rounded up, so 4.2 seconds left reads as 5 and 0 appears only when the time has run out.
        const int left = static_cast<int>(std::ceil(ad->secondsLeft()));
        if (adCountdown)
            adCountdown->text = (ad->rewarded ? "Reward in " : "Ends in ") + std::to_string(left) + " s";
    }
    const CrazyAds* portal = CrazyAds::Instance(world());
    const std::string link = portal ? portal->inviteLink() : std::string();
    Show(invitePanel, !link.empty());
    // The notice and the invite panel sit at the same position, so a live link takes the place of
    // the notice.
    if (!link.empty()) Show(inviteNotice, false);
    if (inviteLinkText) inviteLinkText->text = link;
    // Runs on below zero, which is harmless because only its sign is tested; CopyInvite sets it
    // again.
    copiedFor_ -= time().deltaTime;
    if (copyButton)
        if (Text* label = copyButton->Label()) label->text = copiedFor_ > 0.0f ? "COPIED" : "COPY";
}

void AdScreens::CopyInvite() {
    const CrazyAds* portal = CrazyAds::Instance(world());
    // The link is read again at the click, so nothing is copied if it has gone since the last
    // Update.
    if (!portal || portal->inviteLink().empty()) return;
    world().application().SetClipboardText(portal->inviteLink());
    log().Info("invite link copied: " + portal->inviteLink());
    copiedFor_ = kCopiedSeconds;
}

void AdScreens::CloseAd() {
    // The panel is not hidden here; Update does that once the screen no longer reports an ad.
    if (AdScreen* screen = Sdks::Of(world()).ShowingAd()) screen->Close();
}

// -----------------------------------------------------------------------------------[widgets]
namespace {

const Color kPlate{0.05f, 0.07f, 0.12f, 1.0f};  // opaque, as the start panel below it

Panel& Plate(UiModel& ui, Widget* parent, std::string name, Vec2 pos, Vec2 size, Color color = kPlate) {
    Panel& p = ui.Create<Panel>(std::move(name), parent);
    p.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    p.color = color;
    return p;
}

Button& SmallButton(UiModel& ui, Widget* parent, std::string name, std::string label, Vec2 pos, Vec2 size,
                    ButtonLook look) {
    Button& b = ui.CreateButton(std::move(name), parent, std::move(label));
    b.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    ApplyButtonLook(b, look);
    return b;
}

// Right of the start panel, under the coin balance: beside the menu's buttons, never over them.
void BuildAdPanel(UiModel& ui, Widget* group, AdScreens& screens) {
    Panel& ad = Plate(ui, group, "AdPlaceholder", {505, 40}, {250, 210}, Color(0.12f, 0.1f, 0.2f, 0.96f));
    // Starts inactive, because Update decides when it shows.
    ad.SetActive(false);
    MenuLabel(ui, &ad, "AdTitle", {-20, 82}, {200, 26}, "ADVERTISEMENT", 14);
    Panel& art = Plate(ui, &ad, "AdArt", {0, 15}, {220, 90}, Color(0.95f, 0.5f, 0.12f, 0.9f));
    screens.adKind = &MenuLabel(ui, &art, "AdText", {0, 0}, {210, 80}, "", 18, TextAnchor::MiddleCenter);
    screens.adCountdown =
        &MenuLabel(ui, &ad, "AdCountdown", {0, -70}, {220, 26}, "", 16, TextAnchor::MiddleCenter);
    // The listener holds a reference to screens, so the AdScreens component must outlive this
    // button.
    SmallButton(ui, &ad, "AdCloseButton", "X", {103, 82}, {32, 28}, ButtonLook::Other)
        .onClick.AddListener([&screens] { screens.CloseAd(); });
    screens.adPanel = &ad;
}

// Between the title and the start panel, down to the panel's top edge so nothing of the match
// shows between them: the link of the shared match, or the bad-link notice.
void BuildInvite(UiModel& ui, Widget* group, AdScreens& screens) {
    Panel& invite = Plate(ui, group, "InvitePanel", {0, 216}, {720, 52});
    invite.SetActive(false);
    MenuLabel(ui, &invite, "InviteTitle", {-300, 0}, {110, 30}, "INVITE", 18);
    screens.inviteLinkText = &MenuLabel(ui, &invite, "InviteLink", {-20, 0}, {440, 30}, "", 16);
    screens.inviteLinkText->raycastTarget = true;  // selectable text for a reader who copies by hand
    Button& copy =
        SmallButton(ui, &invite, "CopyInviteButton", "COPY", {295, 0}, {110, 36}, ButtonLook::Main);
    copy.onClick.AddListener([&screens] { screens.CopyInvite(); });
    screens.copyButton = &copy;
    screens.invitePanel = &invite;

    Panel& notice = Plate(ui, group, "InviteNotice", {0, 216}, {720, 56}, Color(0.45f, 0.12f, 0.1f, 0.95f));
    notice.SetActive(false);
    // Shifted left to make room for the button: 610 wide around -45 spans -350 to 260, and the OK
    // button, 70 wide around 315, begins at 280.
    screens.inviteNoticeText =
        &MenuLabel(ui, &notice, "InviteNoticeText", {-45, 0}, {610, 50}, "", 15, TextAnchor::MiddleLeft);
    // Dismissing lasts, since Update only ever hides the notice and Start alone shows it.
    SmallButton(ui, &notice, "InviteNoticeOk", "OK", {315, 0}, {70, 36}, ButtonLook::Other)
        .onClick.AddListener([&notice] { notice.SetActive(false); });
    screens.inviteNotice = &notice;
}

// In the start panel's right column, under the online choices (and a phone's reward code row);
// the cooldown label takes the button's place while it rests.
void BuildRewardedAd(World& world, UiModel& ui, Widget* group, UIGameMenu& menu) {
    Widget* start = ui.Find("StartMenuUI");
    // The row follows the start panel's position, so that panel has to be built first. Without it
    // the fallback (0, -20) puts the holder at (190, -142).
    const Vec2 at = start ? start->rect.anchoredPosition : Vec2(0, -20);
    // Fully transparent: it serves as the common parent of the button and the cooldown label, and
    // is what Coins receives as its target.
    Panel& holder = Plate(ui, group, "RewardedAd", {at.x + 190, at.y - 122}, {260, 38}, Color(0, 0, 0, 0));
    Button& watch =
        SmallButton(ui, &holder, "WatchAdButton", "WATCH AD  +50 COINS", {0, 0}, {260, 38}, ButtonLook::Other);
    watch.onClick.AddListener([&menu] { menu.ShowRewardedAD(); });
    Text& label = MenuLabel(ui, &holder, "AdCooldownText", {0, 0}, {260, 38}, "", 16, TextAnchor::MiddleCenter);
    auto* coins = world.CreateObject("Coins")->AddComponent<Coins>();
    coins->requiredObjects = {start};
    coins->target = &holder;
    coins->watchadButton = &watch;
    coins->cooldown = &label;
}

}  // namespace

void BuildAdScreens(World& world, UIGameMenu& menu) {
    UiModel& ui = Services::Of(world).ui();
    Widget* group = ui.Find("MenuPanel");
    // These names must match the ones the builders below pass to Plate, or a rebuild would leave
    // the old widgets beside the new. On a first build Find returns null and nothing is destroyed.
    for (const char* name : {"AdPlaceholder", "InvitePanel", "InviteNotice", "RewardedAd"})
        if (Widget* old = ui.Find(name)) ui.Destroy(*old);
    // Created before the invite and ad panels, whose builders fill its widget pointers and capture
    // it in their listeners.
    auto* screens = world.CreateObject("AdScreens")->AddComponent<AdScreens>();
    BuildRewardedAd(world, ui, group, menu);
    BuildInvite(ui, group, *screens);
    BuildAdPanel(ui, group, *screens);
}

}  // namespace hw
