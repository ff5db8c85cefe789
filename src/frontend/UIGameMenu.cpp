/*
 * Starts, watches and leaves network sessions from the main menu, and checks a remote sheet for
 * the version and reward codes. The ways to start a session meet in StartGame and run in
 * StartRoutine, which leaves any running session, then waits for the runner with a time limit. The
 * status text doubles as state, since Update treats an empty one as idle. Leaving shuts the runner
 * down and reloads the scene, so whatever a rematch needs is written to the store first and picked
 * up by the next menu's Start.
 */
#include "frontend/UIGameMenu.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "ads/CrazyAds.h"
#include "ads/YodoAds.h"
#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "common/Show.h"
#include "frontend/Options.h"
#include "frontend/RemoteSheet.h"
#include "frontend/Settings.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/http/Http.h"
#include "platform/input/Controls.h"
#include "platform/sdk/Sdk.h"
#include "platform/ui/Dropdown.h"
#include "player/Player.h"

// Sections: [helpers] [engine hooks] [start routine] [leaving] [rematch] [portal] [pages]
//           [remote sheet]

namespace hw {

namespace {

// -----------------------------------------------------------------------------------[helpers]
// The last session's name as a number; anything else counts as 0, so a rematch goes to "1".
std::int64_t ParseRoom(const std::string& text) {
    // The digits must fill the whole text: "41" gives 41, while "41a" stops early and an empty
    // text or one past the 64-bit range fails, so all three give 0.
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end) return 0;
    return n;
}

std::string RoomCode(Random& random) {
    return std::to_string(random.Range(1000, 9999));  // 1000 to 9998
}

}  // namespace

// The order must match the region dropdown's entries, because the same index is stored, shown in
// the dropdown and turned into a code here. Start falls back to index 4, which has no code of its
// own.
std::string UIGameMenu::RegionCode(int index) {
    switch (index) {
        case 0:
            return "asia";
        case 1:
            return "us";
        case 2:
            return "eu";
        case 3:
            return "sa";
        default:
            return "";
    }
}

Store& UIGameMenu::store() const {
    return Services::Of(world()).store();
}

// Besides the words on screen this sets the menu's state: while the text is not empty, Update
// keeps the join buttons disabled and Cancel visible, so a path that ends idle has to clear it.
// For the plate, "Connecting..." at font size 20 gives 0.6 * 20 * 13 + 56 = 212 units, and long
// texts stop at 700.
void UIGameMenu::SetStatus(const std::string& text) {
    if (StatusText) StatusText->text = text;
    // The plate hugs the words: about 0.6 of the size per letter, and a margin each side.
    if (StatusPlate && StatusText)
        StatusPlate->rect.sizeDelta.x =
            std::min(700.0f, 0.6f * static_cast<float>(StatusText->fontSize * text.size()) + 56.0f);
    Show(StatusPlate, !text.empty());
}

// A session is under way on this world's runner, whoever started it.
bool UIGameMenu::RunnerActive() const {
    // The pointer is set before a start has succeeded and cleared in Disconnect, so a failed start
    // still counts as active until it is left. A session begun by other code is found through the
    // runner's own state instead.
    if (_runnerInstance) return true;
    NetworkRunner* r = NetworkRunner::Of(world());
    return r && (r->IsRunning() || r->IsStarting());
}

// ------------------------------------------------------------------------------[engine hooks]
UIGameMenu::UIGameMenu() = default;
// A seed other than 0 makes the room codes and made-up names repeatable; with 0, Awake derives one
// from the world.
UIGameMenu::UIGameMenu(std::uint64_t codeSeed) : codeSeed_(codeSeed) {}

// The menu draws its codes and names from its own generator, split off the world's without
// drawing from it, so opening the menu never shifts the match's random draws.
void UIGameMenu::Awake() {
    if (codeSeed_ != 0) return codes_->SetSeed(codeSeed_);
    // This is a copy, so the two draws below advance only split. Worlds whose generators are in
    // the same state give their menus the same seed.
    Random split = world().random();
    const std::uint64_t seed = (std::uint64_t(split.NextU32()) << 32) | split.NextU32();
    codes_->SetSeed(seed ^ 0x6d656e7563u);
}

