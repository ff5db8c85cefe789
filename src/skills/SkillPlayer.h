#pragma once
// The skill side of a character: its style, the cooldowns of the style's moves, the checks that
// refuse a move with a short notice, the per-frame upkeep of moves that last, and the entry points
// the character's tick, shots and passes call. Moves run on the character's simulating client
// only; other clients see them through the character's movement, animations and the ball.
//
// SkillPlayer.cpp  style choice, activation checks, receiver detection, cooldowns and upkeep
// SkillShots.cpp   the close and long skill shots and the back pass
// SkillMoves.cpp   dashes, blink, jump tackle, dunk-in, ankle break, fake-out, zone
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/net/NetTypes.h"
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
    void ShootFadeaway();
    void BackPass(bool Left);
    // The farthest team-mate in the detection box ahead of the character, or none.
    Player* DetectPlayerFunc();
    // Every network tick after the character's input: keeps the blink smoke on the character.
    void SkillUpdate();

    // Every move that commits calls this first: the camera it started with.
    void UseSkill();
    // The character holds the ball; otherwise "Requires ball".
    bool BallPossess();
    // The character does not hold the ball; otherwise "Cannot be used with ball".
    bool BallNoPossess();
    // The first team-mate within `range`; otherwise "Teammate nearby needed".
    Player* DetectTeammateSphere(float range);
    // A skill shot's aim error into `randomOffset`: none looking at the hoop along `dir`, up to
    // `inaccuracy` per axis looking side-on to it.
    void GetInaccuracy(Vec3 dir, float inaccuracy);
    // A one-second notice of this subsystem, from `source` (a bot's is not shown).
    void Notify(std::string_view text, const Player* source = nullptr);

    // The checks each move runs before it commits, in their order: false, with the refusal's
    // notice shown, when the move may not run now. They change no cooldown.
    bool DashReady();
    bool BlinkReady();
    bool JumpTackleReady();
    bool DunkInReady();
    bool FakeoutReady();
    bool ZoneReady();
    bool AngkleBreakReady();  // silent

    // Release steps of the skill shots, run by their delays; each throws only if the character
    // still holds the ball.
    void ShootFadeDelay();
    void PumpFakeDelay();
    void ShootRollDelay();
    void ShotFloatDelay();
    void Shot_HookDelay();

    // Fields in the style's order.
    GameObject* SkillCamAnim = nullptr;
    Player* player = nullptr;
    bool NoCD = false;  // tuning: the dash never cools down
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
    std::string phantomSmoke = "PhantomSmoke";  // network template of the blink smoke
    NetworkObject* curPhantomSmoke = nullptr;
    float blinkCD = 0.0f;
    float isBlink = 0.0f;
    float AngkleBreakCD = 0.0f;
    GameObject* AnkleBreakPlayerDetect = nullptr;
    float fakeCD = 0.0f;
    bool IsFakeout = false;
    std::string zoneParticle = "ZoneMarker";  // network template of the zone marker
    NetworkObject* curZone = nullptr;
    Vec3 zonePos{0.0f};
    float zoneCD = 0.0f;
    bool ZoneAvailable = false;

    // What this session was told to play in place of the stored style (set by the template).
    std::optional<SkillStyle> sessionStyle;

    // The character's style on this client: the stored one, or what the session was told to
    // play; a bot always plays Sleight.
    void Start() override;
    // The per-frame upkeep: cooldowns, then the lasting moves in their order.
    void Update() override;

    // ------------------------------------------------------------------[moves: SkillMoves.cpp]
    // Upkeep of the lasting moves, run by Update in this order on the simulating client.
    void JumpTackleUpdate();
    void DunkInUpdate();
    void BlinkUpdate();
    void ZoneUpdate();
    // Delayed steps of the moves.
    void DunkInShotDelay();
    void DestroyPhantomSmoke();
    void ShootNormalDelay();  // the fake-out's follow-up shot
    void DestroyZone();
    // State only the moves use goes here.
    // The ids of this character's smoke and zone marker: the objects themselves may already be
    // gone with the session when their despawn comes due.
    NetworkId phantomSmokeId_{};
    NetworkId zoneId_{};
    bool dunkInApproach_ = false;  // `dunking` was set by a dunk-in, not by the plain dunk
    // Spawns `templateName` through the kit with this client as its input authority; nullptr
    // (logged) when there is no session to spawn in.
    NetworkObject* SpawnSign(const std::string& templateName, Vec3 at, NetworkId& id);
    void DespawnSign(NetworkId& id);
};

}  // namespace hw
