/*
 * Gathers logs and expected substrings during a test and compares them in a single Check. Failures
 * are reported with ADD_FAILURE, which does not stop the pass, so one run lists them all.
 */
#include "support/LogWatch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hw::test {

LogWatch::~LogWatch() {
    Check();
}

void LogWatch::Watch(const Log& log, std::string who) {
    watched_.push_back({&log, std::move(who)});
}

void LogWatch::Check() {
    if (checked_) return;
    checked_ = true;
    std::vector<bool> seen(expected_.size(), false);
    for (const auto& [log, who] : watched_) {
        std::size_t visible = 0;
        for (const LogEntry& e : log->Entries()) {
            if (e.level != LogLevel::Error) continue;
            ++visible;
            bool declared = false;
            // Does not stop at the first match, since one line may fulfil several expectations.
            for (std::size_t i = 0; i < expected_.size(); ++i)
                if (e.text.find(expected_[i]) != std::string::npos) seen[i] = declared = true;
            if (!declared) ADD_FAILURE() << who << " logged an unexpected error: " << e.text;
        }
        // The count includes lines the log no longer holds: 5 counted with 3 visible reports 2
        // dropped.
        if (log->ErrorCount() > visible)
            ADD_FAILURE() << who << ": " << log->ErrorCount() - visible
                          << " error lines were dropped from the log before they could be checked";
    }
    for (std::size_t i = 0; i < expected_.size(); ++i)
        if (!seen[i]) ADD_FAILURE() << "an error containing \"" << expected_[i] << "\" was expected but never logged";
}

}  // namespace hw::test
