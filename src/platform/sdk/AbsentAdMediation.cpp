/*
 * Answers ad calls with failure from inside the call itself and logs each one, dropping the oldest
 * entry once 1024 are held. Load and Show share the answering_ flag, so a handler that asks again
 * from its own answer cannot recurse without end.
 */
#include "platform/sdk/AbsentAdMediation.h"

#include <fmt/format.h>

namespace hw {

void AbsentAdMediation::Record(std::string call) {
    if (calls_.size() >= kMaxRecordedCalls) calls_.pop_front();
    calls_.push_back(std::move(call));
}

void AbsentAdMediation::Init(const AdPrivacy& p, std::function<void(bool ok)> done) {
    Record(fmt::format("Init consentDialog={} childDirected={} consent={} doNotSell={}", p.consentDialog,
                       p.childDirected, p.consentGiven, p.doNotSell));
    if (done) done(false);
}

AdLoadState AbsentAdMediation::loadState(AdFormat format) const {
    return states_[static_cast<std::size_t>(format)];
}

void AbsentAdMediation::Load(AdFormat format) {
    Record(fmt::format("Load {}", ToString(format)));
    // Set before the handler runs, so a handler reading loadState() already sees Failed.
    states_[static_cast<std::size_t>(format)] = AdLoadState::Failed;
    if (answering_) return;
    answering_ = true;
    EmitLoaded(format, false);
    answering_ = false;
}

void AbsentAdMediation::Show(AdFormat format) {
    Record(fmt::format("Show {}", ToString(format)));
    if (answering_) return;
    answering_ = true;
    EmitShowFailed(format, kUnavailable);
    answering_ = false;
}

}  // namespace hw
