/*
 * Supplies the rotation, interpolation, smoothing and launch calculations on glm types. Angles
 * cross the interface in degrees and become radians only around the trigonometric calls. The
 * functions keep no state of their own; both SmoothDamp forms carry theirs in the caller's
 * velocity, which must be handed back on the next step. Many clamped forms limit t and call the
 * unclamped one, and the angle helpers build on Repeat, so a change there spreads widely.
 */
#include "platform/engine/Math.h"

// Sections: [Rotations] [Scalars] [Vectors] [Ballistics]

#include <algorithm>
#include <cmath>
#include <limits>

namespace hw::math {

// ---- [Rotations] -------------------------------------------------------------------------------
Quat Identity() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// The axis may have any length; one too short to give a direction yields no rotation instead of a
// division by zero.
Quat AngleAxis(float degrees, Vec3 axis) {
    const float len = glm::length(axis);
    if (len <= 1e-8f) return Identity();
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat FromEuler(Vec3 degrees) {
    const Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, kRight);
    const Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, kUp);
    const Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, kForward);
    // The rightmost factor acts first: roll about Z, then pitch about X, then yaw about Y. ToEuler
    // takes the matrix apart in this same order, so the two must change together.
    return qy * qx * qz;
}

namespace {
// Maps an angle in degrees into [0, 360), never returning 360 through rounding.
float Wrap360(float degrees) {
    float v = Repeat(degrees, 360.0f);
    // For -0.000001 degrees Repeat adds 360, and the float sum rounds to exactly 360; it becomes 0
    // here.
    if (v >= 360.0f) v = 0.0f;
    return v;
}
}  // namespace

Vec3 ToEuler(Quat q) {
    // R = Ry * Rx * Rz; mat[c][r] is column c, row r.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float m02 = m[2][0], m12 = m[2][1], m22 = m[2][2];
    const float m10 = m[0][1], m11 = m[1][1], m00 = m[0][0], m20 = m[0][2];
    // This root is never negative, so pitch comes out between -90 and 90 before wrapping; -30 is
    // returned as 330.
    const float cosPitch = std::sqrt(m02 * m02 + m22 * m22);
    float pitch = std::atan2(-m12, cosPitch);
    float yaw = 0.0f;
    float roll = 0.0f;
    // Yaw and roll are both scaled by the cosine of the pitch, so near zero their atan2 arguments
    // are mostly rounding noise. At pitch 90, yaw 50 and roll 20 come back as yaw 30 and roll 0,
    // the same rotation.
    if (cosPitch > 1e-4f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; keep it all in yaw.
        yaw = std::atan2(-m20, m00);
    }
    return Vec3(Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg));
}

