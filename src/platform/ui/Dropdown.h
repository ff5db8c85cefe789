#pragma once
// A choice from a list of texts (region, resolution, number of bots). With options present the
// value is always a valid index.
#include <string>
#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace hw {

class Dropdown final : public Selectable {
public:
    static constexpr WidgetKind kKind = WidgetKind::Dropdown;
    explicit Dropdown(std::string name) : Selectable(kKind, std::move(name)) {}

    const std::vector<std::string>& options() const { return options_; }
    void AddOptions(const std::vector<std::string>& options);
    // Also puts the value back to 0, without notifying.
    void ClearOptions();

    int value() const { return value_; }
    // Clamped to the options; ignored while there are none. Fires onValueChanged on a change.
    void SetValue(int value) { Set(value, true); }
    void SetValueWithoutNotify(int value) { Set(value, false); }
    // The text of the chosen option, "" with no options.
    std::string captionText() const;

    UiEvent<int> onValueChanged;

private:
    void Set(int value, bool notify);

    std::vector<std::string> options_;
    int value_ = 0;
};

}  // namespace hw
