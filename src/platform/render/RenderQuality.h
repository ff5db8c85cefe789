#pragma once
// How much of the 3D scene the window draws: the quality levels of the options screen and the
// rule that sizes the scene's pixels to the frame time at "auto". The HUD and text are drawn
// over the finished scene at the window's own size whatever the level.
#include <cstdint>
#include <span>
#include <string_view>

namespace hw::render {

enum class QualityLevel : std::uint8_t { Auto, Low, Medium, High };

// Dropdown order: auto, low, medium, high.
std::string_view QualityName(QualityLevel level);

struct QualitySettings {
    float scale = 1.0f;            // scene pixels per window pixel (each way) to start from
    bool adaptive = false;         // the scale follows the frame time
    bool vertexPointLights = false;  // the arena's lamps lit per vertex rather than per pixel
    bool sunShadows = true;        // the sun's shadow map, when the shadows option is on
    int shadowMapSize = 2048;
    bool softShadows = true;       // four filtered taps rather than one
    bool smoothEdges = true;       // the final pass's edge blur
    bool leanMeshes = false;       // items' lean stand-ins (the crowd's) rather than their meshes
    bool mergeSmallItems = false;      // small pieces drawn merged by material and patch of the floor
    // The sun's shadow map on a software rasteriser, which pays for it on the main thread
    // (its vertices) and in every lit fragment; the blob shadows stay either way.
    bool softwareSunShadows = true;
    // Without a shadow map on a software rasteriser, pieces of short triangles are lit and fogged
    // at their vertices (not two-sided ones, whose back faces only a fragment can tell).
    bool softwareVertexLighting = false;
};

QualitySettings SettingsFor(QualityLevel level);

// One frame as the window measured it: the time from the start of one frame to the next, and
// the scale the scene was drawn at.
struct FrameSample {
    float ms = 0.0f;
    float scale = 1.0f;
};

struct ScaleRule {
    float targetMs = 1000.0f / 60.0f;
    float minScale = 0.5f;
    float maxScale = 1.0f;
    float step = 0.05f;  // scales are whole steps, so the scene target is not remade each frame
    int window = 12;     // frames at one scale judged together (their median)
    int memory = 240;    // frames during which a scale found too slow is not tried again
};

// The scale for the next frame from the recent frames (oldest first). A scene's cost goes with
// its pixels, the square of the scale: a slow run steps down to the scale that fits at once, a
// fast one grows a step when even that step's cost would still fit and no larger scale was too
// slow lately. Frames just after a change (fewer than a window at the current scale) keep it.
float NextRenderScale(std::span<const FrameSample> history, float scale, const ScaleRule& rule = {});

// True when the last window of frames were all drawn at the smallest scale and their median still
// missed the target: nothing is left to shrink, so the next cheaper look is due.
bool SlowAtSmallestScale(std::span<const FrameSample> history, const ScaleRule& rule = {});

}  // namespace hw::render