// Gives the shortest turn between two directions; their lengths do not matter, and a near-zero one
// yields identity.
Quat FromToRotation(Vec3 from, Vec3 to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf <= 1e-8f || lt <= 1e-8f) return Identity();
    const Vec3 f = from / lf, t = to / lt;
    const float d = glm::dot(f, t);
    if (d >= 1.0f - 1e-7f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: any axis at right angles will do; prefer one in the horizontal plane.
        Vec3 axis = glm::cross(f, kUp);
        // A vector along kUp has no cross product with it, so another reference is needed.
        if (glm::length(axis) < 1e-4f) axis = glm::cross(f, kRight);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    const Vec3 c = glm::cross(f, t);
    // The cross product has length sin and w is 1 + cos, whose ratio is the tangent of the half
    // angle, so normalizing gives the quaternion without trigonometry. At 90 degrees both are 1,
    // which becomes 0.7071 each. Opposite vectors make both vanish, hence the case above.
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

// Builds an orthonormal basis whose columns are the turned x, y and z axes. `up` is only a hint:
// it need not be at right angles to `forward`, because the real up is recomputed from the other
// two.
Quat LookRotation(Vec3 forward, Vec3 up) {
    const float lf = glm::length(forward);
    if (lf <= 1e-6f) return Identity();
    const Vec3 f = forward / lf;
    Vec3 r = glm::cross(up, f);
    const float lr = glm::length(r);
    // `up` is zero or parallel to the view direction and fixes no roll, so the shortest turn is
    // used.
    if (lr <= 1e-6f) return FromToRotation(kForward, f);
    r /= lr;
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float QuatAngle(Quat a, Quat b) {
    // Angle of the relative rotation; atan2 keeps small angles accurate where acos would not.
    const Quat d = glm::conjugate(glm::normalize(a)) * glm::normalize(b);
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // q and -q are the same rotation; taking |w| picks the shorter one, so the result lies in
    // 0..180.
    return 2.0f * std::atan2(s, std::fabs(d.w)) * kRad2Deg;
}

// Values of t outside 0..1 extrapolate along the same arc.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
    float cosTheta = glm::dot(a, b);
    // Negating b keeps its rotation but makes the path take the short way round.
    if (cosTheta < 0.0f) {
        b = -b;
        cosTheta = -cosTheta;
    }
    // For nearly equal rotations sinTheta approaches zero, so a normalized straight blend replaces
    // the division.
    if (cosTheta > 0.9995f) return glm::normalize(a * (1.0f - t) + b * t);
    const float theta = std::acos(std::min(cosTheta, 1.0f));
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return glm::normalize(a * wa + b * wb);
}

Quat Slerp(Quat a, Quat b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

// Cheaper than Slerp and on the same arc, but the turning speed is not constant over t.
Quat Lerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(a * (1.0f - t) + b * t);
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float angle = QuatAngle(from, to);
    if (angle == 0.0f) return to;
    // A 90 degree gap with maxDegrees 30 gives t = 1/3. Only the upper end is capped, so a
    // negative maxDegrees turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Inverse(Quat q) {
    return glm::inverse(q);
}
Vec3 Forward(Quat q) {
    return q * kForward;
}
Vec3 Right(Quat q) {
    return q * kRight;
}
Vec3 Up(Quat q) {
    return q * kUp;
}

// ---- [Scalars] ---------------------------------------------------------------------------------
float Clamp(float v, float lo, float hi) {
    // NaN fails both comparisons and is returned unchanged.
    return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

// The range may run downwards: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75. An empty range
// gives 0.
float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// floor rather than truncation makes negative input wrap upwards: Repeat(-30, 360) is -30 + 360 =
// 330. Rounding can still produce `length` itself, which Wrap360 handles for angles. The negated
// test also catches a NaN length.
float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Over a doubled period the distance from the middle folds the second half back: with length
    // 2, t = 2.5 gives 2 - 0.5 = 1.5.
    return length - std::fabs(t - length);
}

// The signed short way round, above -180 and up to 180: from 350 to 10 is 20, and from 10 to 350
// is 340 - 360 = -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // Aiming at current + delta takes the short way, and the result is not wrapped: 358 towards 20
    // by 5 gives 363.
    return MoveTowards(current, current + delta, maxDelta);
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The slope is zero at both ends; t = 0.25 becomes 0.1875 - 0.03125 = 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

bool Approximately(float a, float b) {
    // The tolerance grows with the operands, about 0.001 at 1000. The tiny floor keeps it above
    // zero, so that 0 equals 0 under the strict comparison.
    const float tolerance =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

// Zero counts as positive, so callers that multiply by the sign never lose their value.
float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}

namespace {
// exp(-x) by the polynomial the smooth-damp formula is known for.
float DampFactor(float omega, float deltaTime) {
    const float x = omega * deltaTime;
    // At x = 1 this is 1 / 2.715 = 0.3683, against 0.3679 for the true exponential.
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}
}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // A zero, negative or NaN step changes neither the value nor the velocity.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float exp = DampFactor(omega, deltaTime);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by aiming at a nearer target: with maxSpeed 10 and smoothTime 0.5, going from 0
    // to 100 aims at 5 in this step.
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the real target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        // `output` already equals the target, so the velocity becomes zero and the next step
        // starts at rest.
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

// ---- [Vectors] ---------------------------------------------------------------------------------
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
    const Vec3 diff = target - current;
    const float sq = glm::dot(diff, diff);
    // The sign is tested before squaring would hide it: a negative delta moves away from the
    // target. Equal points return early, which avoids dividing by zero below.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

float Angle(Vec3 a, Vec3 b) {
    const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    return std::acos(Clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

// Positive when a to b turns right-handedly about `axis`: x to y is 90 about +z and -90 about -z.
// Opposite vectors give +180, as Sign(0) is 1.
float SignedAngle(Vec3 a, Vec3 b, Vec3 axis) {
    return Angle(a, b) * Sign(glm::dot(axis, glm::cross(a, b)));
}

// Dividing by the squared length allows a normal of any length. For a near-zero normal this
// returns v and Project returns zero, so the two parts still add up to v.
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) {
    const float sq = glm::dot(planeNormal, planeNormal);
    if (sq < 1e-15f) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / sq);
}

Vec3 Project(Vec3 v, Vec3 onNormal) {
    const float sq = glm::dot(onNormal, onNormal);
    if (sq < 1e-15f) return Vec3(0.0f);
    return onNormal * (glm::dot(v, onNormal) / sq);
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    const float sq = glm::dot(v, v);
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
}

float Distance(Vec3 a, Vec3 b) {
    return glm::length(a - b);
}
float Magnitude(Vec3 v) {
    return glm::length(v);
}
float SqrMagnitude(Vec3 v) {
    return glm::dot(v, v);
}

Vec3 Normalized(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0.0f);
}

// `normal` must have unit length here, as nothing divides by it: (1, -1, 0) off (0, 1, 0) becomes
// (1, 1, 0).
Vec3 Reflect(Vec3 direction, Vec3 normal) {
    return direction - 2.0f * glm::dot(direction, normal) * normal;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float exp = DampFactor(omega, deltaTime);
    const Vec3 originalTarget = target;
    // Clamping the length of the whole offset limits speed along the path, not separately per
    // axis.
    const Vec3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    target = current - change;
    const Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    Vec3 output = target + (change + temp) * exp;
    // Never overshoot the real target.
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

Vec3 InverseTransformDirection(Quat rotation, Vec3 direction) {
    return glm::inverse(rotation) * direction;
}
Vec3 TransformDirection(Quat rotation, Vec3 direction) {
    return rotation * direction;
}

// ---- [Ballistics] ------------------------------------------------------------------------------
std::optional<Vec3> BallisticVelocity(Vec3 start, Vec3 target, float angleDegrees, float gravityY) {
    const float dx = target.x - start.x;
    const float dz = target.z - start.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float t = std::tan(angleDegrees * kDeg2Rad);
    // With horizontal speed h the flight lasts d / h, so the height gained is t * d + gravityY / 2
    // * (d / h)^2; solving for h gives gravityY / (2k) under the root. For d = 10, level ground,
    // 45 degrees and gravityY -10, k is -0.1 and h is the root of 50, about 7.07.
    const float k = ((target.y - start.y) / d - t) / d;
    const float h = std::sqrt(gravityY / (2.0f * k));
    const Vec3 v(dx / d * h, t * h, dz / d * h);
    // A target on or above the launch line makes the root invalid under downward gravity, and one
    // straight above or below divides by d = 0; both show up as non-finite values.
    if (!IsFinite(v)) return std::nullopt;
    return v;
}

}  // namespace hw::math