void UIGameMenu::OnEnable() {
    if (NicknameText) {
        std::string name = store().GetString(keys::PlayerName, "");
        // The made-up name goes only into the field. StartRoutine stores whatever the field holds
        // once a session is asked for, so an unused name is not kept.
        if (name.empty()) name = "Player" + std::to_string(codes_->Range(1000, 10000));
        NicknameText->SetText(name);
    }
    SetStatus("");
}

void UIGameMenu::Start() {
    // The ad due after a match shows now, at the menu the match's end reloaded.
    if (Options::Desktop(world())) {
        if (CrazyAds* ads = CrazyAds::Instance(world())) {
            ads->HideInvite();
            ads->ShowAd();
        }
    } else if (YodoAds* ads = YodoAds::Instance(world())) {
        ads->ShowAd();
    }
    SceneLoadedRetry();
    // A host may have started a session before the menu's first frame (a test rig): then the
    // match is what shows.
    const bool inSession = RunnerActive();
    if (PanelGroup) PanelGroup->SetActive(!inSession);
    Show(GameUI, inSession);

    const int region = store().GetInt(keys::SelectedRegion, 4);
    appSettingsNew.useNameServer = true;
    appSettingsNew.appVersion = version;
    // The version has to be settled before any start, as MakeArgs copies it into the session's
    // arguments. A runner that remembers a tampering kick gives this menu the same suffixed
    // version that SessionLost sets at the moment of the kick.
    if (NetworkRunner* runner = NetworkRunner::Of(world())) {
        if (runner->KickedAsTampered()) {
            appSettingsNew.appVersion = version + kTamperedVersionSuffix;
            if (VersionText) VersionText->underline = true;
        }
        // The listener captures this menu, so its id is kept for OnDestroy to remove it; otherwise
        // the runner could call into a destroyed menu.
        shutdownLink_ = runner->ShutdownEvent.Add([this](ShutdownReason why) { SessionLost(why); });
    }
    appSettingsNew.fixedRegion = RegionCode(region);
    // Without notifying, since showing the stored region is not a new choice by the player.
    if (RegionDropdown) RegionDropdown->SetValueWithoutNotify(region);

    // Phone builds only: the desktop never reads the sheet, so no code pays there.
    if (!Options::Desktop(world())) StartCoroutine(GetSheet());

    // Served last, because the stored region written above would otherwise replace the one the
    // request carries. The request is moved out and cleared first, so it is served once.
    if (pendingHost_) {
        HostStart request = std::move(*pendingHost_);
        pendingHost_.reset();
        RequestStart(std::move(request));
    }
}

// Derives the buttons from the status text and the runner every frame. Code elsewhere that shows
// Cancel or the plate only makes the change visible sooner; a lasting change has to come from the
// status itself. Leave appears only in a session with no message showing.
void UIGameMenu::Update() {
    const bool idle = !StatusText || StatusText->text.empty();
    for (Button* b : allJoinButtons)
        if (b) b->interactable = idle;
    Show(CancelButton, !idle);
    Show(StatusPlate, !idle);
    Show(LeaveButton, idle && RunnerActive());
    if (Options::Desktop(world()) && Controls::Install(world()).GetKeyDown(Key::Escape))
        TogglePanelVisibility();
}

void UIGameMenu::SetBotChoice(const BotChoice& choice) {
    // Set directly too, so the choice holds even where a dropdown is missing.
    bots = choice;  // also what the listeners write
    if (allyNumberDropDown) allyNumberDropDown->SetValue(choice.allies);
    if (enemyNumberDropDown) enemyNumberDropDown->SetValue(choice.enemies);
    if (allyDifficultyDrop) allyDifficultyDrop->SetValue(choice.allyDifficulty);
    if (enemyDifficultyDrop) enemyDifficultyDrop->SetValue(choice.enemyDifficulty);
}

// A request made before Start is held until then, and a later one replaces it. The session name
// travels through the text fields because SessionFor reads it from there: RoomTextPublic for
// joining by code, RoomTextPrivate for the other conditions.
void UIGameMenu::RequestStart(HostStart request) {
    if (!started()) {
        pendingHost_ = std::move(request);
        return;
    }
    if (request.region) appSettingsNew.fixedRegion = *request.region;
    InputField* field = request.startCondition == kJoinByCode ? RoomTextPublic : RoomTextPrivate;
    if (field) field->SetText(request.session);
    StartGame(request.startCondition);
}

