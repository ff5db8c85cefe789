#pragma once
// Base of the controls a player operates (buttons, toggles, sliders, fields, drop-downs).
#include "platform/ui/Widget.h"

namespace hw {

class Selectable : public Widget {
public:
    bool interactable = true;

    // Takes input now: shown, its own flag set, and no canvas group above switches it off.
    bool IsInteractable() const { return interactable && activeInHierarchy() && GroupsAllowInteraction(); }

protected:
    Selectable(WidgetKind kind, std::string name) : Widget(kind, std::move(name)) { raycastTarget = true; }
};

}  // namespace hw
