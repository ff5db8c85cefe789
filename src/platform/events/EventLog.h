#pragma once
// The JSON-lines event log of a headless run: one object per line with `t` (simulated seconds)
// and `ev`, reporting what this client observes. Game code builds events field by field.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hw {

class EventLog;

class Event {
public:
    Event& Add(std::string_view key, std::string_view value);
    Event& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
    Event& Add(std::string_view key, bool value);
    Event& Add(std::string_view key, int value) { return Add(key, static_cast<std::int64_t>(value)); }
    Event& Add(std::string_view key, std::int64_t value);
    Event& Add(std::string_view key, double value);
    Event& Add(std::string_view key, float value) { return Add(key, static_cast<double>(value)); }
    Event& Add(std::string_view key, const std::vector<std::string>& values);
    // Writes the line. An event that is never emitted writes nothing.
    void Emit();

    Event(Event&&) noexcept;
    ~Event();

private:
    friend class EventLog;
    struct Fields;
    Event(EventLog* log, double t, std::string_view name);
    EventLog* log_;
    std::unique_ptr<Fields> fields_;
};

class EventLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    EventLog() = default;
    explicit EventLog(Sink sink) : sink_(std::move(sink)) {}
    // "-" writes to standard output; otherwise the file is created. Empty: record only.
    static std::unique_ptr<EventLog> Open(const std::string& target, std::string* error);

    Event Make(double t, std::string_view name) { return Event(this, t, name); }
    // Every line written so far, in order (read by tests).
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t Count(std::string_view ev) const;

private:
    friend class Event;
    void Write(std::string line);
    Sink sink_;
    std::vector<std::string> lines_;
    // Count goes on from where it last stopped for each name: a match asks every second.
    struct Tally {
        std::size_t lines = 0, count = 0;
    };
    mutable std::map<std::string, Tally, std::less<>> tallies_;
};

}  // namespace hw
