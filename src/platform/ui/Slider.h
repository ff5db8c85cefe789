#pragma once
// A value between two limits (shot charge, stamina, the hair gradient). The value is always
// inside the limits, and whole when wholeNumbers is set.
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace hw {

class Slider final : public Selectable {
public:
    static constexpr WidgetKind kKind = WidgetKind::Slider;
    explicit Slider(std::string name) : Selectable(kKind, std::move(name)) {}

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    float value() const { return value_; }
    // Position of the value between the limits, 0..1 (0 when the limits meet).
    float normalizedValue() const;

    // The setters fire onValueChanged when the constrained value changes; NaN is ignored.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    void SetNormalizedValue(float t);
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);

    UiEvent<float> onValueChanged;

private:
    void Set(float value, bool notify);
    float Constrain(float value) const;

    float min_ = 0.0f;
    float max_ = 1.0f;
    bool whole_ = false;
    float value_ = 0.0f;
};

}  // namespace hw