// -----------------------------------------------------------------------------[start routine]
void UIGameMenu::StartGame(int startCondition) {
    // Relies on the start conditions being consecutive, with kSinglePlayer the lowest and
    // kPrivateRoom the highest. A value outside is refused before any running session is touched.
    if (startCondition < kSinglePlayer || startCondition > kPrivateRoom) {
        log().Error("StartGame: no start condition " + std::to_string(startCondition));
        return;
    }
    StartCoroutine(StartRoutine(startCondition));
}

// Invoke is given methods without arguments, so each delayed start has its own wrapper.
// startScheduled asks for these same methods.
void UIGameMenu::StartGameDelay() {
    StartGame(kPublic);
}
void UIGameMenu::StartGameCode() {
    StartGame(kJoinByCode);
}
void UIGameMenu::StartGamePrivateDelay() {
    StartGame(kPrivateRoom);
}

// Gives the session's name and whether it is listed; only a private room is hidden. The default
// case covers public and single-player starts, which also take their name from RoomTextPrivate, so
// "1234" left in that field names a public session as well.
std::pair<std::string, bool> UIGameMenu::SessionFor(int startCondition) {
    const std::string privateText = RoomTextPrivate ? RoomTextPrivate->text() : "";
    switch (startCondition) {
        case kJoinByCode:
            return {RoomTextPublic ? RoomTextPublic->text() : "", true};
        case kPrivateRoom:
            return {privateText, false};  // no code typed: the relay names a new room (MakeArgs)
        default:
            return {privateText, true};
    }
}

StartGameArgs UIGameMenu::MakeArgs(int startCondition, const std::string& name, bool visible) {
    StartGameArgs a;
    a.gameMode = startCondition == kSinglePlayer ? GameMode::Single : GameMode::Shared;
    a.sessionName = name;
    // Captures the generator's pointer, not the menu, so making a code does not reach through this
    // object.
    a.sessionNameGenerator = [rng = codes_] { return RoomCode(*rng); };
    a.playerCount = MaxPlayerCount;
    // A private room of our own is always a new one, under a code no session holds.
    const bool newRoom = startCondition == kPrivateRoom && name.empty();
    // A private room with a typed code uses FillRoom like the other cases, since that code may
    // already name a session to join.
    a.matchmakingMode = newRoom ? MatchmakingMode::CreateNew : MatchmakingMode::FillRoom;
    a.isVisible = visible;
    a.fixedRegion = appSettingsNew.fixedRegion;
    a.appVersion = appSettingsNew.appVersion;
    return a;
}

