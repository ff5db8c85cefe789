/*
 * Stores the new state before notifying, so listeners that read isOn() see it.
 */
#include "platform/ui/Toggle.h"

namespace hw {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Invoke(on);
}

}  // namespace hw
