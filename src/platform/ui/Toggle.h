#pragma once
// An on/off choice (a hair model, a celebration, "Crowd"); its caption is a Text child.
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

namespace hw {

class Toggle final : public Selectable {
public:
    static constexpr WidgetKind kKind = WidgetKind::Toggle;
    explicit Toggle(std::string name) : Selectable(kKind, std::move(name)) {}

    bool isOn() const { return isOn_; }
    // Fires onValueChanged only when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

    UiEvent<bool> onValueChanged;

    Text* Label() { return FindInChildren<Text>(); }

private:
    bool isOn_ = false;
};

}  // namespace hw
