#pragma once
// A text label ("Ping 80", the score board, notices with colour tags).
#include <string>
#include <vector>

#include "platform/ui/RichText.h"
#include "platform/ui/Widget.h"

namespace hw {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text final : public Widget {
public:
    static constexpr WidgetKind kKind = WidgetKind::Text;
    explicit Text(std::string name) : Widget(kKind, std::move(name)) { raycastTarget = true; }

    std::string text;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;  // false: tags are shown as typed
    bool underline = false;  // a line under each line of text

    // How to draw it: the parsed runs, or the whole text as one run when rich text is off.
    std::vector<TextRun> Runs() const;
    // What the player reads.
    std::string PlainText() const;
};

}  // namespace hw
