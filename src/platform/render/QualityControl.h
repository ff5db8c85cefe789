#pragma once
// The window's quality level on its renderer, frame by frame: a new level is applied at once,
// and at auto the scene's scale follows the measured frame times by NextRenderScale; frames still
// slow at the smallest scale drop the edge blur too, until the level is chosen again.
#include <vector>

#include "platform/render/RenderQuality.h"
#include "platform/render/Renderer.h"

namespace hw::render {

class QualityControl {
public:
    // A run of fixed frames (a screenshot) draws the same on every machine: no adapting.
    explicit QualityControl(bool adapt = true) : adapt_(adapt) {}

    // Before drawing a frame: `level` as the options have it, `frameMs` the time since the
    // previous frame started (whose scene was drawn at the scale this object last saw drawn).
    void Frame(Renderer& renderer, QualityLevel level, float frameMs) {
        if (!applied_ || level != level_) {
            renderer.SetQuality(SettingsFor(level));
            level_ = level;
            applied_ = true;
            history_.clear();
        } else if (adapt_ && renderer.Quality().adaptive && drawn_) {
            history_.push_back({frameMs, drawnAt_});
            if (history_.size() > kKept) history_.erase(history_.begin());
            renderer.SetRenderScale(NextRenderScale(history_, renderer.RenderScale()));
            if (renderer.Quality().smoothEdges && SlowAtSmallestScale(history_)) {
                QualitySettings q = renderer.Quality();
                q.smoothEdges = false;
                q.scale = renderer.RenderScale();
                renderer.SetQuality(q);
                history_.clear();  // frames with the blur say nothing about frames without
            }
        }
        drawnAt_ = renderer.RenderScale();
        drawn_ = true;
    }

private:
    static constexpr std::size_t kKept = 300;
    bool adapt_;
    QualityLevel level_ = QualityLevel::Auto;
    bool applied_ = false;
    bool drawn_ = false;
    float drawnAt_ = 1.0f;
    std::vector<FrameSample> history_;
};

}  // namespace hw::render
