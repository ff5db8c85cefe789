#pragma once
// A text entry (nickname, session code, sensitivity). The text never exceeds characterLimit
// characters (UTF-8 code points; 0 means no limit).
#include <string>
#include <string_view>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace hw {

class InputField final : public Selectable {
public:
    static constexpr WidgetKind kKind = WidgetKind::InputField;
    explicit InputField(std::string name) : Selectable(kKind, std::move(name)) {}

    const std::string& text() const { return text_; }
    // Cut to the limit; fires onValueChanged when the stored text changes.
    void SetText(std::string_view text) { Set(text, true); }
    void SetTextWithoutNotify(std::string_view text) { Set(text, false); }

    int characterLimit() const { return limit_; }
    // Negative counts as 0; a shorter limit cuts the current text (and notifies).
    void SetCharacterLimit(int limit);

    // The player confirmed the entry (Enter, or the field lost focus): fires onEndEdit.
    void EndEdit() { onEndEdit.Invoke(text_); }

    std::string placeholder;  // shown greyed while the text is empty
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

private:
    void Set(std::string_view text, bool notify);

    std::string text_;
    int limit_ = 0;
};

}  // namespace hw
