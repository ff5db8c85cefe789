/*
 * Maps quality levels to renderer settings and picks the scene scale from measured frame times.
 * The scaling functions keep no state: the caller passes the history, and both judge a window of
 * frames at one scale by its median. NextRenderScale shrinks or grows the scale, and
 * SlowAtSmallestScale tells when shrinking is exhausted.
 */
#include "platform/render/RenderQuality.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hw::render {

std::string_view QualityName(QualityLevel level) {
    switch (level) {
        case QualityLevel::Auto:
            return "Auto";
        case QualityLevel::Low:
            return "Low";
        case QualityLevel::Medium:
            return "Medium";
        case QualityLevel::High:
            return "High";
    }
    return "Auto";
}

// Cases override the struct's defaults, so editing a default changes High and whichever other
// levels leave that field unset.
QualitySettings SettingsFor(QualityLevel level) {
    QualitySettings s;
    switch (level) {
        case QualityLevel::High:
            break;  // everything at full size, as drawn before the levels existed
        case QualityLevel::Medium:
            s.scale = 0.75f;
            s.vertexPointLights = true;
            s.shadowMapSize = 1024;
            s.softShadows = false;
            s.leanMeshes = true;
            s.mergeSmallItems = true;
            break;
        case QualityLevel::Low:
            s.scale = 0.5f;
            s.vertexPointLights = true;
            s.sunShadows = false;  // the blob shadows stay
            s.smoothEdges = false;
            s.leanMeshes = true;
            s.mergeSmallItems = true;
            s.softwareVertexLighting = true;
            break;
        case QualityLevel::Auto:
            s.scale = 1.0f;
            s.adaptive = true;
            s.vertexPointLights = true;
            s.shadowMapSize = 1024;
            s.softShadows = false;
            s.leanMeshes = true;
            s.mergeSmallItems = true;
            s.softwareSunShadows = false;
            s.softwareVertexLighting = true;
            break;
    }
    return s;
}

namespace {

// With a step of 0.05, 0.77 is 15.4 steps, which rounds to 15 and gives 0.75.
float Snap(float scale, const ScaleRule& rule) {
    const float steps = std::round(scale / rule.step);
    return std::clamp(steps * rule.step, rule.minScale, rule.maxScale);
}

bool SameScale(float a, float b, const ScaleRule& rule) {
    // A quarter step absorbs float rounding while neighbouring scales, a whole step apart, stay
    // distinct.
    return std::abs(a - b) < rule.step * 0.25f;
}

}  // namespace

bool SlowAtSmallestScale(std::span<const FrameSample> history, const ScaleRule& rule) {
    if (int(history.size()) < rule.window) return false;
    std::vector<float> recent;
    for (std::size_t i = history.size() - std::size_t(rule.window); i < history.size(); ++i) {
        if (!SameScale(history[i].scale, rule.minScale, rule)) return false;
        recent.push_back(history[i].ms);
    }
    // Only the middle element has to land in place; with 12 frames it is the seventh smallest, so
    // a lone spike cannot decide.
    std::nth_element(recent.begin(), recent.begin() + std::ptrdiff_t(recent.size() / 2), recent.end());
    return recent[recent.size() / 2] > rule.targetMs;
}

float NextRenderScale(std::span<const FrameSample> history, float scale, const ScaleRule& rule) {
    scale = Snap(scale, rule);
    const int n = int(history.size());
    std::vector<float> recent;
    for (int i = n - 1; i >= 0 && int(recent.size()) < rule.window; --i) {
        // Stops at the first frame of another scale, so only the newest unbroken run counts.
        if (!SameScale(history[std::size_t(i)].scale, scale, rule)) break;
        recent.push_back(history[std::size_t(i)].ms);
    }
    if (int(recent.size()) < rule.window) return scale;
    std::nth_element(recent.begin(), recent.begin() + std::ptrdiff_t(recent.size() / 2), recent.end());
    const float median = recent[recent.size() / 2];
    if (!(median > 0.0f)) return scale;
    if (median > rule.targetMs * 1.1f) {
        // The scale whose pixels fit, at least one step down.
        const float fits = scale * std::sqrt(rule.targetMs / median);
        // A 25 ms median at scale 1.0 fits about 0.816, floored to 0.80; the small addend keeps
        // rounding error from costing an extra step.
        const float down = std::floor(fits / rule.step + 1e-3f) * rule.step;
        return std::clamp(std::min(down, scale - rule.step), rule.minScale, rule.maxScale);
    }
    const float up = scale + rule.step;
    if (up > rule.maxScale + 1e-4f) return scale;
    // At 0.80 with a 12 ms median, 0.85 is predicted to take about 13.55 ms, under the 15.8 ms
    // limit.
    const float grown = median * (up / scale) * (up / scale);
    if (grown > rule.targetMs * 0.95f) return scale;
    // One slow frame at a larger scale blocks growth until it ages out, which prevents bouncing;
    // the full delay needs a history of at least `memory` frames.
    for (int i = std::max(0, n - rule.memory); i < n; ++i) {
        const FrameSample& f = history[std::size_t(i)];
        if (f.scale > scale + rule.step * 0.25f && f.ms > rule.targetMs * 1.1f) return scale;
    }
    return Snap(up, rule);
}

}  // namespace hw::render
