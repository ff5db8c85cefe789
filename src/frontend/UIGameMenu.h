#pragma once
// The start menu and the owner of this client's session: nickname and region, the four ways into
// a session (single-player, public matchmaking, join by code, private room), the wait with its
// timeout, cancel and leave (every leave reloads the scene), the rematch and play-again that
// survive that reload through stored keys, the portal's entry paths and the outside pages; and
// on phone builds the remote sheet: its version notice and the reward codes it lists.
//
// Sections: [connection settings] [scene links] [operations] [remote sheet] [host requests]
//           [engine hooks]
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Signal.h"
#include "platform/engine/Component.h"
#include "platform/engine/Random.h"
#include "platform/net/NetworkRunner.h"

namespace hw {

struct MatchEvents;
class Button;
class CanvasGroup;
class Dropdown;
class InputField;
class Store;
class Text;
class Widget;

// ------------------------------------------------------------------------[connection settings]
// This menu's copy of the connection settings a start passes to the runner.
struct ConnectionSettings {
    bool useNameServer = true;
    std::string appVersion;
    std::string fixedRegion;  // "asia", "us", "eu", "sa", or "" for the best region
};

// The single-player choice of bots on each side. Bots themselves join later; the menu keeps the
// choice for them.
struct BotChoice {
    int allies = 2;
    int enemies = 3;
    int allyDifficulty = 1;  // 0 easy, 1 medium, 2 hard
    int enemyDifficulty = 1;
};

class UIGameMenu : public Behaviour {
public:
    // ---------------------------------------------------------------------------[scene links]
    static constexpr int kSinglePlayer = 0;
    static constexpr int kPublic = 1;
    static constexpr int kJoinByCode = 2;
    static constexpr int kPrivateRoom = 3;

    int MaxPlayerCount = 8;
    std::string version;
    std::string versionForNotif;
    Widget* GameUI = nullptr;
    CanvasGroup* PanelGroup = nullptr;
    Widget* onlineUI = nullptr;
    Widget* startMenuUI = nullptr;
    InputField* RoomTextPublic = nullptr;   // the code to join
    InputField* RoomTextPrivate = nullptr;  // the session name of the other starts
    InputField* NicknameText = nullptr;
    Text* StatusText = nullptr;     // empty: idle
    Widget* StatusPlate = nullptr;  // behind the status, shown while there is one
    Text* VersionText = nullptr;    // underlined once this run was kicked as Tampered
    NetworkRunner* _runnerInstance = nullptr;
    std::vector<Button*> allJoinButtons;
    Widget* CancelButton = nullptr;
    Widget* LeaveButton = nullptr;  // shown over a running match only
    ConnectionSettings appSettingsNew;
    Dropdown* RegionDropdown = nullptr;
    BotChoice bots;
    // The bot choice's drop-downs (the bot spawner reads them; a program sets them).
    Dropdown* allyNumberDropDown = nullptr;
    Dropdown* enemyNumberDropDown = nullptr;
    Dropdown* allyDifficultyDrop = nullptr;
    Dropdown* enemyDifficultyDrop = nullptr;
    // Sets the four drop-downs, as a player choosing them would.
    void SetBotChoice(const BotChoice& choice);

    // ----------------------------------------------------------------------------[operations]
    // Dropdown index to region code; anything outside 0..4 is the best region.
    static std::string RegionCode(int index);

    void StartGame(int startCondition);
    void StartGameDelay();         // public matchmaking
    void StartGameCode();          // join by code
    void StartGamePrivateDelay();  // private room
    // Shuts the session down and reloads the scene; at the menu (no session) it only logs.
    Routine Disconnect();
    void DisconnectClicked();
    // The match leaving by itself goes through the same leave.
    void Follow(MatchEvents& events);
    // The fallback when a leave never completed: without a local character, reload.
    void CheckPlayer();
    void CancelPress();
    void TogglePanelVisibility();
    void OnRegionChanged();
    void RematchButton();
    void PlayAgainButton();
    void SceneLoadedRetry();
    void SceneLoadRematchDelay();
    // The portal's entry paths, once its SDK is ready.
    void SetName();
    bool JoinFriendCheck();
    void InstantMultiplayer();
    void WaitForPlayerLoad();
    void ShowRewardedAD();
    void YoutubeLink();
    void DiscordLink();
    void PrivacyPolicyLink();