Routine UIGameMenu::StartRoutine(int startCondition) {
    // Set before anything that can end a session, so SessionLost keeps quiet while this routine
    // runs and reports the outcome itself. Each exit from the routine below has to clear it again.
    starting_ = true;
    startCondition_ = startCondition;
    timedOut_ = false;
    lastResult_.reset();
    // Does nothing but log when no session is active. Otherwise it shuts the runner down and asks
    // for a scene reload, and it clears _runnerInstance, which is why the runner is looked up only
    // afterwards.
    co_await Disconnect();
    co_await NextFrame{};
    if (NicknameText) store().SetString(keys::PlayerName, NicknameText->text());
    _runnerInstance = NetworkRunner::Of(world());
    if (!_runnerInstance) {
        starting_ = false;
        log().Error("StartGame: this client has no network runner");
        SetStatus("Connection Failed: Error");
        co_return;
    }
    const auto [name, visible] = SessionFor(startCondition);
    SetStatus("Connecting...");
    Show(CancelButton, true);
    // Each stored retry step adds 5 seconds: 0 waits 10 seconds, 2 waits 20. The runner's own
    // limit is set one second longer so that this loop runs out first.
    timeout_ = 10.0f + 5.0f * static_cast<float>(store().GetInt(keys::Retry, 0));
    StartGameArgs args = MakeArgs(startCondition, name, visible);
    args.connectTimeout = timeout_ + 1.0;  // the wait here decides, not the kit's
    Task<StartGameResult> task = _runnerInstance->StartGame(std::move(args));
    // Counts down in frame time. What decides afterwards is whether the task is done, not the
    // clock, so a session that becomes ready in the very frame the time runs out is still
    // accepted.
    while (!task.done() && timeout_ > 0.0f) {
        timeout_ -= time().deltaTime;
        co_await NextFrame{};
    }
    starting_ = false;
    if (!task.done()) {
        timedOut_ = true;
        log().Warning("StartGame: no session after the wait; leaving");
        DisconnectClicked();
        co_return;
    }
    lastResult_ = task.value();
    if (!lastResult_->ok) {
        // The message stays up, so the join buttons remain disabled and Cancel is the way back to
        // the idle menu.
        SetStatus(std::string("Connection Failed: ") + ToString(lastResult_->reason));
        co_return;
    }
    // Clearing the status makes the menu idle again, which lets Update hide Cancel and offer Leave
    // for the session now running.
    SetStatus("");
    if (PanelGroup) PanelGroup->SetActive(false);
    Show(GameUI, true);
    if (CurrencyManager* wallet = CurrencyManager::Instance(world())) wallet->StartMatch();
    // The player's touch layout goes onto the match HUD and the touch kit.
    if (Settings* settings = world().FindObjectOfType<Settings>(true)) settings->StartGame();
    Invoke(&UIGameMenu::WaitForPlayerLoad, 0.5f);
}

// Looks the game manager up when the delay has passed rather than when the session starts, and
// does nothing if there is none.
void UIGameMenu::WaitForPlayerLoad() {
    if (GameManager* gm = GameManager::Instance(world())) gm->WaitForPlayerLoad();
}

// -----------------------------------------------------------------------------------[leaving]
Routine UIGameMenu::Disconnect() {
    log().Info("Disconnect");
    NetworkRunner* runner = _runnerInstance;
    // A session this menu did not start is not in _runnerInstance, so the world's runner is taken
    // if it is active. With neither, the routine ends here without a reload.
    if (!runner && RunnerActive()) runner = NetworkRunner::Of(world());
    if (!runner) co_return;
    log().Info("ShutdownRunner");
    SetStatus("Disconnecting...");
    // Blocks clicks while leaving. Nothing on this path turns them on again, because the scene is
    // reloaded just below.
    if (PanelGroup) PanelGroup->interactable = false;
    // Ok is the reason SessionLost ignores, so leaving on purpose brings up no "Connection Lost"
    // message.
    runner->Shutdown(ShutdownReason::Ok);
    _runnerInstance = nullptr;
    world().ReloadScene();
}

void UIGameMenu::DisconnectClicked() {
    // CheckPlayer is the fallback for a Disconnect that finds no runner and returns without
    // reloading: 2 seconds later it reloads the scene if there is no game manager or no local
    // player.
    ++disconnectRequests_;
    Invoke(&UIGameMenu::CheckPlayer, 2.0f);
    StartCoroutine(Disconnect());
}

void UIGameMenu::Follow(MatchEvents& events) {
    // Drops the links to the match followed before, so following again does not run
    // DisconnectClicked twice for one event.
    matchLinks_.Clear();
    matchLinks_ += events.leaving.Connect([this](bool) { DisconnectClicked(); });
}

void UIGameMenu::CheckPlayer() {
    GameManager* gm = GameManager::Instance(world());
    if (!gm || !gm->localPlayer) world().ReloadScene();
}

// A session that ends while playing (the link lost, a kick) would leave an empty court: the menu
// comes back over it with the reason, and Cancel returns to the idle menu.
void UIGameMenu::SessionLost(ShutdownReason reason) {
    // During a start, StartRoutine reports the failure itself, and Ok means the session was left
    // on purpose. Only what remains is a loss the player has to be told about.
    if (starting_ || reason == ShutdownReason::Ok) return;
    log().Info(std::string("session lost: ") + ToString(reason));
    if (reason == ShutdownReason::Tampered) {
        // Later starts from this menu carry the suffixed version, since MakeArgs reads it from
        // these settings.
        appSettingsNew.appVersion = version + kTamperedVersionSuffix;
        if (VersionText) VersionText->underline = true;
    }
    if (PanelGroup) {
        PanelGroup->SetActive(true);
        // Disconnect may have switched this off. The join buttons still stay disabled, because the
        // status set below is not empty.
        PanelGroup->interactable = true;
    }
    Show(GameUI, false);
    SetStatus(std::string("Connection Lost: ") + ToString(reason));
    Show(CancelButton, true);
}

