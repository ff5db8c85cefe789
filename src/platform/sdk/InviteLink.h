#pragma once
// The query of an invite link, "roomId=4711&region=eu": what the portal hands the game when a
// friend's link started it. Here it also comes from the command line or HOOPWIRE_INVITE, so a
// join link can be tried on the desktop.
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/Portal.h"

namespace hw {

inline constexpr std::size_t kMaxInviteText = 1024;
inline constexpr std::size_t kMaxInviteParams = 16;

// Parses and checks an invite query (a leading '?' allowed; %XX and '+' decoded). It must hold a
// non-empty "roomId" that a session name may hold, and "region", when present, must be a region
// code ("asia", "us", "eu", "sa", or "" for the best). Anything else: none, and `why` says why.
std::optional<InviteParams> ParseInviteQuery(std::string_view text, std::string* why = nullptr);

}  // namespace hw
