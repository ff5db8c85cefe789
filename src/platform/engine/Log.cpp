/*
 * Stores log lines in a bounded queue, stamped with the time last given to SetTime, and echoes the
 * more severe ones to stderr.
 */
#include "platform/engine/Log.h"

#include <cstdio>

namespace hw {

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Off:
            return "off";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    // Making room before the push keeps the queue from ever exceeding kMaxEntries.
    if (entries_.size() >= kMaxEntries) {
        entries_.pop_front();
        ++dropped_;
    }
    entries_.push_back(LogEntry{level, time_, std::string(text)});
    if (level == LogLevel::Error) ++errors_;
    // Off needs its own test, since a line written at level Off would otherwise pass the
    // comparison.
    if (level >= echoLevel_ && echoLevel_ != LogLevel::Off) {
        std::fprintf(stderr, "%s[%s] %.*s\n", prefix_.c_str(), ToString(level), static_cast<int>(text.size()),
                     text.data());
    }
}

// A line counts once however often it holds the needle; an empty needle matches every stored line.
std::size_t Log::Count(std::string_view needle) const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (e.text.find(needle) != std::string::npos) ++n;
    return n;
}

// Echo level, prefix and time are kept.
void Log::Clear() {
    entries_.clear();
    dropped_ = 0;
    errors_ = 0;
}

}  // namespace hw