void UIGameMenu::OnDestroy() {
    if (NetworkRunner* runner = NetworkRunner::Of(world()); runner && shutdownLink_)
        runner->ShutdownEvent.Remove(shutdownLink_);
    shutdownLink_ = 0;
}

void UIGameMenu::CancelPress() {
    DisconnectClicked();
    // Reloads at once even when there was no session to leave, instead of waiting for CheckPlayer.
    // This is what clears a failed or lost connection's message.
    world().ReloadScene();
}

void UIGameMenu::TogglePanelVisibility() {
    if (!PanelGroup) return;
    const bool shown = PanelGroup->activeSelf();
    // With no session there is no match under the menu, so hiding it is refused; showing it is
    // always allowed.
    if (shown && !RunnerActive()) return;
    PanelGroup->SetActive(!shown);
    // The menu over a match needs the pointer back.
    if (!shown) world().screen().cursorLocked = false;
}

void UIGameMenu::OnRegionChanged() {
    if (!RegionDropdown) return;
    const int index = RegionDropdown->value();
    appSettingsNew.fixedRegion = RegionCode(index);
    // The index is stored rather than the code, because Start needs it to set the dropdown and
    // derives the code from it.
    store().SetInt(keys::SelectedRegion, index);
}

// -----------------------------------------------------------------------------------[rematch]
void UIGameMenu::RematchButton() {
    const GameManager* gm = GameManager::Instance(world());
    // The flags must be in the store before DisconnectClicked, whose reload replaces this menu;
    // the next one reads them in SceneLoadedRetry and SceneLoadRematchDelay.
    store().SetInt(keys::RetryRematch, 1);
    store().SetInt(keys::WasPrivateLobby, gm && gm->isPrivateRoom ? 1 : 0);
    store().SetInt(keys::RetryPublic, 0);
    DisconnectClicked();
}

void UIGameMenu::PlayAgainButton() {
    store().SetInt(keys::RetryRematch, 1);
    store().SetInt(keys::WasPrivateLobby, 0);
    // This flag is tested before the private one, so the next menu goes to a public start and
    // ignores the room number.
    store().SetInt(keys::RetryPublic, 1);
    DisconnectClicked();
}

void UIGameMenu::SceneLoadedRetry() {
    if (store().GetInt(keys::RetryRematch, 0) > 0) Invoke(&UIGameMenu::SceneLoadRematchDelay, 0.1f);
}

// The status does more than inform: it keeps the join buttons disabled during the delay, so the
// player cannot begin a second start.
void UIGameMenu::ShowScheduled(const char* status) {
    Show(onlineUI, true);
    Show(startMenuUI, false);
    SetStatus(status);
}

void UIGameMenu::SceneLoadRematchDelay() {
    ShowScheduled("Rematching...");
    // Room "41" leads to "42", and a name that is no number leads to "1". Players who stored the
    // same room name work out the same next one, which is how they meet again without exchanging a
    // code.
    const std::string next = std::to_string(ParseRoom(store().GetString(keys::RoomHistory, "")) + 1);
    if (store().GetInt(keys::RetryPublic, 0) == 1) {
        SetStatus("Joining...");
        Invoke(&UIGameMenu::StartGameDelay, 1.0f);
        return;
    }
    // Each branch fills the field that SessionFor reads for its start condition: RoomTextPrivate
    // for a private room, RoomTextPublic for joining by code. Putting the number in the other
    // field would lose it.
    const int wasPrivate = store().GetInt(keys::WasPrivateLobby, 0);
    if (wasPrivate == 1) {
        if (RoomTextPrivate) RoomTextPrivate->SetText(next);
        Invoke(&UIGameMenu::StartGamePrivateDelay, 1.0f);
    } else if (wasPrivate == 0) {
        if (RoomTextPublic) RoomTextPublic->SetText(next);
        Invoke(&UIGameMenu::StartGameCode, 1.0f);
    }
}

