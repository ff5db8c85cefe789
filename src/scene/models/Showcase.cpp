// The showcase scene and the demo screenshot.
//
// [SECTION] Poses        simple hand-set poses for the still-life
// [SECTION] Scene        players, ball, crowd
#include "scene/models/Showcase.h"
#include "scene/CourtLayout.h"

#include <algorithm>
#include <cmath>

#include "scene/models/JerseyNumberStrip.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/TextTexture.h"

namespace hw::render {

namespace {

// [SECTION] Poses ------------------------------------------------------------------------------

glm::quat Euler(float xDeg, float yDeg, float zDeg) {
    // Angles are in degrees. Multiplied in this order, a vector is turned about z first, then x,
    // then y, so changing the order changes every pose that mixes axes.
    return glm::angleAxis(glm::radians(yDeg), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(xDeg), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(zDeg), glm::vec3(0, 0, 1));
}

// Angles left out are zero. PoseCallForBall sets joints that PoseStance has already set and needs
// the later call to win.
void Set(CharacterModel& c, const char* joint, float x, float y = 0.0f, float z = 0.0f) {
    c.SetJointRotation(joint, Euler(x, y, z));
}

// Knees bent, weight forward, hands ready.
void PoseStance(CharacterModel& c, float t, float phase) {
    c.ResetPose();
    // Swings by 2 degrees either way, so the spine leans between 10 and 14 degrees, one breath
    // every pi seconds. The phase keeps players who share this pose from breathing in step.
    const float breathe = std::sin(t * 2.0f + phase) * 2.0f;
    c.SetRootOffset({0, -0.07f, 0});
    Set(c, "Spine", 12.0f + breathe);
    Set(c, "Neck", -10.0f);
    // Hip, knee and foot angles cancel out: -28 + 42 - 14 = 0. Down a leg chain that leaves the
    // foot level, so a change to one of them needs a matching change in the others.
    for (const char* hip : {"LeftHip", "RightHip"}) Set(c, hip, -28.0f);
    for (const char* knee : {"LeftKnee", "RightKnee"}) Set(c, knee, 42.0f);
    for (const char* foot : {"LeftFoot", "RightFoot"}) Set(c, foot, -14.0f);
    // The z angles mirror each other, -18 on the left and 18 on the right, as in the other poses
    // that tilt the arms sideways.
    Set(c, "LeftShoulder", -35.0f, 0, -18.0f);
    Set(c, "RightShoulder", -35.0f, 0, 18.0f);
    Set(c, "LeftElbow", -40.0f);
    Set(c, "RightElbow", -40.0f);
}

// In the air, both arms up, releasing the ball.
void PoseShoot(CharacterModel& c) {
    c.ResetPose();
    c.SetRootOffset({0, 0.45f, 0});
    Set(c, "Spine", -6.0f);
    Set(c, "Neck", -12.0f);
    Set(c, "RightShoulder", -165.0f, 0, 6.0f);
    Set(c, "RightElbow", -20.0f);
    Set(c, "RightHand", -40.0f);
    Set(c, "LeftShoulder", -150.0f, 0, -12.0f);
    Set(c, "LeftElbow", -35.0f);
    Set(c, "LeftHip", -10.0f);
    Set(c, "RightHip", -4.0f);
    Set(c, "LeftKnee", 25.0f);
    Set(c, "RightKnee", 12.0f);
    Set(c, "LeftFoot", 35.0f);
    Set(c, "RightFoot", 30.0f);
}

// Arms straight up to contest the shot, on the toes.
void PoseContest(CharacterModel& c) {
    c.ResetPose();
    c.SetRootOffset({0, 0.2f, 0});
    Set(c, "Spine", 4.0f);
    Set(c, "LeftShoulder", -172.0f, 0, -10.0f);
    Set(c, "RightShoulder", -172.0f, 0, 10.0f);
    Set(c, "LeftHip", -12.0f);
    Set(c, "RightHip", 6.0f);
    Set(c, "LeftKnee", 22.0f);
    Set(c, "RightKnee", 10.0f);
    Set(c, "LeftFoot", 30.0f);
    Set(c, "RightFoot", 25.0f);
}

// Mid-stride; `phase` in radians.
void PoseRun(CharacterModel& c, float phase) {
    c.ResetPose();
    // One sine drives all the limbs. At a phase of pi/2, s is 1: the left hip is at -40 and the
    // right at 40, while the shoulders take the opposite signs, 45 left and -45 right, so each arm
    // swings against the leg on its side.
    const float s = std::sin(phase);
    // The absolute value makes the body rise twice per cycle, highest (0.04) when the legs pass
    // each other at s = 0 and lowest at full stride.
    c.SetRootOffset({0, 0.04f * std::abs(std::cos(phase)), 0});
    Set(c, "Spine", 14.0f);
    Set(c, "Neck", -12.0f);
    Set(c, "LeftHip", -40.0f * s);
    Set(c, "RightHip", 40.0f * s);
    // Only the leg whose hip angle is negative bends further, from 25 up to 70 degrees; max holds
    // the other knee at 25.
    Set(c, "LeftKnee", 25.0f + 45.0f * std::max(s, 0.0f));
    Set(c, "RightKnee", 25.0f + 45.0f * std::max(-s, 0.0f));
    Set(c, "LeftShoulder", 45.0f * s, 0, -8.0f);
    Set(c, "RightShoulder", -45.0f * s, 0, 8.0f);
    Set(c, "LeftElbow", -75.0f);
    Set(c, "RightElbow", -75.0f);
}

// Waving for the ball.
void PoseCallForBall(CharacterModel& c, float t) {
    PoseStance(c, t, 1.0f);
    // Has to follow PoseStance, which puts this shoulder at -35. The wave runs between -162 and
    // -138 degrees.
    Set(c, "LeftShoulder", -150.0f + std::sin(t * 8.0f) * 12.0f, 0, -25.0f);
    Set(c, "LeftElbow", -30.0f);
}

// Yaw in degrees, where 0 faces +z and 90 faces +x; height is ignored. From (-21.5, 2.8) to
// (-17.2, -2.2) in x and z, the differences are 4.3 and -5, which gives about 139 degrees.
float YawTowards(const glm::vec3& from, const glm::vec3& to) {
    return glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
}

constexpr glm::vec3 kRedRim{-court::kHoopX, court::kRimHeight, 0.0f};
// Just in front of the first player's spot at (-17.2, 0, -2.2), on the side towards the rim. Move
// the two together, or the ball leaves from empty air.
constexpr glm::vec3 kRelease{-17.5f, 3.0f, -2.1f};
constexpr float kFlight = 1.1f;  // seconds from release to the rim

}  // namespace

// [SECTION] Scene ------------------------------------------------------------------------------

Showcase::Showcase() : ball_(BuildBall()) {
    arena_.crowd().Cheer(11);
    arena_.crowd().SetCheerAmount(1.0f);
    arena_.SetScore(12, 13);
    // Built once and handed to all 14 characters, the six players and the eight in the row.
    auto strip = JerseyNumberStrip::Build();
    const std::vector<glm::vec4> skins = CharacterModel::SkinColors();
    struct Setup {
        const char* name;
        bool blue;
        glm::vec3 at;
        int number, hair, glasses, skin;
        glm::vec4 top, bottom;
        float gradient;
    };
    // Nova shoots over Blaze from the right wing; Tank calls for the ball, the rest move.
    const Setup setups[] = {
        {"Nova",
         true,
         {-17.2f, 0, -2.2f},
         7,
         3,
         1,
         2,
         {0.95f, 0.85f, 0.2f, 1},
         {0.9f, 0.35f, 0.1f, 1},
         0.05f},
        {"Tank",
         true,
         {-21.0f, 0, 5.8f},
         12,
         5,
         -1,
         4,
         {0.1f, 0.08f, 0.07f, 1},
         {0.1f, 0.08f, 0.07f, 1},
         0.0f},
        {"Zip", true, {-24.5f, 0, -5.5f}, 3, 2, 2, 1, {0.2f, 0.9f, 0.9f, 1}, {0.15f, 0.3f, 0.9f, 1}, 0.1f},
        {"Blaze",
         false,
         {-18.6f, 0, -3.6f},
         20,
         1,
         -1,
         5,
         {0.12f, 0.08f, 0.06f, 1},
         {0.5f, 0.25f, 0.1f, 1},
         0.05f},
        {"Ember", false, {-24.8f, 0, 0.9f}, 9, 4, 0, 0, {0.95f, 0.5f, 0.6f, 1}, {0.7f, 0.2f, 0.4f, 1}, 0.08f},
        {"Flare",
         false,
         {-21.5f, 0, 2.8f},
         1,
         6,
         3,
         3,
         {0.3f, 0.2f, 0.1f, 1},
         {0.85f, 0.7f, 0.4f, 1},
         -0.05f},
    };
    for (const Setup& s : setups) {
        CharacterLooks looks;
        // The index is not checked: the table above uses skins 0 to 5, so SkinColors must return
        // at least six.
        looks.skinColor = skins[std::size_t(s.skin)];
        looks.jerseyColor = s.blue ? TeamColor(Team::Blue) : TeamColor(Team::Red);
        looks.jerseyNumber = s.number;
        looks.hairStyle = s.hair;
        looks.hairTop = s.top;
        looks.hairBottom = s.bottom;
        looks.hairGradient = s.gradient;
        looks.glasses = s.glasses;
        Player p{std::make_unique<CharacterModel>(looks, strip),
                 s.at,
                 0.0f,
                 s.name,
                 TextTexture::Make(s.name, TextTexture::NameTagStyle(looks.jerseyColor)),
                 s.blue};
        // The order of the table matters: PosePlayers and Fill pick players by index, with 0 as
        // the shooter and 1 as the caller.
        players_.push_back(std::move(p));
    }
    // The end-screen row (x from -7.5 on z = -15): one of every hair style, glasses and skin.
    const glm::vec4 hairs[] = {{0.22f, 0.22f, 0.22f, 1}, {0.95f, 0.8f, 0.3f, 1},  {0.9f, 0.2f, 0.5f, 1},
                               {0.3f, 0.9f, 0.4f, 1},    {0.55f, 0.3f, 0.15f, 1}, {0.2f, 0.5f, 1.0f, 1},
                               {0.9f, 0.9f, 0.95f, 1},   {0.1f, 0.08f, 0.07f, 1}};
    for (int i = 0; i < 8; ++i) {
        CharacterLooks looks;
        looks.skinColor = skins[std::size_t(i % int(skins.size()))];
        looks.jerseyColor = i % 2 ? TeamColor(Team::Red) : TeamColor(Team::Blue);
        looks.jerseyNumber = i * 3 % 21;
        looks.hairStyle = i < CharacterModel::kHairStyles ? i : -1;
        looks.hairTop = hairs[i];
        // Takes the colour three places on and wraps round, so i = 6 gets entry 1 and top and
        // bottom always differ.
        looks.hairBottom = hairs[(i + 3) % 8];
        looks.hairGradient = 0.05f;
        // Cycles through -1, 0, 1, 2, 3 and then starts again at -1.
        looks.glasses = i % 5 - 1;
        // Spots run from x = -5.25 to 5.25, centred on 0. The yaw of 0 faces +z, towards the
        // lineup camera.
        const glm::vec3 at(-5.25f + 1.5f * float(i), 0.0f, -15.0f);
        // The null tag is fine here because Fill leaves the lineup branch before it reads any tag.
        lineup_.push_back(
            {std::make_unique<CharacterModel>(looks, strip), at, 0.0f, "", nullptr, i % 2 == 0});
    }
    bubble_ = TextTexture::Make("PASS", TextTexture::BubbleStyle());
    // Must come last: it poses players by index, so both lists have to be filled. After it, Fill
    // can be called straight away.
    Update(0.0f);
}

// The position depends on time alone, so Update can ask for past moments to build the trail. At
// time 0 the ball is already 0.42 of the way along, and it first jumps back to the release point
// after 0.58 * 1.1 = 0.638 seconds.
glm::vec3 Showcase::BallAt(float time) const {
    // A high arc from the shooter's hands that drops through the rim; it loops.
    const float f = std::fmod(0.42f + time / kFlight, 1.0f);
    glm::vec3 p = glm::mix(kRelease, kRedRim + glm::vec3(0, 0.02f, 0), f);
    // This lift is zero at both ends, so the path still meets the release point and the rim, and
    // it peaks at 1.6 halfway.
    p.y += 4.0f * 1.6f * f * (1.0f - f);
    return p;
}

void Showcase::PosePlayers(float t) {
    const glm::vec3 shooter = players_[0].position;
    PoseShoot(*players_[0].model);
    PoseCallForBall(*players_[1].model, t);
    PoseRun(*players_[2].model, t * 9.0f);
    PoseContest(*players_[3].model);
    PoseStance(*players_[4].model, t, 0.5f);
    // The offset of 1.7 radians keeps the two runners out of step.
    PoseRun(*players_[5].model, t * 9.0f + 1.7f);
    players_[0].yawDeg = YawTowards(shooter, kRedRim);
    players_[1].yawDeg = YawTowards(players_[1].position, shooter);
    // Aims beside the rim, 1 towards midcourt and 3 towards -z, so this player cuts past the hoop
    // instead of running straight at it.
    players_[2].yawDeg = YawTowards(players_[2].position, kRedRim + glm::vec3(1, 0, -3));
    players_[3].yawDeg = YawTowards(players_[3].position, shooter);
    players_[4].yawDeg = YawTowards(players_[4].position, shooter);
    players_[5].yawDeg = YawTowards(players_[5].position, shooter);
}

void Showcase::PoseLineup(float t) {
    for (std::size_t i = 0; i < lineup_.size(); ++i) {
        CharacterModel& c = *lineup_[i].model;
        if (i % 3 == 0) {
            PoseContest(c);  // arms up, celebrating
            // PoseContest lifts the body by 0.2; this puts it back on the floor, so it has to come
            // after.
            c.SetRootOffset({0, 0.0f, 0});
        } else {
            PoseStance(c, t, float(i));
        }
    }
}

void Showcase::Update(float time) {
    // The trail is fed at 60 Hz from a third of a second back, so a single frame shows it too.
    float from = time_ < 0.0f || time < time_ ? time - 0.3f : time_;
    // The small tolerance keeps rounding in the repeated additions from dropping the last point.
    // Going from 1.0 to 1.05 adds points at about 1.017, 1.033 and 1.05.
    for (float t = from + 1.0f / 60.0f; t <= time + 1e-4f; t += 1.0f / 60.0f) trail_.AddPoint(BallAt(t), t);
    time_ = time;
    ballPos_ = BallAt(time);
    // Two full turns a second, in degrees; Fill converts it to radians.
    ballSpin_ = time * 720.0f;
    // Only the camera's position is used, and that does not depend on the aspect passed here.
    trail_.Update(time, ViewCamera(ShowcaseView::Action, 16.0f / 9.0f).position);
    arena_.crowd().Update(1.0f / 60.0f);
    PosePlayers(time);
    PoseLineup(time);
}

Camera Showcase::ViewCamera(ShowcaseView view, float aspect) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.0f;
    if (view == ShowcaseView::Lineup) {
        c.fieldOfView = 60.0f;
        c.position = {0.0f, 2.5f, -8.0f};  // the game's end-screen camera
        c.LookAt({0.0f, 1.2f, -15.0f});
    } else if (view == ShowcaseView::Broadcast) {
        c.fieldOfView = 58.0f;
        c.position = {0.0f, 17.0f, -27.5f};
        c.LookAt({0.0f, 0.0f, 1.5f});
    } else {
        // Behind and above the shooter's right shoulder, as the game's own camera sits.
        c.fieldOfView = 55.0f;
        c.position = {-12.4f, 3.1f, -4.3f};
        c.LookAt({-24.0f, 2.3f, 0.6f});
    }
    return c;
}

