/*
 * Gives a label's runs and its readable string, both relying on one parser when richText is on.
 */
#include "platform/ui/Text.h"

namespace hw {

std::vector<TextRun> Text::Runs() const {
    if (richText) return ParseRichText(text);
    if (text.empty()) return {};
    TextRun run;
    run.text = text;
    return {run};
}

std::string Text::PlainText() const {
    return richText ? StripRichText(text) : text;
}

}  // namespace hw