// ------------------------------------------------------------------------------------[portal]
void UIGameMenu::SetName() {
    // The guest name stands until the portal answers, and for good if the portal is not
    // initialised or returns no user. The field is locked, so the player cannot edit either name.
    if (NicknameText) {
        NicknameText->SetText("Guest" + std::to_string(codes_->Range(1000, 10000)));
        NicknameText->interactable = false;
    }
    Portal& portal = Sdks::Of(world()).portal();
    if (!portal.initialised()) return;
    // The answer may come after a scene reload has destroyed this menu; the reference then tests
    // false and the callback does nothing.
    Ref<UIGameMenu> self(this);
    portal.GetUser([self](std::optional<PortalUser> user) {
        if (!self || !user) return;
        self->log().Info("Get user result: " + user->username);
        if (self->NicknameText) self->NicknameText->SetText(user->username);
    });
}

bool UIGameMenu::JoinFriendCheck() {
    const Portal& portal = Sdks::Of(world()).portal();
    const std::optional<std::string> room = portal.InviteParam(kInviteRoomId);
    const std::optional<std::string> region = portal.InviteParam(kInviteRegion);
    log().Info("roomId: " + room.value_or(""));
    // An empty room id counts as no invitation. False tells the caller that nothing was scheduled
    // and the menu is unchanged.
    if (!room || room->empty()) return false;
    // Replaces the player's region for this start without storing it; an invitation that names no
    // region leaves the code empty. It has to come after Start, which writes the stored choice
    // into the same setting.
    appSettingsNew.fixedRegion = region.value_or("");
    Services::Of(world())
        .events()
        .Make(time().time, "join_link")
        .Add("roomId", *room)
        .Add("region", appSettingsNew.fixedRegion)
        .Emit();
    ShowScheduled("Joining friend...");
    if (RoomTextPublic) RoomTextPublic->SetText(*room);
    Invoke(&UIGameMenu::StartGameCode, 1.0f);
    return true;
}

bool UIGameMenu::startScheduled() const {
    // True while one of the delayed starts is waiting. The short wait before SceneLoadRematchDelay
    // is not covered, and a new delayed start would have to be added here.
    return IsInvoking(&UIGameMenu::StartGameDelay) || IsInvoking(&UIGameMenu::StartGameCode) ||
           IsInvoking(&UIGameMenu::StartGamePrivateDelay);
}

void UIGameMenu::InstantMultiplayer() {
    // The stored region stays as it was; only this menu's setting is emptied. The start then goes
    // the private way: with no code in RoomTextPrivate it creates a new hidden room under a
    // generated code, otherwise it uses the room named there.
    appSettingsNew.fixedRegion = "";
    ShowScheduled("Joining Game...");
    Invoke(&UIGameMenu::StartGamePrivateDelay, 1.0f);
}

// -------------------------------------------------------------------------------------[pages]
void UIGameMenu::ShowRewardedAD() {
    if (YodoAds* ads = YodoAds::Instance(world()))
        ads->ShowRewardedAd();
    else
        log().Warning("ShowRewardedAD: no ad wrapper in the scene");
}

void UIGameMenu::OpenPage(const std::string& url, const char* what) {
    if (url.empty()) {
        log().Warning(std::string("no address configured for the ") + what);
        return;
    }
    world().application().OpenURL(url);
}

void UIGameMenu::YoutubeLink() {
    OpenPage(Services::Of(world()).config().videoChannelUrl, "video channel");
}
void UIGameMenu::DiscordLink() {
    OpenPage(Services::Of(world()).config().chatInviteUrl, "chat server invite");
}
void UIGameMenu::PrivacyPolicyLink() {
    OpenPage(Services::Of(world()).config().privacyPolicyUrl, "privacy policy");
}

