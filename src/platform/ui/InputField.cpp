#include "platform/ui/InputField.h"

#include <algorithm>

namespace hw {

namespace {

// The first `limit` code points of `text`; continuation bytes never start a character.
std::string_view Truncate(std::string_view text, int limit) {
    if (limit <= 0) return text;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && count++ == limit) return text.substr(0, i);
    }
    return text;
}

}  // namespace

void InputField::Set(std::string_view text, bool notify) {
    std::string_view kept = Truncate(text, limit_);
    if (kept == text_) return;
    text_ = std::string(kept);
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetCharacterLimit(int limit) {
    limit_ = std::max(limit, 0);
    Set(std::string(text_), true);
}

}  // namespace hw
