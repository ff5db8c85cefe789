#pragma once
// A text shown in the world on an object (a name above a character, the quick-chat bubble, the
// game-end score). The object's active flag decides whether it shows; presentation draws it.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Color.h"

namespace hw {

class TextLabel : public Component {
public:
    std::string text;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace hw
