#pragma once
// A push button; its caption is a Text child (UiModel::CreateButton makes one named "Text").
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

namespace hw {

class Button final : public Selectable {
public:
    static constexpr WidgetKind kKind = WidgetKind::Button;
    explicit Button(std::string name) : Selectable(kKind, std::move(name)) {}

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string sprite;
    UiEvent<> onClick;

    Text* Label() { return FindInChildren<Text>(); }
};

}  // namespace hw
