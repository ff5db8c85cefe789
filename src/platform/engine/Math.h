#pragma once
// Maths helpers with the game's conventions: y up, x right, z forward (left-handed), angles in
// degrees. Positive yaw (about +y) turns forward towards right; positive pitch (about +x) turns
// forward downwards; positive roll (about +z) turns right towards up.
//
// Sections:
//   [Types and constants]
//   [Finite checks]
//   [Rotations]        Euler angles, look rotation, blends between rotations
//   [Scalars]          clamps, lerps, angles in degrees, smooth damp
//   [Vectors]          lerps, angles, projections, smooth damp, directions
//   [Ballistics]       launch velocity at a fixed elevation angle
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <optional>

namespace hw {

// ---- [Types and constants] ---------------------------------------------------------------------
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kRight{1.0f, 0.0f, 0.0f};
inline const Vec3 kUp{0.0f, 1.0f, 0.0f};
inline const Vec3 kForward{0.0f, 0.0f, 1.0f};

// ---- [Finite checks] ---------------------------------------------------------------------------
inline bool IsFinite(float v) {
    return std::isfinite(v);
}
inline bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ---- [Rotations] -------------------------------------------------------------------------------
Quat Identity();
// Applies roll (z), then pitch (x), then yaw (y): q = qy * qx * qz.
Quat FromEuler(Vec3 degrees);
inline Quat FromEuler(float pitch, float yaw, float roll) {
    return FromEuler(Vec3(pitch, yaw, roll));
}
// The inverse of FromEuler, each angle in [0, 360). At gimbal lock (pitch of +-90) roll is 0.
Vec3 ToEuler(Quat q);
Quat AngleAxis(float degrees, Vec3 axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as it can be. A zero forward
// gives the identity; a forward parallel to `up` gives the shortest turn from (0,0,1) to it.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// Shortest rotation that turns `from` onto `to` (identity when either is zero).
Quat FromToRotation(Vec3 from, Vec3 to);
// Angle in degrees between two rotations, in [0, 180].
float QuatAngle(Quat a, Quat b);
// Spherical blend along the shorter arc; t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
// Normalised linear blend along the shorter arc; t clamped to [0, 1].
Quat Lerp(Quat a, Quat b, float t);
// Turns `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
Quat Inverse(Quat q);
Vec3 Forward(Quat q);
Vec3 Right(Quat q);
Vec3 Up(Quat q);

// ---- [Scalars] ---------------------------------------------------------------------------------
float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
// Where `v` lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
// Like MoveTowards, for angles in degrees: takes the short way round.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Shortest signed difference from `current` to `target` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);  // t clamped, the short way round
// t wrapped into [0, length); 0 when length is not positive.
float Repeat(float t, float length);
// t bounced between 0 and length.
float PingPong(float t, float length);
// Hermite blend from `from` to `to`; t clamped to [0, 1].
float SmoothStep(float from, float to, float t);
// Equal within a relative tolerance of 1e-6 (or a few float epsilons near zero).
bool Approximately(float a, float b);
// 1 for zero and positive values, -1 for negative ones.
float Sign(float v);
// Critically damped approach of `target` (Game Programming Gems 4); `velocity` is the caller's
// state, `maxSpeed` caps the speed, time in seconds. A non-positive deltaTime changes nothing.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

// ---- [Vectors] ---------------------------------------------------------------------------------
Vec3 Lerp(Vec3 a, Vec3 b, float t);  // t clamped to [0, 1]
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
// Unsigned angle in degrees, in [0, 180]; 0 when either vector is zero.
float Angle(Vec3 a, Vec3 b);
// Angle from a to b, positive when turning a onto b is a positive rotation about `axis`.
float SignedAngle(Vec3 a, Vec3 b, Vec3 axis);
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
Vec3 Project(Vec3 v, Vec3 onNormal);
Vec3 ClampMagnitude(Vec3 v, float maxLength);
float Distance(Vec3 a, Vec3 b);
float Magnitude(Vec3 v);
float SqrMagnitude(Vec3 v);
// Unit vector, or zero for vectors of length 1e-5 or less.
Vec3 Normalized(Vec3 v);
Vec3 Reflect(Vec3 direction, Vec3 normal);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime);
// World direction -> the local frame of `rotation`, and back.
Vec3 InverseTransformDirection(Quat rotation, Vec3 direction);
Vec3 TransformDirection(Quat rotation, Vec3 direction);

// ---- [Ballistics] ------------------------------------------------------------------------------
// Launch velocity from `start` that passes through `target` when thrown at `angleDegrees` of
// elevation under the vertical gravity `gravityY` (negative). Empty when no finite launch exists
// (target straight above or below, or above the launch line).
std::optional<Vec3> BallisticVelocity(Vec3 start, Vec3 target, float angleDegrees, float gravityY);

}  // namespace math
}  // namespace hw
