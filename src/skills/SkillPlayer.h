#pragma once
// The skill side of a character: its style, the cooldowns of the style's moves and the entry
// points the character's tick, shots and passes call. Moves run on the character's simulating
// client only.
//
// The moves themselves come with the skills work; until then every entry point but the float
// shot does nothing (a character without skills plays the plain game).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "skills/SkillStyle.h"

namespace hw {

class GameManager;
class GameObject;
class NetworkObject;
class Player;

class SkillPlayer : public Behaviour {
public:
    // Entry points, by the character's input and actions.
    void Dash();
    void Blink();
    void Fakeout();
    void OpenZone();
    void AngkleBreak();
    void JumpTackle();
    void DunkIn();
    void ShotRoll();
    void Shot_Hook();
    void ShootPumpFake();
    void ShotFloat();
    void ShotFloatDelay();  // the float's release, 0.3 s after its start
    void ShootFadeaway();
    void BackPass(bool Left);
    Player* DetectPlayerFunc();
    void SkillUpdate();

    // Fields in the style's order.
    GameObject* SkillCamAnim = nullptr;
    Player* player = nullptr;
    bool NoCD = false;
    GameObject* detectPlayerBox = nullptr;
    Vec3 camIniDir{0.0f};
    Vec3 camRightDir{0.0f};
    SkillStyle currentStyle = SkillStyle::None;
    GameManager* gameManager = nullptr;
    bool angkleReady = false;
    float dashCD = 0.0f;
    float doubleTimeBuffer = 0.0f;
    float JumpTackleCD = 0.0f;
    GameObject* jumpTackleBox = nullptr;
    bool ballHit = false;
    Vec3 tempPos{0.0f};
    Vec3 randomOffset{0.0f};
    float DunkCD = 0.0f;
    GameObject* DunkHitbox = nullptr;
    bool dunking = false;
    NetworkObject* curPhantomSmoke = nullptr;
    float blinkCD = 0.0f;
    float isBlink = 0.0f;
    float AngkleBreakCD = 0.0f;
    GameObject* AnkleBreakPlayerDetect = nullptr;
    float fakeCD = 0.0f;
    bool IsFakeout = false;
    NetworkObject* curZone = nullptr;
    Vec3 zonePos{0.0f};
    float zoneCD = 0.0f;
    bool ZoneAvailable = false;
};

}  // namespace hw