// ------------------------------------------------------------------------------[remote sheet]
Routine UIGameMenu::GetSheet() {
    if (sheetURL.empty()) {
        log().Info("No remote sheet configured (sheetUrl): no version check, no reward codes");
        co_return;
    }
    ++sheetFetches_;
    HttpResult r = co_await HttpClient::Of(world()).Get(sheetURL, sheetTimeoutSeconds);
    if (!r.ok) {
        log().Error("Error fetching data from Google Sheets: " + r.error);
        co_return;
    }
    // A body that is no text (an image, a mangled download) is not taken for a sheet.
    if (const std::optional<std::string> why = sheet::NotText(r.body)) {
        log().Error("Error fetching data from Google Sheets: the answer (" + std::to_string(r.body.size()) +
                    " bytes) is no sheet: " + *why);
        co_return;
    }
    // Kept before the rows are cut, because the rows are views into this text and would dangle if
    // it changed while they are in use. Reward codes are looked up in it later, so they can work
    // even when the version check below stops early.
    sheetData = std::move(r.body);
    const std::vector<std::string_view> rows = sheet::Rows(sheetData);
    if (rows.size() < sheet::kVersionRow) {
        log().Warning("Sheet has fewer than 10 rows");
        co_return;
    }
    // kVersionRow counts from 1, hence the minus one, and the size check above keeps the index
    // inside the list. The version is the first cell of that row.
    const std::string v = sheet::Trim(sheet::Cells(rows[sheet::kVersionRow - 1]).front());
    // Compares text, not order: "1.2" and "1.20" differ, and a build newer than the sheet also
    // brings up the panel.
    if (v == versionForNotif) {
        log().Info("Version OK, continue...");
        co_return;
    }
    Show(changeVersionPanel, true);
    log().Warning("Version mismatch! Sheet: " + v + ", Current: " + versionForNotif);
    if (versionChange) versionChange->text = versionForNotif + " > " + v;
}

void UIGameMenu::InputFieldConfirm() {
    const std::string code = inputFieldCode ? inputFieldCode->text() : std::string();
    log().Info("Code Entered: " + code);
    // Searches the text already fetched and makes no new request, so a code added to the sheet
    // later is found only after another fetch.
    CheckCodeInSheet(sheetData, code);
}

void UIGameMenu::CheckCodeInSheet(const std::string& sheet, const std::string& code) {
    // An empty field would match a row whose code cell is blank.
    std::optional<sheet::CodeRow> row;
    if (!code.empty()) row = sheet::FindCode(sheet, code, [this](const std::string& c1) { log().Debug(c1); });
    if (!row) {
        log().Info("Invalid redemption code.");
        return;
    }
    // Only this exact spelling retires a code; "yes" or a blank cell leaves it active.
    if (row->expired == "Yes") {
        log().Info("This code is no longer active.");
        return;
    }
    // A redeemed code is remembered under its own text: one that names a key of the game's own
    // would overwrite it (a sheet listing "PlayerMoney" would set the balance to 1).
    for (const char* key : keys::All)
        if (code == key) {
            log().Warning("Reward code '" + code + "' is the name of a stored setting; not redeemed");
            return;
        }
    // Any value other than 0 under the code's own text counts as redeemed. The check comes before
    // the reward, so entering the code again adds nothing.
    if (store().GetInt(code, 0) != 0) return;  // already redeemed on this device
    ApplyReward(row->coins);
    store().SetInt(code, 1);
}

void UIGameMenu::ApplyReward(int amount) {
    CurrencyManager* wallet = CurrencyManager::Instance(world());
    if (!wallet) {
        log().Warning("ApplyReward: no wallet in this scene");
        return;
    }
    // The sheet is written by hand: a balance beyond the int range stops at its end.
    const long long after = static_cast<long long>(wallet->currentMoney) + amount;
    // The sum is made in long long, as an int could overflow before the test. With a balance of
    // 2147483000 and a reward of 1000, the sum passes 2147483647, so the amount is cut to 647. The
    // cut amount is never larger in size than the one asked for, so it fits an int.
    if (after > std::numeric_limits<int>::max() || after < std::numeric_limits<int>::min()) {
        const long long limit = after > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        amount = static_cast<int>(limit - wallet->currentMoney);
        log().Warning("ApplyReward: the balance stops at " + std::to_string(limit));
    }
    wallet->AddMoneyCode(amount);
}

}  // namespace hw
