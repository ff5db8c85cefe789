#pragma once
// The match's one ball: a rigid body whose state authority moves to whichever client acts on it.
// Held, it is kinematic and glued to the holder's ball anchor; free, its authority shapes the
// flight every tick (ground drag, pass drag, curve force, homing on a team-mate). Every client
// runs its timers, velocity measurement, bounce sound, last-touch record and the once-a-second
// safety net (out of the arena, stuck off the floor, authority gone).
//
// On clients without its authority the body only shows the replicated motion (kinematic); the
// game's own held/free flag is kept apart from that and takes over when the authority arrives.
//
// Sections: [network declarations] [tunables] [timers read by others] [operations]
// [kit and engine hooks] [local state]
#include <memory>
#include <vector>

#include "common/Curve.h"
#include "netdecl/GameDecl.h"
#include "platform/engine/Ref.h"
#include "platform/net/Net.h"

namespace hw {

class AudioClip;
class AudioSource;
class AuthorityHandler;
class GameManager;
class Player;
class Rigidbody;

class Ball : public NetworkBehaviour, public INetworkBody {
    HW_NETWORK_BEHAVIOUR(Ball)
public:
    // ------------------------------------------------------------------[network declarations]
    Networked<NetworkId> CurPossessorNO{this};  // the holder's character, or none
    Networked<bool> IsPass{this};
    Networked<bool> IsIframe{this};  // knocked away by a block: nobody may take it for a second

    // -----------------------------------------------------------------------------[tunables]
    float drag = 0.0f;      // ground drag per second (scene)
    float dragPass = 0.2f;  // pass drag per second
    float angleThreshold = 45.0f;
    float smoothingFactor = 0.1f;   // of the measured velocity, per 1/60 s
    std::vector<Curve> animCurves;  // by curve type; type 0 is a straight flight
    std::shared_ptr<const AudioClip> bounceSound;

    // -----------------------------------------------------------------[timers read by others]
    float IFramesPossess = 0.0f;
    float IframesBlockClientSided = 0.0f;
    float IframesTackleBallHolder = 0.0f;
    float TimeSincePossess = 0.0f;

    // ---------------------------------------------------------------------------[operations]
    void Rpc_ChangePossesorToAll(NetworkObject* playerNO, RpcInfo info = {});
    static constexpr RpcTable kRpcs{
        RpcBind<&Ball::Rpc_ChangePossesorToAll>("Rpc_ChangePossesorToAll", RpcSources::All, RpcTargets::All),
    };
    // Starts a flight from `startPos` (state authority only).
    void ShootBall(Vec3 startPos, Vec3 Force, Vec3 curve, int curveType, bool isPass);
    // The holder, or none (also before the ball is spawned).
    Player* curPossesor() const;
    // The safety net, once a second (public so a test can run it at a chosen moment).
    void MCCheck();

    // The game's held/free flag of the body.
    bool IsKinematic() const { return kinematic_; }
    void SetKinematic(bool kinematic);
    // Moves ball and body at once; on the authority the others see a jump, not a slide.
    void MoveTo(Vec3 position);
    Rigidbody* body() const { return rb; }
    static constexpr float kRadius = 0.15f;  // of its collider

    // ------------------------------------------------------------------[kit and engine hooks]
    Ball();
    ~Ball() override;
    void Awake() override;
    void Spawned() override;
    void Despawned(NetworkRunner& runner, bool hasState) override;
    void FixedUpdateNetwork() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void Render() override;

    // INetworkBody: the kit says whether this client simulates the body.
    Vec3 Velocity() const override;
    void SetVelocity(Vec3 velocity) override;
    void SetSimulated(bool simulated) override;

    // ---------------------------------------------------------------------------[local state]
    bool SpawnedBool = false;
    GameManager* gameManager = nullptr;
    AuthorityHandler* authorityHandler = nullptr;  // runs actions once this client owns the ball
    Rigidbody* rb = nullptr;
    NetworkTransform* sync = nullptr;
    std::unique_ptr<AudioSource> audio;
    float trailTime = 0.0f;  // the trail's lifetime now: 0.2 s in flight, 0 while held

    // Last touches by side, for scorer and assist credit.
    Ref<Player> LastTouchedRed, SecondLastTouchedRed, LastTouchedBlue, SecondLastTouchedBlue, LastTouched;
    Ref<Player> tempPossessor;
    Ref<Player> lastPossesedByClientSide;

    int curveTypeTemp = 0;
    Vec3 curveDirTemp{0.0f};
    double startTime = 0.0;
    Ref<Player> TargetPos;  // homing target of a pass
    float TargetPosForce = 0.0f;

    Vec3 vel{0.0f};
    Vec3 curvel{0.0f};
    Vec3 lastVelocity{0.0f};
    Vec3 lastPosition{0.0f};
    float soundCD = 0.0f;
    float inAirCheck = 0.0f;
    float iframeTimer = 0.0f;
    int bounceSoundsPlayed = 0;

private:
    void ApplyDrag(float dt);
    void ApplyCurve(float dt);
    void EndCurve();
    void CountTimers(float dt, bool held);
    void MeasureVelocity(float dt, bool held);
    void BounceSound();
    void RecordTouch();
    void GlueToHolder();
    void ApplyBody();
    bool Held() const;

    bool kinematic_ = false;
    bool simulated_ = true;
    // The holder's character as last found from CurPossessorNO, asked many times a frame.
    mutable Ref<NetworkObject> holderObject_;
    mutable Ref<Player> holder_;
};

static_assert(std::string_view(Ball::kNetTypeName) == decl::kBall.name);
static_assert(SameRpcDecls(Ball::kRpcs.decls, decl::kBallRpcs),
              "Ball's RPC bindings differ from its row in netdecl/GameDecl.h");

}  // namespace hw
