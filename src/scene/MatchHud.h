#pragma once
// The match HUD as widget models in the world's UI model, under a panel named "GameUI": ping,
// connection warning, banner, kick-off text, scores, team selection with its counts, room and
// region labels, invite hint, rematch and exit panels, and the widgets the character drives.
// The presenter listens to the match's events and keeps its own widgets; it also runs the exit
// panel's keys. Building it again (a scene reload) replaces the old panel.
#include "common/CharacterHud.h"
#include "common/Signal.h"
#include "platform/engine/Ref.h"

namespace hw {

class Controls;
class GameManager;
class World;
namespace anim {
class AnimatorBehaviour;
}

class MatchHud : public CharacterHud {
public:
    static MatchHud* Of(const World& world);

    Text* pingText = nullptr;
    Image* pingImage = nullptr;
    Text* notifMiddle = nullptr;
    Text* notifText = nullptr;
    anim::AnimatorBehaviour* ScoreAnimation = nullptr;
    Text* kickOfftext = nullptr;
    Text* BlueScoreText = nullptr;
    Text* RedScoreText = nullptr;
    Text* stadiumScore = nullptr;
    Text* BlueTeamNumber = nullptr;
    Text* RedTeamNumber = nullptr;
    Widget* friendNotif = nullptr;
    Text* RoomCode = nullptr;
    Text* RegionCode = nullptr;
    Widget* RematchUI = nullptr;
    Widget* ExitPanel = nullptr;
    // The end screen's banner behind the winner's word, and the group of the character's own
    // widgets (stance, gauges, aim, keeper lock) that the end screen hides.
    Widget* WinnerBanner = nullptr;
    Widget* CharacterWidgets = nullptr;

    // Listens to `gm`'s events from now on (and to no earlier match).
    void Follow(GameManager& gm);
    // The connection readout for a round trip of `ms` milliseconds.
    void ShowPing(double ms);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void ShowKickOff(const std::string& text, bool ended);
    void ShowKickOffWord();
    void ShowNotice(const std::string& text);
    void ShowScores(int blue, int red);
    void PlayBoard(const char* state, int layer, float at);
    void HandleExitKeys();

    Ref<GameManager> gm_;
    Controls* controls_ = nullptr;
    Connections links_;
    bool ended_ = false;
};

void BuildMatchHud(World& world, GameManager& gameManager);

}  // namespace hw
