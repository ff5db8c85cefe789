/*
 * Keeps a list of choices and an index into it. Both value setters end in Set, which clamps before
 * it compares, so asking for 9 while the last of 3 options is chosen notifies nobody.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

namespace hw {

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
}

std::string Dropdown::captionText() const {
    if (options_.empty()) return {};
    return options_[static_cast<std::size_t>(std::clamp(value_, 0, static_cast<int>(options_.size()) - 1))];
}

void Dropdown::Set(int value, bool notify) {
    // Has to come first: with no options the upper bound would be -1, below the lower bound
    // std::clamp is given.
    if (options_.empty()) return;
    int clamped = std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
    if (clamped == value_) return;
    value_ = clamped;
    if (notify) onValueChanged.Invoke(value_);
}

}  // namespace hw
