#pragma once
// Per-world diagnostic log: every line the game writes is kept in order so tests can read it,
// and echoed to stderr at or above the echo level.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace hw {

enum class LogLevel : std::uint8_t { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct LogEntry {
    LogLevel level;
    double time;  // the world's frame time when written, seconds
    std::string text;
};

class Log {
public:
    // Oldest lines are dropped beyond this, so a long match cannot grow the log without bound.
    static constexpr std::size_t kMaxEntries = 1 << 16;

    void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    const std::deque<LogEntry>& Entries() const { return entries_; }
    std::size_t Dropped() const { return dropped_; }
    // Error lines written since the last Clear, including any since dropped.
    std::size_t ErrorCount() const { return errors_; }
    // Number of lines whose text contains `needle`.
    std::size_t Count(std::string_view needle) const;
    bool Contains(std::string_view needle) const { return Count(needle) > 0; }
    void Clear();

    void SetEchoLevel(LogLevel level) { echoLevel_ = level; }
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    void SetTime(double t) { time_ = t; }

private:
    std::deque<LogEntry> entries_;
    std::size_t dropped_ = 0;
    std::size_t errors_ = 0;
    LogLevel echoLevel_ = LogLevel::Warning;
    std::string prefix_;
    double time_ = 0.0;
};

const char* ToString(LogLevel level);

}  // namespace hw
