/*
 * Holds a number between two limits. The setters end in Set, which constrains the request,
 * compares it with the stored value and only then stores and notifies. Changing a limit or the
 * whole-number flag sends the current value through it again, so that can notify too.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace hw {

float Slider::normalizedValue() const {
    float span = max_ - min_;
    return span == 0.0f ? 0.0f : std::clamp((value_ - min_) / span, 0.0f, 1.0f);
}

float Slider::Constrain(float value) const {
    // The limits may be given in reverse order, but std::clamp needs the lower one first.
    float lo = std::min(min_, max_);
    float hi = std::max(min_, max_);
    float v = std::clamp(value, lo, hi);
    return whole_ ? std::round(v) : v;
}

void Slider::Set(float value, bool notify) {
    if (std::isnan(value)) return;
    float constrained = Constrain(value);
    if (constrained == value_) return;
    value_ = constrained;
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(min_ + (max_ - min_) * t);
}

void Slider::SetMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    whole_ = whole;
    Set(value_, true);
}

}  // namespace hw
