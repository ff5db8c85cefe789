#include "platform/sdk/InviteLink.h"

#include <fmt/format.h>

#include "platform/net/Protocol.h"

namespace hw {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of one key or value; none on a broken escape.
std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] != '%') {
            out.push_back(s[i]);
        } else {
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        }
    }
    return out;
}

bool IsRegionCode(std::string_view r) {
    return r.empty() || r == "asia" || r == "us" || r == "eu" || r == "sa";
}

std::optional<InviteParams> Fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<InviteParams> ParseInviteQuery(std::string_view text, std::string* why) {
    if (text.size() > kMaxInviteText)
        return Fail(why, fmt::format("longer than {} characters", kMaxInviteText));
    if (!text.empty() && text.front() == '?') text.remove_prefix(1);
    InviteParams params;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return Fail(why, fmt::format("'{}' is not NAME=VALUE", piece));
        auto key = Decode(piece.substr(0, eq));
        auto value = Decode(piece.substr(eq + 1));
        if (!key || !value) return Fail(why, fmt::format("broken %-escape in '{}'", piece));
        if (!IsCleanText(*key) || !IsCleanText(*value))
            return Fail(why, fmt::format("control or non-UTF-8 characters in '{}'", piece));
        if (params.size() >= kMaxInviteParams) return Fail(why, "too many parameters");
        if (!params.emplace(std::move(*key), std::move(*value)).second)
            return Fail(why, fmt::format("'{}' given twice", piece.substr(0, eq)));
    }
    const auto room = params.find(kInviteRoomId);
    if (room == params.end() || room->second.empty()) return Fail(why, "no roomId");
    if (room->second.size() > kMaxSessionName)
        return Fail(why, fmt::format("roomId longer than {} bytes", kMaxSessionName));
    const auto region = params.find(kInviteRegion);
    if (region != params.end() && !IsRegionCode(region->second))
        return Fail(why, fmt::format("unknown region '{}'", region->second));
    return params;
}

}  // namespace hw
