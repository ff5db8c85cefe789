#include "presentation/WorldLabels.h"

#include <algorithm>
#include <string>

#include "common/TextLabel.h"
#include "platform/engine/World.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Ui.h"
#include "presentation/NameTag.h"

namespace hw {

namespace {

constexpr int kFontSize = 20;
constexpr float kGlyphWidth = 0.62f;  // of the size, a little over the built-in font's width
constexpr float kLineHeight = 24.0f;
constexpr float kPadding = 10.0f;
const Color kPlateColour{0.04f, 0.05f, 0.09f, 0.7f};

// Longest line and line count of a text with line breaks.
std::pair<std::size_t, std::size_t> Extent(const std::string& text) {
    std::size_t longest = 0, lines = 1, run = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            run = 0;
            continue;
        }
        longest = std::max(longest, ++run);
    }
    return {longest, lines};
}

}  // namespace

WorldLabels::Plate& WorldLabels::PlateAt(UiModel& ui, std::size_t index) {
    while (plates_.size() <= index) {
        const std::string n = std::to_string(plates_.size());
        Panel& panel = ui.Create<Panel>("WorldLabel" + n, root_);
        panel.color = kPlateColour;
        // The plate stands on its point: a label of several lines grows upwards, clear of the
        // labels below it on the same object.
        panel.rect.pivot = {0.5f, 0.0f};
        panel.raycastTarget = false;
        Text& text = ui.Create<Text>("WorldLabelText" + n, &panel);
        text.rect = RectTransform::Stretch();
        text.fontSize = kFontSize;
        text.alignment = TextAnchor::MiddleCenter;
        text.richText = false;  // nicknames show as typed
        text.raycastTarget = false;
        plates_.push_back({&panel, &text});
    }
    return plates_[index];
}

void WorldLabels::Update(World& world, UiModel& ui, const SceneCamera* lens, bool shown, Vec2 screen) {
    if (!root_ || !ui.Find("WorldLabels")) {
        plates_.clear();
        root_ = &ui.Create<Panel>("WorldLabels");
        root_->rect = RectTransform::Stretch();
        root_->raycastTarget = false;
    }
    std::size_t used = 0;
    if (lens && shown) {
        for (const TextLabel* label : world.FindObjectsOfType<TextLabel>()) {
            if (label->text.empty()) continue;
            // Name tags are drawn in the world as billboards facing the camera, not as plates.
            if (label->GetComponent<NameTag>()) continue;
            const Vec3 at = lens->WorldToScreen(label->transform().position());
            if (at.z <= 0.0f || at.x < 0.0f || at.y < 0.0f || at.x > screen.x || at.y > screen.y) continue;
            Plate& p = PlateAt(ui, used++);
            p.text->text = label->text;
            p.text->color = label->color;
            const auto [longest, lines] = Extent(label->text);
            p.panel->rect.sizeDelta = {
                static_cast<float>(longest) * kFontSize * kGlyphWidth + 2.0f * kPadding,
                static_cast<float>(lines) * kLineHeight + kPadding};
            ui.SetScreenPosition(*p.panel, Vec2(at.x, at.y), screen);
            p.panel->SetActive(true);
        }
    }
    for (std::size_t i = used; i < plates_.size(); ++i) plates_[i].panel->SetActive(false);
}

}  // namespace hw
