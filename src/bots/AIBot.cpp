/*
 * Turns timed random choices into the key, stick and look values that a player's devices would
 * write. Update counts down two timers: one picks a running direction into moveDir, the other
 * refreshes the predicted ball point and then picks an action. FixedUpdate turns moveDir into the
 * stick, while lookPos is applied by Update for the autopilot and by LateUpdate for a bot's
 * camera. A shot outlives the decision that began it, since Update works its button as
 * shootCooldown runs down. Difficulty and its records must be set before Start, which copies the
 * matching one.
 */
#include "bots/AIBot.h"

#include <cmath>

#include "common/Team.h"
#include "frontend/Options.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "player/Player.h"
#include "player/PlayerInput.h"

// Sections: [helpers] [interfaces] [frame] [movement] [prediction] [actions] [searches]

namespace hw {

namespace {

// ----------------------------------------------------------------------------------[helpers]
// The painted court for zone targets, just inside the walls for targets that follow the ball.
constexpr float kZoneHalfWidth = 15.0f;
constexpr float kWallX = 33.5f, kWallZ = 19.5f;
constexpr float kShootRange = 19.0f;
constexpr float kDribbleNear = 5.0f;
// The human's aimed pass flies 18 ahead and nobody may take it for its first half second: a
// team-mate nearer than this sees it sail past and roll away.
constexpr float kAimedPassNearest = 12.0f;

Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

// Gives zero instead of dividing by a length near zero, which would spread NaN or infinity into
// positions. A larger minLength also works as a dead zone: the ball prediction passes 0.1, so
// slower balls count as still.
Vec3 UnitOrZero(Vec3 v, float minLength = 1e-5f) {
    const float len = glm::length(v);
    return len > minLength ? v / len : Vec3(0.0f);
}

Vec3 ClampToWalls(Vec3 p) {
    return Vec3(math::Clamp(p.x, -kWallX, kWallX), p.y, math::Clamp(p.z, -kWallZ, kWallZ));
}

}  // namespace

AIBot::Interval AIBot::ActionInterval(float difficulty) {
    if (difficulty < 0.5f) return {0.4f, 0.7f};
    if (difficulty < 1.5f) return {0.3f, 0.55f};
    return {0.2f, 0.4f};
}

AIBot::DirKey AIBot::DirectionKey(float up, float down, float left, float right, float r) {
    if (up > r) return DirKey::Up;
    if (r < up + left) return DirKey::Left;
    if (r < up + left + right) return DirKey::Right;
    if (r < up + left + right + down) return DirKey::Down;
    return DirKey::None;
}

void AIBot::DirectionRandom(float up, float down, float left, float right) {
    GameplayInput& in = Input();
    in.SpaceHold = in.QHold = in.EHold = in.XHold = 0;
    switch (DirectionKey(up, down, left, right, random().value())) {
        case DirKey::Up:
            in.SpaceHold = 1;
            break;
        case DirKey::Left:
            in.QHold = 1;
            break;
        case DirKey::Right:
            in.EHold = 1;
            break;
        case DirKey::Down:
            in.XHold = 1;
            break;
        case DirKey::None:
            break;
    }
}

// -------------------------------------------------------------------------------[interfaces]
void AIBot::PlayerAnimation(std::string_view name) {
    if (autopilot || !player || !gameManager) return;  // the autopilot is the human itself
    Player* human = gameManager->localPlayer.get();
    if (name == "Skill_PerfectPass") {
        player->PerfectPassTimer = 3.0f;
    } else if (name == "OneTwo_Right" || name == "OneTwo_Left") {
        player->OneTwoTimer = 1.5f;
        player->OneTwoInititor = human;
        if (b) b->IFramesPossess = 0.5f;
    } else if (name == "OneTwo_Right_E" || name == "OneTwo_Left_E") {
        if (human) {
            human->OneTwoTimer = 1.5f;
            human->OneTwoInititor = nullptr;
        }
        if (b) b->IFramesPossess = 0.5f;
    }
}

void AIBot::PlayerRequestPass() {
    passRequested = true;
    // Only a Blue bot opens the 2.5 second window; ActionDecision answers it if the bot holds the
    // ball before it runs out, and takes no other action meanwhile.
    if (autopilot || !player || player->TeamID.Get() != Team::Blue) return;
    requestPass = 2.5f;
}

// ------------------------------------------------------------------------------------[frame]
void AIBot::Awake() {
    if (!player) player = GetComponent<Player>();
    if (!playerInput) playerInput = GetComponent<PlayerInput>();
}

void AIBot::Start() {
    if (!gameManager) gameManager = GameManager::Instance(world());
    if (!b && gameManager) b = gameManager->currentBall;
    // The record is a copy, so changing difficulty later alters the action interval but not these
    // chances.
    currentSettings = difficulty < 0.5f ? easySettings : difficulty < 1.5f ? mediumSettings : hardSettings;
    CheckMovementTimer = 0.5f;
}

// The frame hooks check this first, which is why the decision code uses player, gameManager and b
// without null checks.
bool AIBot::Active() const {
    return player && playerInput && gameManager && b && player->IsSpawned() && player->HasStateAuthority();
}

GameplayInput& AIBot::Input() const {
    return playerInput->_input;
}

void AIBot::Update() {
    if (!Active()) return;
    const float dt = world().time().deltaTime;
    CheckMovementTimer -= dt;
    CheckActionTimer -= dt;
    requestPass -= dt;
    if (CheckMovementTimer < 0.0f) MovementDecision();
    if (CheckActionTimer < 0.0f) {
        const Interval i = ActionInterval(difficulty);
        CheckActionTimer = random().Range(i.lo, i.hi);
        // Refreshed before the action so that a tackle runs to a current point; a movement
        // decision in this same frame has used the previous one.
        UpdateBallPrediction();
        ActionDecision();
    }
    shootCooldown -= dt;
    // ShootAction starts the cooldown between 1.5 and 2.0, and the button is held until it falls
    // below 1.0. A start of 1.8 thus holds for about 0.8 seconds, releases once, then blocks
    // further actions for the last second.
    if (shooting && shootCooldown > 1.0f) Input().LeftClick = 1;
    if (shooting && shootCooldown < 1.0f) {
        Input().LeftClickUp = 1;
        shooting = false;
    }
    // PressPass sets 2 earlier in this same Update, so the count drops to 1 now and the key goes
    // down next frame, after SetLookAt below has had the new target once.
    if (pendingPass_ > 0 && --pendingPass_ == 0) {
        if (Options::Desktop(world()))
            Input().FPress = 1;
        else
            Input().Shift = 1;
    }
    if (autopilot) playerInput->SetLookAt(lookPos);
}

void AIBot::FixedUpdate() {
    if (!Active() || !gameManager->GameStarted) return;
    // Repeated on each step because MovementDecision keeps choosing directions after a goal.
    if (gameManager->GoalScored) moveDir = Vec3(0.0f);
    SetMoveInput();
}

// The bot's world direction as the stick the tick reads: world x and z for a bot; for the
// autopilot's human character, turned back by the look's yaw (the tick turns it forward again).
void AIBot::SetMoveInput() {
    const Vec2 flat(moveDir.x, moveDir.z);
    const float len = std::sqrt(flat.x * flat.x + flat.y * flat.y);
    Vec2 stick = len > 0.00001f ? flat / len : Vec2(0.0f);
    if (autopilot && len > 0.00001f) {
        const Vec3 local =
            math::AngleAxis(-Input().LookRotation.y, math::kUp) * Vec3(stick.x, 0.0f, stick.y);
        stick = Vec2(local.x, local.z);
    }
    Input().MoveDirection = stick;
}

void AIBot::LateUpdate() {
    if (!Active() || autopilot) return;
    TurnBotCamera();
}

void AIBot::TurnBotCamera() {
    GameObject* cam = player->botCam;
    if (!cam) return;
    const Vec3 from = cam->transform().position();
    const Vec3 d = lookPos - from;
    if (glm::dot(d, d) < 1e-8f) return;
    cam->transform().SetRotation(math::LookRotation(math::Normalized(d)));
}

// ---------------------------------------------------------------------------------[movement]
Vec3 AIBot::Position() const {
    return player->transform().position();
}

Player* AIBot::Holder() const {
    return b ? b->curPossesor() : nullptr;
}

bool AIBot::HoldsBall() const {
    return Holder() == player;
}

bool AIBot::OwnSideHolds() const {
    const Player* h = Holder();
    return h && h->TeamID.Get() == player->TeamID.Get();
}

bool AIBot::OpponentHolds() const {
    const Player* h = Holder();
    return h && h->TeamID.Get() != player->TeamID.Get();
}

// Stores a heading, not a destination: the bot keeps running the same way, even past the target,
// until another decision replaces it.
void AIBot::RunTowards(Vec3 target) {
    moveDir = Flat(target - Position());
}

void AIBot::MovementDecision() {
    Random& rng = random();
    const bool red = player->TeamID.Get() == Team::Red;
    const float speedUp = currentSettings.movementUpdateFreq;
    auto zone = [&](bool attacking) {
        // Red attacks towards positive x, Blue towards negative x.
        const bool positive = attacking == red;
        const float x = positive ? rng.Range(12.5f, 25.0f) : rng.Range(-25.0f, -12.5f);
        // Clamping a range of 80 to 30 puts about 31% of the draws exactly on each edge, so bots
        // favour the wings.
        const float z = math::Clamp(rng.Range(-40.0f, 40.0f), -kZoneHalfWidth, kZoneHalfWidth);
        return Vec3(x, 0.0f, z);
    };
    Vec3 target;
    if (OwnSideHolds()) {
        CheckMovementTimer = rng.Range(0.0f, 2.0f);
        target = zone(true);
    } else if (!Holder()) {
        CheckMovementTimer = rng.Range(0.0f, speedUp);
        const float ox = rng.Range(-7.0f, 7.0f);
        const float oz = rng.Range(-7.0f, 7.0f);
        target = ClampToWalls(ballPredictPos + Vec3(ox, 0.0f, oz));
    } else {
        const float x = Position().x;
        const bool onAttackSide = red ? x > 0.0f : x < 0.0f;
        // A bot caught in the half it attacks falls back 80% of the time, otherwise half the time.
        // In the remaining cases it goes after the predicted ball and decides again after at most
        // half the usual longest wait.
        if (rng.value() < (onAttackSide ? 0.8f : 0.5f)) {
            CheckMovementTimer = rng.Range(0.0f, speedUp);
            target = zone(false);
        } else {
            CheckMovementTimer = rng.Range(0.0f, speedUp * 0.5f);
            target = ClampToWalls(ballPredictPos + Vec3(0.0f, 0.0f, rng.Range(-2.0f, 2.0f)));
        }
    }
    RunTowards(target);
}

// -------------------------------------------------------------------------------[prediction]
void AIBot::UpdateBallPrediction() {
    Vec3 d(0.0f);
    if (const Player* h = Holder())
        if (const Transform* hoop = h->GetTargetHoop()) d = UnitOrZero(Flat(hoop->position() - h->transform().position()));
    // The guess leads the ball by up to 1 along its velocity, plus 1 to 3 towards its holder's
    // target hoop. For a resting ball with that hoop along +x, r2 = 2 moves the point 2 along x. A
    // loose ball gets no hoop part.
    const Vec3 v = UnitOrZero(b->vel, 0.1f);
    Random& rng = random();
    const float r1 = rng.value();
    const float r2 = rng.Range(1.0f, 3.0f);
    ballPredictPos = b->transform().position() + v * r1 + d * r2;
}

// ----------------------------------------------------------------------------------[actions]
Vec3 AIBot::AttackedGoal() const {
    GameObject* goal = player->TeamID.Get() == Team::Blue ? gameManager->inGoalRed : gameManager->inGoalBlue;
    return goal ? goal->transform().position() : Vec3(0.0f);
}

void AIBot::LookAt(Vec3 target) {
    lookPos = target;
}

// A bot's pass goes with the tackle key; the autopilot's human presses the pass key a frame
// later, once its look has turned to the receiver.
void AIBot::PressPass() {
    if (autopilot)
        pendingPass_ = 2;
    else
        Input().Shift = 1;
}

void AIBot::ActionDecision() {
    if (shootCooldown > 0.0f || gameManager->GoalScored) return;
    Random& rng = random();
    GameplayInput& in = Input();
    const bool holds = HoldsBall();
    if (requestPass > 0.0f) {
        if (!holds) return;
        requestPass = 0.0f;
        DirectionRandom(0.0f, 0.2f, 0.0f, 0.0f);
        Player* human = gameManager->localPlayer.get();
        player->BotTargetPass = human;
        if (human) LookAt(human->transform().position());
        PressPass();
        return;
    }
    // A dash does not end the decision, so a dribble, shot or pass below can overwrite its look
    // target while RightClickUp stays set.
    if (rng.value() < currentSettings.dashfreq) {
        const Transform& model = player->anim ? player->anim->transform() : player->transform();
        LookAt(model.position() + 10.0f * model.forward());
        DirectionRandom(1.0f, 0.0f, 0.0f, 0.0f);
        in.RightClickUp = 1;
    }
    if (holds) {
        if (rng.value() < currentSettings.dribbleFreq) {
            const Player* near = NearestOpponent();
            if (near && glm::distance(near->transform().position(), Position()) < kDribbleNear) {
                DribbleAction();
                return;
            }
        }
        if (rng.value() < currentSettings.shootFreq) {
            const Transform* hoop = player->GetTargetHoop();
            if (hoop && glm::length(Flat(hoop->position() - Position())) < kShootRange) ShootAction();
        }
        // If a shot has just begun, PassAction returns at once because the cooldown is running, so
        // the shot keeps its aim.
        if (rng.value() < currentSettings.passFreq) {
            PassAction();
            return;
        }
    }
    Player* holder = Holder();
    const bool opponentHolds = OpponentHolds();
    if (player->TackleStance.Get()) {
        if (opponentHolds) {
            LookAt(holder->transform().position());
            const bool blue = player->TeamID.Get() == Team::Blue;
            const float hx = holder->transform().position().x, x = Position().x;
            // Blue defends the positive end, so a holder at a larger x has got past the bot; only
            // then does it chase here. Red mirrors this.
            if (blue ? hx > x : hx < x) RunTowards(ballPredictPos);
        } else {
            in.Shift = 1;
        }
    }
    if (!opponentHolds) return;
    if (rng.value() < currentSettings.tackleFreq) {
        RunTowards(ballPredictPos);
        const float a = glm::distance(Position(), ballPredictPos);
        // Shift is pressed within 3 of the predicted point to take the stance and beyond 5 to drop
        // it. In between nothing is pressed, which keeps a bot at a distance near 4 from flipping
        // back and forth.
        if (a < 3.0f && !player->TackleStance.Get()) {
            LookAt(holder->transform().position());
            in.Shift = 1;
        } else if (a > 5.0f && player->TackleStance.Get()) {
            in.Shift = 1;
        }
    }
}

void AIBot::DribbleAction() {
    if (shootCooldown > 0.0f) return;
    DirectionRandom(0.0f, 0.0f, 0.2f, 0.2f);
    LookAt(AttackedGoal());
    Input().RightClickUp = 1;
    log().Info("Dribble");
}

void AIBot::ShootAction() {
    if (shootCooldown > 0.0f) return;
    Random& rng = random();
    const float u = rng.Range(0.0f, currentSettings.shootAccuracyY);
    // The vertical error only lowers the aim, while the sideways one goes both ways. With u = 0.3
    // and w = -0.2 the look target is 0.3 below the rim's centre and 0.2 towards negative z.
    const float w = rng.Range(-currentSettings.shootAccuracyX, currentSettings.shootAccuracyX);
    // The error is measured from the rim's centre, the point a crosshair puts a shot in from: the
    // goal volume hangs below it, and a jump shot at that clips the front of the rim every time.
    const Transform* hoop = player->GetTargetHoop();
    LookAt((hoop ? hoop->position() : AttackedGoal()) + Vec3(0.0f, -u, w));
    shootCooldown = rng.Range(1.5f, 2.0f);
    shooting = true;
}

void AIBot::PassAction() {
    if (shootCooldown > 0.0f) return;
    DirectionRandom(0.0f, 0.2f, 0.0f, 0.0f);
    Player* mate = TeammateCloserToGoal();
    player->BotTargetPass = mate;
    if (!mate) return;
    if (autopilot && glm::length(Flat(mate->transform().position() - Position())) < kAimedPassNearest) return;
    LookAt(mate->transform().position());
    PressPass();
}

// ---------------------------------------------------------------------------------[searches]
Player* AIBot::NearestOpponent() const {
    Player* best = nullptr;
    float bestDistance = 0.0f;
    for (Player* p : world().FindObjectsOfType<Player>()) {
        if (p == player || p->TeamID.Get() == player->TeamID.Get()) continue;
        const float d = glm::distance(p->transform().position(), Position());
        if (!best || d < bestDistance) best = p, bestDistance = d;
    }
    return best;
}

Player* AIBot::TeammateCloserToGoal() const {
    const Transform* hoop = player->GetTargetHoop();
    if (!hoop) return nullptr;
    Player* best = nullptr;
    float bestValue = 0.0f;
    for (Player* p : world().FindObjectsOfType<Player>()) {
        // Without the None test, a bot with no side would count other sideless characters as
        // team-mates.
        if (p == player || p->TeamID.Get() == Team::None || p->TeamID.Get() != player->TeamID.Get()) continue;
        const Vec3 at = p->transform().position();
        // Distance from the passer counts half as much as distance to the hoop. A mate 10 away and
        // 8 from the hoop scores 5 - 8 = -3 and beats one 4 away and 6 from it, at 2 - 6 = -4.
        // Scores can be negative, so the first candidate is accepted whatever its value.
        const float value = 0.5f * glm::distance(at, Position()) - glm::distance(at, hoop->position());
        if (!best || value > bestValue) best = p, bestValue = value;
    }
    return best;
}

}  // namespace hw
