/*
 * Turns keyboard, mouse and button state into the input record once a frame. Update counts the
 * timers down, re-arms them from the keys, then derives the timed flags from what is left, so that
 * order matters. Press flags accumulate over frames until ResetInput clears them, so a tick that
 * runs less often than frames still sees a short press. For a bot or a driven character the record
 * stays as its writer left it.
 */
#include "player/PlayerInput.h"

#include <cmath>

#include "common/PrefKeys.h"
#include "frontend/Options.h"
#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/input/Controls.h"
#include "player/Facing.h"
#include "player/Player.h"

namespace hw {

void PlayerInput::Start() {
    p = GetComponent<Player>();
    Store& store = Services::Of(world()).store();
    sensX = store.GetFloat(keys::SensX, 0.0f);
    sensY = store.GetFloat(keys::SensY, 0.0f);
}

void PlayerInput::Update() {
    const Controls& c = Controls::Install(world());
    if (c.GetKeyDown(Key::L)) world().screen().targetFrameRate = 300;
    if ((p && p->isBot) || driven) return;
    const bool desktop = IsDesktop();
    SampleLook(c);
    SampleMove(c);
    // Runs before any timer is re-armed, so a fresh 0.2 s is still whole when the flags are read
    // below.
    CountDownTimers(world().time().deltaTime);
    SampleHoldKeys(c, desktop);
    if (c.GetButtonUp(InputButton::Fire2)) rclickUptimer = 0.2f;
    if (c.GetKeyUp(Key::LeftShift)) tackupUpTimer = 0.1f;
    SampleLatches(c);
    movedir = Vec3(_input.MoveDirection.x, _input.MoveDirection.y, 0.0f);
    // Seen as RightClickUp from the next frame on.
    if (desktop && c.GetKeyDown(Key::Space)) rclickUptimer = 0.04f;
}

bool PlayerInput::IsDesktop() const {
    return Options::Desktop(world());
}

void PlayerInput::SampleLook(const Controls& c) {
    const float mx = c.GetAxisRaw(Axis::MouseX);
    const float my = c.GetAxisRaw(Axis::MouseY);
    // Overwritten each frame, not summed, and not clamped, unlike the pitch below. Moving the
    // mouse up gives a negative pitch.
    _input.LookRotationDelta = Vec2(sensY * -my, mx * sensX);
    _input.LookRotation.x = math::Clamp(_input.LookRotation.x + sensY * -my, -30.0f, 30.0f);
    _input.LookRotation.y += mx * sensX;
    // A scripted look holds the angles for as long as it is present.
    if (const auto& scripted = c.lookOverride())
        _input.LookRotation = ClampLookRotation(Vec2(scripted->pitch, scripted->yaw));
}

void PlayerInput::SampleMove(const Controls& c) {
    const Vec2 raw(c.GetAxisRaw(Axis::Horizontal), c.GetAxisRaw(Axis::Vertical));
    const float len = std::sqrt(raw.x * raw.x + raw.y * raw.y);
    // Any deflection becomes full length: (1, 1) gives about (0.71, 0.71), so diagonals are no
    // faster. The threshold avoids dividing by zero.
    _input.MoveDirection = len > 1e-5f ? raw / len : Vec2(0.0f);
}

void PlayerInput::CountDownTimers(float dt) {
    for (float* t : {&qholdTimer, &eholdTimer, &spaceholdTimer, &xholdTimer, &rclickUptimer, &tackupUpTimer})
        *t -= dt;
}

// Later keys overwrite earlier ones: E beats Q, Jump beats X, and X or Jump keep Q and E both.
void PlayerInput::SampleHoldKeys(const Controls& c, bool desktop) {
    const bool q = c.GetKey(Key::Q), e = c.GetKey(Key::E);
    auto only = [&](float qv, float ev, float sv, float xv) {
        qholdTimer = qv, eholdTimer = ev, spaceholdTimer = sv, xholdTimer = xv;
        // On desktop the held key also stands in for a right-click release: TryActions wants XHold
        // or SpaceHold together with RightClickUp.
        if (desktop) rclickUptimer = 0.04f;
    };
    // Tests the keys, not the timers, which only() has just zeroed. With Q, E and X held, Q and E
    // both return to 0.2 beside X.
    auto keepQE = [&] {
        if (q) qholdTimer = 0.2f;
        if (e) eholdTimer = 0.2f;
    };
    if (q) only(0.2f, 0, 0, 0);
    if (e) only(0, 0.2f, 0, 0);
    if (c.GetKey(Key::X)) only(0, 0, 0, 0.2f), keepQE();
    if (c.GetButton(InputButton::Jump)) only(0, 0, 0.2f, 0), keepQE();
    _input.QHold = qholdTimer > 0;
    _input.EHold = eholdTimer > 0;
    _input.SpaceHold = spaceholdTimer > 0;
    _input.XHold = xholdTimer > 0;
}

void PlayerInput::SampleLatches(const Controls& c) {
    _input.MiddleUp |= c.GetButtonUp(InputButton::Fire3);
    _input.RightClick |= c.GetButton(InputButton::Fire2);
    _input.LeftClickUp |= c.GetButtonUp(InputButton::Fire1);
    _input.LeftClick |= c.GetButton(InputButton::Fire1);
    // Assigned, not latched: a running timer raises it again after ResetInput.
    _input.RightClickUp = rclickUptimer > 0;
    _input.Shift = tackupUpTimer > 0;
    _input.SpaceDown |= c.GetKeyDown(Key::Space);
    _input.RPress |= c.GetKeyUp(Key::R);
    _input.FPress |= c.GetKeyUp(Key::F);
    _input.GPress |= c.GetKeyUp(Key::G);
    _input.CPress |= c.GetKeyUp(Key::C);
    _input.A1 |= c.GetKeyUp(Key::Alpha1);
    _input.A2 |= c.GetKeyUp(Key::Alpha2);
    _input.A3 |= c.GetKeyUp(Key::Alpha3);
}

void PlayerInput::ResetInput() {
    // The look must outlive the reset, since ProcessInput turns the stick by its yaw.
    const Vec2 delta = _input.LookRotationDelta;
    const Vec2 look = _input.LookRotation;
    _input = GameplayInput{};
    _input.LookRotationDelta = delta;
    _input.LookRotation = look;
}

Vec2 PlayerInput::ClampLookRotation(Vec2 look) {
    look.x = math::Clamp(look.x, -30.0f, 30.0f);
    return look;
}

// The look's angles read straight off the direction (up is a negative pitch); straight up or down
// keeps the yaw at 0. Yaw in (-180, 180].
void PlayerInput::SetLookAt(Vec3 target) {
    const Vec3 d = target - transform().position();
    const float level = std::sqrt(d.x * d.x + d.z * d.z);
    // The threshold scales with distance; a target at the character's own position also gives yaw
    // 0.
    const float yaw = level > 1e-6f * glm::length(d) ? facing::YawOf(d) : 0.0f;
    // A target 3 up and 4 away gives about -37, clamped to -30 below.
    const float pitch = std::atan2(-d.y, level) * math::kRad2Deg;
    _input.LookRotation = Vec2(math::Clamp(pitch, -30.0f, 30.0f), yaw == -180.0f ? 180.0f : yaw);
}

}  // namespace hw
