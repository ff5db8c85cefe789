#pragma once
// Collision shapes and surface materials of colliders, in the collider's local frame (y up).
#include "platform/engine/Math.h"

#include <cstdint>
#include <vector>

namespace hw {

enum class ShapeType : std::uint8_t { Sphere, Box, Capsule, Plane, Compound };

struct ChildShape;

struct Shape {
    ShapeType type = ShapeType::Sphere;
    float radius = 0.5f;               // sphere, capsule
    float height = 2.0f;               // capsule: full height including both caps, along local y
    Vec3 halfExtents{0.5f};            // box
    Vec3 normal{0.0f, 1.0f, 0.0f};     // plane: the points p with dot(normal, p) == offset
    float offset = 0.0f;               // plane
    std::vector<ChildShape> children;  // compound: spheres, boxes and capsules with local poses

    static Shape Sphere(float radius);
    static Shape Box(Vec3 halfExtents);
    static Shape Capsule(float radius, float height);
    // Planes are infinite and only serve static colliders (the floor).
    static Shape Plane(Vec3 normal, float offset = 0.0f);
    static Shape Compound(std::vector<ChildShape> children);
};

struct ChildShape {
    Shape shape;
    Vec3 position{0.0f};
    Quat rotation = math::Identity();
};

// Bullet combines the two surfaces of a contact by multiplying: a ball of restitution 0.8 on a
// floor of 1 bounces with 0.8, on a floor of 0.5 with 0.4; friction likewise.
struct Material {
    float friction = 0.6f;
    float restitution = 0.0f;
};

inline Shape Shape::Sphere(float r) {
    Shape s;
    s.type = ShapeType::Sphere;
    s.radius = r;
    return s;
}

inline Shape Shape::Box(Vec3 half) {
    Shape s;
    s.type = ShapeType::Box;
    s.halfExtents = half;
    return s;
}

inline Shape Shape::Capsule(float r, float h) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = r;
    s.height = h;
    return s;
}

inline Shape Shape::Plane(Vec3 n, float d) {
    Shape s;
    s.type = ShapeType::Plane;
    s.normal = n;
    s.offset = d;
    return s;
}

inline Shape Shape::Compound(std::vector<ChildShape> kids) {
    Shape s;
    s.type = ShapeType::Compound;
    s.children = std::move(kids);
    return s;
}

}  // namespace hw