// Draws the state left by the last Update and changes none of it, so several views can be filled
// for the same moment. Whatever the list held before is dropped.
void Showcase::Fill(RenderList& list, ShowcaseView view, float aspect) const {
    list.Clear();
    list.camera = ViewCamera(view, aspect);
    list.lighting = ArenaLighting();
    list.time = time_;
    arena_.Emit(list);
    // The spin is applied before the move, so the ball turns about its own centre and does not
    // circle the arena's origin.
    const glm::mat4 ballWorld =
        glm::rotate(glm::translate(glm::mat4(1.0f), ballPos_), glm::radians(ballSpin_), glm::vec3(0, 0, 1));
    ball_.Emit(list, ballWorld);
    trail_.Emit(list);
    const glm::vec3 eye = list.camera.position;
    if (view == ShowcaseView::Lineup) {
        for (const Player& p : lineup_) p.model->Emit(list, Place(p.position, {0, p.yawDeg, 0}));
        return;
    }
    for (const Player& p : players_) {
        p.model->Emit(list, Place(p.position, {0, p.yawDeg, 0}));
        // Compares addresses, so the loop must go by reference; a copy would never match the first
        // player.
        if (&p == &players_.front()) continue;  // the camera's own player shows no tag
        // Name tags keep a readable size: they grow with distance beyond 20 m.
        const glm::vec3 tagAt = p.position + glm::vec3(0, 2.3f, 0);
        // Up to 20 m the scale stays 1, at 40 m it is 2, and from 100 m on it stays at 5. Tag
        // heights therefore run from 0.3 to 1.5.
        const float s = std::clamp(glm::distance(eye, tagAt) * 0.05f, 1.0f, 5.0f);
        const glm::vec2 px(float(p.tag->GetImage().Width()), float(p.tag->GetImage().Height()));
        // The width follows the image's proportions: a 256 by 64 tag at scale 1 is 1.2 wide and
        // 0.3 high.
        list.billboards.push_back(
            {tagAt, glm::vec2(px.x / px.y, 1.0f) * (0.3f * s), {0.5f, 0.0f}, p.tag, glm::vec4(1.0f), true});
    }
    const Player& caller = players_[1];
    const glm::vec2 bpx(float(bubble_->GetImage().Width()), float(bubble_->GetImage().Height()));
    // Sits 0.5 above the height of the caller's name tag and, unlike the tags, keeps a fixed
    // height of 0.75 at any distance.
    list.billboards.push_back({caller.position + glm::vec3(0, 2.8f, 0),
                               glm::vec2(bpx.x / bpx.y, 1.0f) * 0.75f,
                               {0.5f, 0.0f},
                               bubble_,
                               glm::vec4(1.0f),
                               true});
}

}  // namespace hw::render
