/*
 * Keeps a queue of timed positions and turns it into a ribbon mesh. AddPoint fills the queue,
 * Update drops old points and rebuilds the ribbon, and Emit draws what the last Update built. The
 * queue stays in time order, which is why expiry needs to look only at its front.
 */
#include "scene/models/BallTrail.h"

#include <algorithm>
#include <cmath>


namespace hw::render {

// The floor of 0.01 keeps Update's division by the lifetime away from zero.
BallTrail::BallTrail(float lifetime, float width, const glm::vec4& color)
    : lifetime_(std::max(lifetime, 0.01f)), width_(width), color_(color), mesh_(std::make_shared<Mesh>()) {
    material_ = Material::Transparent(glm::vec4(1.0f));
    material_->blend = BlendMode::Additive;
}

void BallTrail::AddPoint(const glm::vec3& position, float time) {
    // The distance is taken from the last recorded point, so a slow ball still adds one after each
    // centimetre.
    if (!points_.empty() && glm::distance(points_.back().position, position) < 0.01f) return;
    if (!points_.empty() && time < points_.back().time) points_.clear();  // time went back: a new flight
    points_.push_back({position, time});
}

void BallTrail::Clear() {
    points_.clear();
    mesh_->Clear();
}

void BallTrail::Update(float time, const glm::vec3& cameraPosition) {
    while (!points_.empty() && time - points_.front().time > lifetime_) points_.pop_front();
    mesh_->Clear();
    // A ribbon needs two points, and the texture coordinate below divides by n - 1.
    if (points_.size() < 2) return;
    Mesh& m = *mesh_;
    const std::size_t n = points_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 p = points_[i].position;
        // Inner points use both neighbours, the ends only one: of five points, the first takes 1
        // minus 0 and the third takes 3 minus 1.
        const glm::vec3 tangent =
            points_[std::min(i + 1, n - 1)].position - points_[i > 0 ? i - 1 : 0].position;
        // Square to both path and view; when the ball flies straight at the camera this shrinks to
        // nothing and up is used instead.
        glm::vec3 side = glm::cross(tangent, cameraPosition - p);
        const float len = glm::length(side);
        side = len > 1e-6f ? side / len : glm::vec3(0, 1, 0);
        // Halfway through its lifetime a point has life 0.5, leaving about 62% of the width and a
        // quarter of the alpha.
        const float life = std::clamp(1.0f - (time - points_[i].time) / lifetime_, 0.0f, 1.0f);
        const float half = 0.5f * width_ * std::pow(life, 0.7f);
        const glm::vec4 c(glm::vec3(color_), color_.w * life * life);
        const glm::vec3 facing = glm::normalize(cameraPosition - p);
        for (float s : {-1.0f, 1.0f}) {
            m.positions.push_back(p + side * (half * s));
            m.normals.push_back(facing);
            m.colors.push_back(c);
            m.uvs.push_back({float(i) / float(n - 1), s < 0 ? 0.0f : 1.0f});
        }
        if (i + 1 < n) {
            const std::uint32_t v = std::uint32_t(i * 2);
            m.indices.insert(m.indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
        }
    }
    m.Touch();
}

void BallTrail::Emit(RenderList& list) const {
    if (mesh_->indices.empty()) return;
    list.Add(mesh_, material_, glm::mat4(1.0f), false);
}

}  // namespace hw::render
