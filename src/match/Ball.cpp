/*
 * A possession change stores the holder's id, makes the body kinematic and puts the ball in the
 * hand; ShootBall undoes this and records the flight's start time, curve and pass flag. From then
 * on the authority's ticks apply drag and curve force. Physics steps measure velocity from the
 * distance moved, and bounce detection compares that with the previous step. The per-frame hooks
 * record touches and glue a held ball again. Whether the ball is held is looked up through
 * curPossesor each time, so it follows the replicated id.
 */
#include "match/Ball.h"

#include <cmath>

#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/physics/PhysicsScene.h"
#include "player/HandAnchor.h"
#include "player/Player.h"

// Sections: [creation and spawn] [possession and flights] [flight shaping (tick)]
// [timers and measurement (physics step)] [frames] [safety net] [body]

namespace hw {

namespace {
constexpr float kArenaX = 37.0f;
constexpr float kArenaZ = 22.0f;
// Height 1 is not above the limit in CountTimers, so a ball resting here counts as down and its
// air time starts again from 0.
const Vec3 kCentre{0.0f, 1.0f, 0.0f};
}  // namespace

// -----------------------------------------------------------------------[creation and spawn]
Ball::Ball() = default;

Ball::~Ball() = default;

void Ball::Awake() {
    gameManager = world().FindObjectOfType<GameManager>(true);
    rb = GetComponent<Rigidbody>();
    sync = GetComponent<NetworkTransform>();
    // Lets the transform sync reach this ball through INetworkBody.
    if (sync) sync->body = this;
    audio = Services::Of(world()).audio().CreateSource();
    // Without this start value the first measured step would read as a jump from the origin.
    lastPosition = transform().position();
}

void Ball::Spawned() {
    SpawnedBool = true;
    InvokeRepeating(&Ball::MCCheck, 1.0f, 1.0f);
}

void Ball::Despawned(NetworkRunner&, bool) {
    SpawnedBool = false;
    CancelInvoke(&Ball::MCCheck);
}

// ------------------------------------------------------------------[possession and flights]
void Ball::Rpc_ChangePossesorToAll(NetworkObject* playerNO, RpcInfo info) {
    if (!Rpc<&Ball::Rpc_ChangePossesorToAll>(info, playerNO)) return;
    Player* holder = playerNO ? playerNO->GetComponent<Player>() : nullptr;
    if (!holder) return log().Warning("Rpc_ChangePossesorToAll dropped: it names no character here");
    // GlueToHolder finds the hand through this id, so it has to be written first.
    CurPossessorNO = playerNO->Id();
    SetKinematic(true);
    GlueToHolder();
}

void Ball::ShootBall(Vec3 startPos, Vec3 Force, Vec3 curve, int curveType, bool isPass) {
    // The body must be dynamic before it gets its velocity, as a kinematic one is not moved by it.
    SetKinematic(false);
    if (rb) {
        rb->SetPosition(startPos);
        rb->SetVelocity(Force);
    } else {
        transform().SetPosition(startPos);
    }
    // Zero point of the flight's clock: ApplyCurve reads its curve at the simulation time passed
    // since here.
    startTime = Runner() ? Runner()->SimulationTime() : 0.0;
    curveDirTemp = curve;
    curveTypeTemp = curveType;
    CurPossessorNO = NetworkId::None();
    IsPass = isPass;
}

Player* Ball::curPossesor() const {
    if (!SpawnedBool) return nullptr;
    const NetworkId id = CurPossessorNO;
    if (id.IsNone()) return nullptr;
    NetworkObject* o = Runner() ? Runner()->FindObject(id) : nullptr;
    if (!o) return nullptr;
    // The cached character counts only while the id still resolves to the same object and the
    // character is not about to be destroyed; otherwise it is looked up again.
    if (Player* known = holderObject_ == o ? holder_.get() : nullptr; known && !known->destroyPending())
        return known;
    Player* found = o->GetComponent<Player>();
    holderObject_ = o;
    holder_ = found;
    return found;
}

// A holder that has left (its character is gone) holds nothing: the ball is freed.
bool Ball::Held() const {
    return curPossesor() != nullptr;
}

void Ball::GlueToHolder() {
    Player* holder = curPossesor();
    if (holder && holder->ballRefPos) transform().SetPosition(HandAnchor::PositionOf(*holder->ballRefPos));
}

// -------------------------------------------------------------------[flight shaping (tick)]
void Ball::FixedUpdateNetwork() {
    if (!HasStateAuthority() || !rb) return;
    const float dt = NetworkRunner::DeltaTime();
    ApplyDrag(dt);
    ApplyCurve(dt);
}

// A shot rolling on the floor slows by `drag`; a pass, wherever it is, by `dragPass`.
void Ball::ApplyDrag(float dt) {
    const LayerMask ground = gameManager ? gameManager->groundLayer : LayerMask(Layer::Ground);
    const PhysicsWorld& physics = PhysicsSystem::Of(world()).physics();
    const bool onFloor = physics.Raycast(transform().position(), Vec3(0, -1, 0), 0.5f, ground).has_value();
    const bool pass = IsPass;
    Vec3 v = rb->velocity();
    if (onFloor && !pass) {
        v.x *= 1.0f - drag * dt;
        v.z *= 1.0f - drag * dt;
    }
    if (pass) {
        // Only x and z are damped, so the fall stays with gravity. At 0.2 per second and a 0.02 s
        // tick, 10 m/s becomes 9.96.
        v.x *= 1.0f - dragPass * dt;
        v.z *= 1.0f - dragPass * dt;
    }
    rb->SetVelocity(v);
}

// The curve force bends a shot while its curve runs; a homing pass pulls towards its target
// with a force that shrinks by its own share of the frame time each tick.
void Ball::ApplyCurve(float dt) {
    // Type 0 leaves before TargetPos is read, so homing needs a non-zero type with a curve of its
    // own.
    if (curveTypeTemp == 0) return;
    // A type without a curve ends the shaping instead of indexing past the list.
    if (curveTypeTemp < 0 || curveTypeTemp >= static_cast<int>(animCurves.size())) return EndCurve();
    const Curve& curve = animCurves[static_cast<std::size_t>(curveTypeTemp)];
    const float t = static_cast<float>(Runner()->SimulationTime() - startTime);
    const float a = curve.Evaluate(t);
    const float end = curve.EndTime();
    Vec3 force(0.0f);
    if (Player* target = TargetPos.get()) {
        const Vec3 d = target->transform().position() - transform().position();
        const float len = glm::length(d);
        force = (len < 0.00001f ? Vec3(0.0f) : d / len) * TargetPosForce;
        // From 10, with 0.02 s frames, the pull goes 9.8, 9.604 and so on; once it is below 0.2
        // homing stops, though this tick's force is still applied.
        TargetPosForce -= TargetPosForce * time().deltaTime;
        if (TargetPosForce < 0.2f) EndCurve();
    } else {
        const Vec3 c = curveDirTemp * a;
        const Vec3 v = rb->velocity();
        const float speed = glm::length(v);
        const Vec3 along = speed < 0.00001f ? Vec3(0.0f) : v / speed;
        // The second term brakes along the flight, so bending does not simply add speed. With c =
        // (5, 0, 0) and the ball moving along +z, the force is (5, 0, -4).
        force = c - 0.8f * glm::length(c) * along;
    }
    rb->AddForce(force * dt * 1000.0f, ForceMode::Force);
    // Shaping stops 0.1 s before the curve's last key: a 1 s curve bends the ball for about 0.9 s.
    if (t > end - 0.1f) EndCurve();
}

void Ball::EndCurve() {
    curveTypeTemp = 0;
    TargetPos = nullptr;
}

// --------------------------------------------------------[timers and measurement (physics step)]
void Ball::FixedUpdate() {
    // Interpolation is off while the game holds the ball, since its position is then written
    // directly from the hand.
    if (rb) rb->SetInterpolate(!kinematic_);
    const float dt = time().fixedDeltaTime;
    if (SpawnedBool) {
        if (IsIframe) {
            iframeTimer += dt;
            // Every client counts, but only the authority clears the replicated flag; the others
            // see it fall when the change arrives.
            if (iframeTimer > 1.0f && HasStateAuthority()) IsIframe = false;
        } else {
            iframeTimer = 0.0f;
        }
    }
    const bool held = Held();
    CountTimers(dt, held);
    MeasureVelocity(dt, held);
    BounceSound();
    // Stored after BounceSound, which needs the previous step's value; any earlier and both
    // velocities would be equal and no turn would show.
    lastVelocity = curvel;
}

void Ball::CountTimers(float dt, bool held) {
    const float y = transform().position().y;
    // Time spent outside the band from -1 to 1 in height; a single step inside it resets the
    // count. MCCheck acts on it at 5 and 10 seconds.
    inAirCheck = (y > 1.0f || y < -1.0f) ? inAirCheck + dt : 0.0f;
    IframesBlockClientSided -= dt;
    IframesTackleBallHolder -= dt;
    TimeSincePossess = held ? 0.0f : TimeSincePossess + dt;
}

// Smoothed from the moved distance, so it reads the same on every client whoever simulates.
void Ball::MeasureVelocity(float dt, bool held) {
    const Vec3 position = transform().position();
    const Vec3 raw = (position - lastPosition) / dt;
    lastPosition = position;
    // Makes the smoothing independent of the step length: with a factor of 0.1, a 1/60 s step
    // blends in 10% and a 0.02 s step about 11.9%.
    const float k = math::Clamp01(1.0f - std::pow(1.0f - smoothingFactor, dt * 60.0f));
    vel += (raw - vel) * k;
    // vel goes on following the carried ball, while curvel reads zero. The first step after a
    // release therefore has a zero lastVelocity, and BounceSound stays quiet.
    curvel = held ? Vec3(0.0f) : vel;
    soundCD -= dt;
}

// A sharp turn at speed is a bounce; one sound per half second at most.
void Ball::BounceSound() {
    const float lastSq = glm::dot(lastVelocity, lastVelocity);
    const float velSq = glm::dot(vel, vel);
    if (lastSq < 1e-10f || velSq < 1e-10f) return;
    float angle = 0.0f;
    const float lengths = glm::length(lastVelocity) * glm::length(curvel);
    // A zero curvel would divide by zero here, so the angle stays 0. The clamp keeps rounding from
    // pushing the cosine past 1, where acos gives NaN.
    if (lengths >= 1e-15f)
        angle = glm::degrees(std::acos(math::Clamp(glm::dot(lastVelocity, curvel) / lengths, -1.0f, 1.0f)));
    if (angle <= angleThreshold || std::sqrt(velSq) <= 3.0f || soundCD >= 0.0f) return;
    if (audio && bounceSound) {
        audio->SetPitch(random().Range(0.8f, 1.2f));
        audio->SetVolume(1.0f);
        audio->SetSpatialBlend(1.0f);
        audio->SetMinDistance(2.0f);
        audio->SetMaxDistance(30.0f);
        audio->SetPosition(transform().position());
        audio->PlayOneShot(bounceSound);
    }
    // The count and the cooldown advance even when there is no clip or audio source.
    ++bounceSoundsPlayed;
    soundCD = 0.5f;
}

// ------------------------------------------------------------------------------------[frames]
void Ball::Update() {
    RecordTouch();
}

// Scorer and assist credit: the last two touches of each side since the other side touched it.
void Ball::RecordTouch() {
    Player* holder = curPossesor();
    // tempPossessor is kept while the ball is free, so a player who picks up their own loose ball
    // adds no new touch.
    if (!holder || holder == tempPossessor.get()) return;
    tempPossessor = holder;
    const Team team = holder->TeamID;
    if (team == Team::Red) {
        // Red A, then Red B leaves B as last and A as second last, the scorer and the assist; a
        // touch by Blue then clears both.
        if (LastTouchedRed) SecondLastTouchedRed = LastTouchedRed;
        LastTouchedRed = holder;
        LastTouchedBlue = nullptr;
        SecondLastTouchedBlue = nullptr;
    } else if (team == Team::Blue) {
        if (LastTouchedBlue) SecondLastTouchedBlue = LastTouchedBlue;
        LastTouchedBlue = holder;
        LastTouchedRed = nullptr;
        SecondLastTouchedRed = nullptr;
    }
    LastTouched = holder;
}

void Ball::LateUpdate() {
    // The flight value comes first and is then overruled by a holder or a goal celebration.
    trailTime = 0.2f;
    if (Held()) {
        trailTime = 0.0f;
        GlueToHolder();
    }
    if (gameManager && gameManager->SpawnedBool && gameManager->GoalScored) trailTime = 0.0f;
}

// After the proxies' interpolation: a held ball stays in its holder's hand on every screen.
void Ball::Render() {
    if (Held()) GlueToHolder();
}

// -------------------------------------------------------------------------------[safety net]
void Ball::MCCheck() {
    const Vec3 p = transform().position();
    if (p.x < -kArenaX || p.x > kArenaX || p.z > kArenaZ || p.z < -kArenaZ) {
        MoveTo(kCentre);
        SetKinematic(false);
        log().Info("TP");
    }
    // Unlike the arena check above, this also stops the ball, so its old speed is not carried to
    // the centre.
    if (inAirCheck > 10.0f) {
        MoveTo(kCentre);
        SetKinematic(false);
        if (rb) rb->SetVelocity(Vec3(0.0f));
        log().Info("TP");
    }
    // The limit is on squared speed, so it means slower than about 1.4 m/s.
    if (rb && inAirCheck > 5.0f && glm::dot(rb->velocity(), rb->velocity()) < 2.0f)
        rb->SetVelocity(random().onUnitSphere() * 3.0f);  // a stuck ball gets a nudge
    if (!SpawnedBool) return;
    // A holder whose character is gone leaves the body kinematic with nobody carrying it; the
    // authority sets it free here.
    if (HasStateAuthority() && kinematic_ && !Held()) SetKinematic(false);
    NetworkRunner* runner = Runner();
    if (runner->IsSinglePlayer() || !runner->IsSharedModeMasterClient() || HasStateAuthority()) return;
    NetworkObject* owner = nullptr;
    if (!runner->TryGetPlayerObject(Object()->StateAuthority(), owner)) {
        Object()->RequestStateAuthority();  // its authority left the session
        SetKinematic(false);
    }
}

// -------------------------------------------------------------------------------------[body]
void Ball::MoveTo(Vec3 position) {
    if (rb)
        rb->SetPosition(position);
    else
        transform().SetPosition(position);
    if (sync && HasStateAuthority()) sync->Teleport(position);
}

void Ball::SetKinematic(bool kinematic) {
    kinematic_ = kinematic;
    ApplyBody();
}

void Ball::SetSimulated(bool simulated) {
    simulated_ = simulated;
    ApplyBody();
}

void Ball::ApplyBody() {
    // The body moves freely only if the ball is free and simulated here. SetKinematic(false) on
    // another client changes just the flag, which takes effect once SetSimulated(true) arrives.
    if (rb) rb->SetKinematic(kinematic_ || !simulated_);
}

Vec3 Ball::Velocity() const {
    return rb ? rb->velocity() : Vec3(0.0f);
}

void Ball::SetVelocity(Vec3 velocity) {
    if (rb) rb->SetVelocity(velocity);
}

}  // namespace hw
