/*
 * Parses an event log's text once, in Events, and answers questions about the resulting vector.
 * The other functions take that vector and scan it from the front, so results keep the log's
 * order.
 */
#include "support/EventLog.h"

#include <sstream>

namespace hw::test {

using nlohmann::json;

std::vector<json> Events(const std::string& log) {
    std::vector<json> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // With exceptions turned off, a broken line, such as one cut short, comes back as a
        // discarded value and is skipped.
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object()) out.push_back(std::move(j));
    }
    return out;
}

std::vector<json> Named(const std::vector<json>& events, std::string_view ev) {
    std::vector<json> out;
    for (const json& j : events)
        if (j.value("ev", "") == ev) out.push_back(j);
    return out;
}

std::int64_t LocalPlayer(const std::vector<json>& events) {
    for (const json& j : events)
        if (j.value("ev", "") == "session_started") return j.value("player", std::int64_t{-1});
    return -1;
}

std::vector<json> OwnStates(const std::vector<json>& events) {
    // The fallbacks differ, -1 here and -2 below, so a missing session_started never matches a
    // player_state without a player.
    const std::int64_t local = LocalPlayer(events);
    std::vector<json> out;
    for (const json& j : events)
        if (j.value("ev", "") == "player_state" && j.value("player", std::int64_t{-2}) == local)
            out.push_back(j);
    return out;
}

bool HasNotice(const std::vector<json>& events, std::string_view text) {
    for (const json& j : events)
        if (j.value("ev", "") == "notice" && j.value("text", "") == text) return true;
    return false;
}

}  // namespace hw::test
