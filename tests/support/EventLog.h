#pragma once
// Reads the event log a program writes with `--events -`: one JSON object a line.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hw::test {

// The log's events in order; a line that is not a JSON object is passed over.
std::vector<nlohmann::json> Events(const std::string& log);

// The events called `ev`, in order.
std::vector<nlohmann::json> Named(const std::vector<nlohmann::json>& events, std::string_view ev);

// The player this client plays, from its `session_started` line; -1 when it never started.
std::int64_t LocalPlayer(const std::vector<nlohmann::json>& events);

// The local character's `player_state` lines, in order.
std::vector<nlohmann::json> OwnStates(const std::vector<nlohmann::json>& events);

// Whether a `notice` with exactly this text was shown.
bool HasNotice(const std::vector<nlohmann::json>& events, std::string_view text);

}  // namespace hw::test