    // --------------------------------------------------------------------------[remote sheet]
    // Phone builds fetch the sheet when the menu starts (desktop builds never do, so no code pays
    // there); a mismatched version shows the update notice, and a listed, active code pays its
    // coins through the wallet once per device, remembered under the code's own text.
    Text* versionChange = nullptr;         // the notice's "ours > sheet's" line
    Widget* changeVersionPanel = nullptr;  // the update notice
    InputField* inputFieldCode = nullptr;  // where the player types a code
    std::string sheetURL;                  // the configuration's sheetUrl; empty: no fetch
    std::string sheetData;                 // the whole sheet after a successful fetch
    float sheetTimeoutSeconds = 10.0f;     // the whole request, connection included

    // The fetch; the answer arrives on the main thread, so it never holds up a frame.
    Routine GetSheet();
    // The code field's confirm: logs the typed code and redeems it against the fetched sheet.
    void InputFieldConfirm();
    void CheckCodeInSheet(const std::string& sheet, const std::string& code);
    void ApplyReward(int amount);
    // Sheet fetches this menu started.
    int sheetFetches() const { return sheetFetches_; }

    // -------------------------------------------------------------------------[host requests]
    // A start asked for by the program (the command line), run once the menu is created, through
    // the same start routine as the buttons. An empty region keeps the stored choice.
    struct HostStart {
        int startCondition = kSinglePlayer;
        std::string session;
        std::optional<std::string> region;
    };
    void RequestStart(HostStart request);

    // What the last start attempt of this menu came to (empty while none finished).
    const std::optional<StartGameResult>& lastStartResult() const { return lastResult_; }
    bool startTimedOut() const { return timedOut_; }
    bool starting() const { return starting_; }
    // An automatic path (rematch, a friend's link, instant multiplayer) has a start coming.
    bool startScheduled() const;
    int startCondition() const { return startCondition_; }
    float timeout() const { return timeout_; }
    int disconnectRequests() const { return disconnectRequests_; }

    // --------------------------------------------------------------------------[engine hooks]
    UIGameMenu();
    // `codeSeed` seeds the room codes and default nicknames; 0 splits them off the world's draws.
    explicit UIGameMenu(std::uint64_t codeSeed);
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Sessions of a client kicked as Tampered: a version of their own, so they meet only each other.
    static constexpr const char* kTamperedVersionSuffix = "+tampered";

private:
    void SessionLost(ShutdownReason reason);
    std::uint64_t shutdownLink_ = 0;
    Connections matchLinks_;
    Routine StartRoutine(int startCondition);
    // The session name and visibility a start condition uses.
    std::pair<std::string, bool> SessionFor(int startCondition);
    StartGameArgs MakeArgs(int startCondition, const std::string& name, bool visible);
    void ShowScheduled(const char* status);
    void SetStatus(const std::string& text);
    void OpenPage(const std::string& url, const char* what);
    bool RunnerActive() const;
    Store& store() const;

    std::shared_ptr<Random> codes_ = std::make_shared<Random>();
    std::uint64_t codeSeed_ = 0;
    std::optional<HostStart> pendingHost_;
    std::optional<StartGameResult> lastResult_;
    bool timedOut_ = false;
    bool starting_ = false;
    int startCondition_ = kSinglePlayer;
    float timeout_ = 0.0f;
    int disconnectRequests_ = 0;
    int sheetFetches_ = 0;
};

}  // namespace hw
