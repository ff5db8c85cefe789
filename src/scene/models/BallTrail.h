#pragma once
// The streak behind a moving ball: a camera-facing ribbon through its recent positions that
// narrows and fades with age.
#include <algorithm>
#include <deque>
#include <memory>

#include "platform/render/Geometry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderList.h"

namespace hw::render {

class BallTrail {
public:
    // `lifetime` seconds of history, `width` metres at the ball.
    explicit BallTrail(float lifetime = 0.3f, float width = 0.3f,
                       const glm::vec4& color = glm::vec4(1.0f, 0.78f, 0.42f, 0.85f));

    // Records the ball at `time` (seconds). A ball that has barely moved adds nothing, so a
    // ball at rest leaves no trail.
    void AddPoint(const glm::vec3& position, float time);
    void Clear();
    // Seconds of history kept from the next Update on.
    void SetLifetime(float seconds) { lifetime_ = std::max(seconds, 0.01f); }
    float Lifetime() const { return lifetime_; }
    // Drops points older than the lifetime and rebuilds the ribbon to face `cameraPosition`.
    void Update(float time, const glm::vec3& cameraPosition);
    std::size_t PointCount() const { return points_.size(); }
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
    const std::shared_ptr<Material>& GetMaterial() const { return material_; }
    void Emit(RenderList& list) const;

private:
    struct Point {
        glm::vec3 position;
        float time;
    };
    std::deque<Point> points_;
    float lifetime_, width_;
    glm::vec4 color_;
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
};

}  // namespace hw::render
