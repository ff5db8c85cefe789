/*
 * Builds each event as a JSON object, one field at a time, and turns it into a line when Emit is
 * called. EventLog::Write then passes the line to the sink, if there is one, and keeps it in
 * memory, where Count searches it. An Event holds a plain pointer to its log, so the log must
 * outlive any event still to be emitted.
 */
#include "platform/events/EventLog.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace hw {

// Ordered, so `t` and `ev`, set in the constructor, stay first in the line.
struct Event::Fields {
    nlohmann::ordered_json j;
};

// The cast cuts towards zero, hence the half added with the sign of t: 1.2346 gives 1234.6 + 0.5,
// cut to 1235, so 1.235.
Event::Event(EventLog* log, double t, std::string_view name)
    : log_(log), fields_(std::make_unique<Fields>()) {
    // Rounded to the millisecond: ticks are 1/60 s and the log is read by people too.
    fields_->j["t"] =
        static_cast<double>(static_cast<std::int64_t>(t * 1000.0 + (t >= 0 ? 0.5 : -0.5))) / 1000.0;
    fields_->j["ev"] = std::string(name);
}
Event::Event(Event&&) noexcept = default;
Event::~Event() = default;

Event& Event::Add(std::string_view key, std::string_view value) {
    fields_->j[std::string(key)] = std::string(value);
    return *this;
}
Event& Event::Add(std::string_view key, bool value) {
    fields_->j[std::string(key)] = value;
    return *this;
}
Event& Event::Add(std::string_view key, std::int64_t value) {
    fields_->j[std::string(key)] = value;
    return *this;
}
Event& Event::Add(std::string_view key, double value) {
    fields_->j[std::string(key)] = value;
    return *this;
}
Event& Event::Add(std::string_view key, const std::vector<std::string>& values) {
    fields_->j[std::string(key)] = values;
    return *this;
}

void Event::Emit() {
    if (!log_ || !fields_) return;
    // Names come from players: invalid UTF-8 is replaced rather than failing the line.
    log_->Write(fields_->j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // A second Emit then writes nothing.
    log_ = nullptr;
}

std::unique_ptr<EventLog> EventLog::Open(const std::string& target, std::string* error) {
    if (target.empty()) return std::make_unique<EventLog>();
    if (target == "-") {
        return std::make_unique<EventLog>([](const std::string& line) {
            std::fputs(line.c_str(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    }
    // Shared because std::function must be copyable; the last copy of the sink closes the file.
    // The deleter runs even for a failed open, hence its null check.
    std::shared_ptr<std::FILE> file(std::fopen(target.c_str(), "w"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!file) {
        if (error) *error = "cannot write the event log " + target;
        return nullptr;
    }
    return std::make_unique<EventLog>([file](const std::string& line) {
        std::fputs(line.c_str(), file.get());
        std::fputc('\n', file.get());
        std::fflush(file.get());
    });
}

void EventLog::Write(std::string line) {
    // The sink comes first, since the next line moves the text away.
    if (sink_) sink_(line);
    lines_.push_back(std::move(line));
}

std::size_t EventLog::Count(std::string_view ev) const {
    auto it = tallies_.find(ev);
    if (it == tallies_.end()) it = tallies_.emplace(std::string(ev), Tally{}).first;
    Tally& t = it->second;
    const std::string needle = "\"ev\":\"" + std::string(ev) + "\"";
    // Lines are only appended, so earlier tallies hold: after 10 lines read and 3 more written,
    // just those 3 are searched.
    for (; t.lines < lines_.size(); ++t.lines)
        if (lines_[t.lines].find(needle) != std::string::npos) ++t.count;
    return t.count;
}

}  // namespace hw
