#pragma once
// Shows or hides a scene object or widget that may not be linked (a scene without it).
#include "platform/engine/GameObject.h"
#include "platform/ui/Widget.h"

namespace hw {

inline void Show(GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

inline void Show(Widget* w, bool shown) {
    if (w) w->SetActive(shown);
}

}  // namespace hw
