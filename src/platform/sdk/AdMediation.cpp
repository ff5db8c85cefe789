/*
 * Hands ad events to the handler stored for their format and skips empty ones; the earned event
 * has one handler and carries no format.
 */
#include "platform/sdk/AdMediation.h"

namespace hw {

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::AppOpen:
            return "app-open";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about an unnamed format.
    return "?";
}

void AdMediation::EmitLoaded(AdFormat format, bool loaded) {
    // A copy: the handler may replace itself while it runs.
    if (auto h = slots_[Index(format)].loaded) h(loaded);
}

void AdMediation::EmitClosed(AdFormat format) {
    if (auto h = slots_[Index(format)].closed) h();
}

void AdMediation::EmitShowFailed(AdFormat format, const std::string& error) {
    if (auto h = slots_[Index(format)].showFailed) h(error);
}

void AdMediation::EmitEarned() {
    if (auto h = earned_) h();
}

}  // namespace hw
