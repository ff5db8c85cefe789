#pragma once
// A coloured or textured rectangle (the ping light, the stamina fill, icons); can be filled
// partially from one side for bars and timers.
#include <string>

#include "platform/ui/Widget.h"

namespace hw {

class Image final : public Widget {
public:
    static constexpr WidgetKind kKind = WidgetKind::Image;
    explicit Image(std::string name) : Widget(kKind, std::move(name)) { raycastTarget = true; }

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string sprite;  // name of the picture; empty draws a plain rectangle

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN counts as empty.
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace hw
