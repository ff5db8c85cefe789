// Aiming as the player does it: the real camera rig behind and above the right shoulder, the
// crosshair's ray from that camera, the aim assist, and the shot that follows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/CharacterHud.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/UiModel.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "scene/MatchScene.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

float Wrap(float degrees) {
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

// Look angles (pitch down positive, yaw) of a direction.
Vec2 LookOf(Vec3 d) {
    d = glm::normalize(d);
    return Vec2(-glm::degrees(std::asin(d.y)), glm::degrees(std::atan2(d.x, d.z)));
}

// One character alone on the court with its own camera rig, on the side asked for.
struct Aimer {
    explicit Aimer(bool blue) : blue(blue) {}
    bool Begin() {
        if (!g.Start()) return false;
        g.StepSeconds(0.5);
        me = g.local();
        if (!me) return false;
        if (!blue) {  // a single-player character starts Blue; it changes sides as a player can
            g.gm().SelectTeam(false);
            g.StepSeconds(0.5);
        }
        return me && me->TeamID.Get() == (blue ? Team::Blue : Team::Red) && me->GetTargetHoop();
    }
    Vec3 Hoop() { return me->GetTargetHoop()->position(); }
    Vec2& Look() { return me->playerInput->_input.LookRotation; }
    SceneCamera& Lens() { return *me->cam->GetComponent<SceneCamera>(); }
    // The ray from the camera through the crosshair, as the shot casts it.
    render::Ray Crosshair() {
        const CharacterHud* hud = CharacterHud::Of(*g.world);
        const Vec2 screen = Services::Of(*g.world).ui().ScreenPosition(*hud->crosshairUI, Lens().ScreenSize());
        return Lens().ScreenPointToRay(screen);
    }
    // How far (degrees) the crosshair's ray passes from `point`, as seen from the camera.
    float Off(Vec3 point) {
        const render::Ray r = Crosshair();
        const float c = glm::dot(glm::normalize(r.direction), glm::normalize(point - r.origin));
        return glm::degrees(std::acos(std::min(1.0f, c)));
    }
    // Places the character `distance` out from the hoop it attacks, `bearing` degrees off the
    // court's long axis, and lets the camera settle.
    void PlaceOut(float distance, float bearing) {
        const Vec3 hoop = Hoop();
        const float in = hoop.x > 0.0f ? -1.0f : 1.0f;  // from the hoop towards the centre line
        const float b = glm::radians(bearing);
        const Vec3 feet(hoop.x + in * distance * std::cos(b), 0.0f, distance * std::sin(b));
        me->RPC_Teleport(feet, Vec3(hoop.x, 0.0f, hoop.z));
        g.StepSeconds(0.6);
    }
    // Turns the look until the crosshair, as the camera sees it, sits on `point`.
    bool LookThrough(Vec3 point) {
        for (int i = 0; i < 60; ++i) {
            g.Step();
            if (Off(point) < 0.02f) return true;
            const render::Ray r = Crosshair();
            const Vec2 want = LookOf(point - r.origin), have = LookOf(r.direction);
            Look() += Vec2(want.x - have.x, Wrap(want.y - have.y));
        }
        return false;
    }
    void Hold() {
        g.ball().Rpc_ChangePossesorToAll(me->Object());
        g.Step(2);
    }
    void Release() {
        me->LeftClickCooldown = -1.0f;
        me->ShootBallLeftClick();
    }
    // Whether the ball goes in within four seconds (the board's score moves).
    bool Scores() {
        for (int i = 0; i < 4 * 60; ++i) {
            g.Step();
            if (g.gm().ScoreBlue.Get() + g.gm().ScoreRed.Get() > 0) return true;
        }
        return false;
    }

    SoloGame g;
    bool blue;
    Player* me = nullptr;
};

struct Spot {
    bool blue;  // the side shooting: Blue attacks the hoop at -x, Red the one at +x
    float bearing;
    int distance;
};

std::string Name(const Spot& s) {
    return std::string(s.blue ? "Blue" : "Red") + " from " + std::to_string(s.distance) + " at " +
           std::to_string(static_cast<int>(s.bearing)) + " degrees";
}

std::vector<Spot> Spots(int from, int to) {
    std::vector<Spot> out;
    for (bool blue : {true, false})
        for (float bearing : {0.0f, 35.0f})
            for (int d = from; d <= to; ++d) out.push_back({blue, bearing, d});
    return out;
}

// Floats (5 to 11) and jump shots (12 on) alike: the crosshair on the hoop's centre, as the camera
// over the shoulder sees it, is a basket.
TEST(Aim, TheCrosshairOnTheHoopsCentreScoresFromEveryDistance) {
    for (const Spot& spot : Spots(5, 19)) {
        SCOPED_TRACE(Name(spot));
        Aimer a(spot.blue);
        ASSERT_TRUE(a.Begin());
        a.PlaceOut(static_cast<float>(spot.distance), spot.bearing);
        a.Hold();
        ASSERT_TRUE(a.LookThrough(a.Hoop()));
        a.Release();
        if (spot.distance >= 12) {
            EXPECT_LT(glm::distance(a.me->tempPos, a.Hoop()), 0.03f) << "thrown at the hoop";
        }
        EXPECT_TRUE(a.Scores());
    }
}

// The aiming wall fills the arena's cross-section: a look high over the hoop throws there.
TEST(Aim, AJumpShotLooking25DegreesAboveTheHoopThrowsAboveItAndMisses) {
    for (const Spot& spot : Spots(12, 19)) {
        SCOPED_TRACE(Name(spot));
        Aimer a(spot.blue);
        ASSERT_TRUE(a.Begin());
        a.PlaceOut(static_cast<float>(spot.distance), spot.bearing);
        a.Hold();
        ASSERT_TRUE(a.LookThrough(a.Hoop()));
        a.Look().x -= 25.0f;  // up is negative
        a.g.Step();
        a.Release();
        const Vec3 aim = a.me->tempPos;
        ASSERT_NE(aim, Vec3(0.0f)) << "the crosshair's ray found the aiming wall";
        EXPECT_NEAR(aim.x, a.Hoop().x, 0.01f) << "on the hoop's own plane";
        EXPECT_GT(aim.y, a.Hoop().y + 4.0f);
        EXPECT_FALSE(a.Scores());
    }
}

// Looking from the character's own line to the hoop puts the shoulder camera's crosshair beside
// it; the assist turns the look until the crosshair, as the camera sees it, is on the centre.
TEST(Aim, TheAssistBringsTheCrosshairOntoTheHoopAsTheCameraSeesIt) {
    for (const Spot& spot : {Spot{true, 0.0f, 6}, Spot{false, 35.0f, 12}, Spot{true, 35.0f, 18}}) {
        SCOPED_TRACE(Name(spot));
        Aimer a(spot.blue);
        ASSERT_TRUE(a.Begin());
        a.PlaceOut(static_cast<float>(spot.distance), spot.bearing);
        a.Hold();
        const Vec3 feet = a.me->transform().position();
        a.Look() = LookOf(a.Hoop() - (feet + Vec3(0.0f, 2.0f, 0.0f)));
        a.g.Step();
        const float before = a.Off(a.Hoop());
        EXPECT_GT(before, 0.8f) << "the camera sits off the character's line";
        a.me->leftClickHoldTimer = 0.5f;  // charged, and held there
        a.g.StepSeconds(5.0);
        EXPECT_LT(a.Off(a.Hoop()), 0.15f) << "from " << before << " degrees";
        a.Release();
        EXPECT_TRUE(a.Scores());
    }
}

}  // namespace
}  // namespace hw::test

