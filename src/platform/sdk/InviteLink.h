#pragma once
// Invite links. The query, "roomId=4711&region=eu", is what the portal hands the game when a
// friend's link started it; on the desktop the whole link, hoopwire://join?roomId=4711&region=eu,
// is what the invite button offers and what `hoopwire --join LINK` (or a desktop entry registered
// for the scheme) starts from. HOOPWIRE_INVITE may hold either form.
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

inline constexpr std::string_view kInviteLinkStart = "hoopwire://join";

// The desktop link for a session: roomId first, then region, each %-escaped where needed.
std::string MakeInviteLink(std::string_view roomId, std::string_view region);
// A whole link: hoopwire://join?QUERY (the scheme in any case, a '/' before '?' allowed, spaces
// around it and a #fragment ignored), its query checked as ParseInviteQuery does.
std::optional<InviteParams> ParseInviteLink(std::string_view link, std::string* why = nullptr);
// A link, or a bare query when the text has no scheme.
std::optional<InviteParams> ParseInviteText(std::string_view text, std::string* why = nullptr);

}  // namespace hw
