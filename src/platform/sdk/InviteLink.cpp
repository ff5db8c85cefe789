/*
 * Builds invite links and turns link or query text back into checked parameters. ParseInviteText
 * picks the parser; ParseInviteLink strips the scheme, path and fragment and passes the rest to
 * ParseInviteQuery, which splits, decodes and checks the pairs. Failures go through Fail, which
 * fills `why` if given and returns no value, so a caller gets the whole set or nothing.
 */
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
            // Both digits must lie inside the text: "a%20" passes with i = 1 and size 4, while
            // "a%2" is refused.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // For example "%2F" gives 2 * 16 + 15 = 47, the character '/'.
            out.push_back(static_cast<char>(hi * 16 + lo));
            // Skips the two digits; the loop's own step passes the '%'.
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

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string Escape(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : s) {
        // Plain char may be signed, and a negative value would index outside kHex. Byte 0xC3
        // becomes "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Only `s` is lowered, so `prefix` must already be in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string MakeInviteLink(std::string_view roomId, std::string_view region) {
    return fmt::format("{}?{}={}&{}={}", kInviteLinkStart, kInviteRoomId, Escape(roomId), kInviteRegion,
                       Escape(region));
}

std::optional<InviteParams> ParseInviteLink(std::string_view link, std::string* why) {
    // Measured before trimming, so surrounding spaces count towards the limit here.
    if (link.size() > kMaxInviteText)
        return Fail(why, fmt::format("longer than {} characters", kMaxInviteText));
    link = Trim(link);
    if (!StartsWithNoCase(link, "hoopwire:"))
        return Fail(why, fmt::format("not a {}?roomId=CODE&region=REGION link", kInviteLinkStart));
    std::string_view rest = link.substr(std::string_view("hoopwire:").size());
    // The case-insensitive match covers the scheme only; "//join" must match exactly. On shorter
    // text substr just returns what there is.
    if (rest.substr(0, 6) != "//join")
        return Fail(why, fmt::format("not a {}?roomId=CODE&region=REGION link", kInviteLinkStart));
    rest.remove_prefix(6);
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // Cut before any decoding, so an escaped "%23" inside a value survives as '#'.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (rest.empty()) return Fail(why, "no roomId");
    if (rest.front() != '?')
        return Fail(why, fmt::format("'{}' after {} is not a ?query", rest, kInviteLinkStart));
    return ParseInviteQuery(rest, why);
}

std::optional<InviteParams> ParseInviteText(std::string_view text, std::string* why) {
    const std::string_view trimmed = Trim(text);
    // Text with some other scheme also goes to the link parser, so its error names the expected
    // link form instead of complaining about NAME=VALUE.
    if (trimmed.find("://") != std::string_view::npos || StartsWithNoCase(trimmed, "hoopwire:"))
        return ParseInviteLink(text, why);
    return ParseInviteQuery(trimmed, why);
}

std::optional<InviteParams> ParseInviteQuery(std::string_view text, std::string* why) {
    if (text.size() > kMaxInviteText)
        return Fail(why, fmt::format("longer than {} characters", kMaxInviteText));
    if (!text.empty() && text.front() == '?') text.remove_prefix(1);
    InviteParams params;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        // After the last piece the text becomes empty, which ends the loop.
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        // Doubled or trailing separators, as in "a=1&&b=2&", are harmless.
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        // Only the first '=' splits, so "a=b=c" has the value "b=c"; an empty value passes here,
        // an empty name does not.
        if (eq == std::string_view::npos || eq == 0)
            return Fail(why, fmt::format("'{}' is not NAME=VALUE", piece));
        // Decoding comes after splitting, so "%26" and "%3D" put a literal '&' or '=' into a
        // value.
        auto key = Decode(piece.substr(0, eq));
        auto value = Decode(piece.substr(eq + 1));
        if (!key || !value) return Fail(why, fmt::format("broken %-escape in '{}'", piece));
        if (!IsCleanText(*key) || !IsCleanText(*value))
            return Fail(why, fmt::format("control or non-UTF-8 characters in '{}'", piece));
        if (params.size() >= kMaxInviteParams) return Fail(why, "too many parameters");
        // Names are compared after decoding, so "roomId" and "room%49d" clash. The message uses
        // the raw piece because the key may have been moved from.
        if (!params.emplace(std::move(*key), std::move(*value)).second)
            return Fail(why, fmt::format("'{}' given twice", piece.substr(0, eq)));
    }
    const auto room = params.find(kInviteRoomId);
    if (room == params.end() || room->second.empty()) return Fail(why, "no roomId");
    // Counts decoded bytes, not characters or the escapes in the link.
    if (room->second.size() > kMaxSessionName)
        return Fail(why, fmt::format("roomId longer than {} bytes", kMaxSessionName));
    const auto region = params.find(kInviteRegion);
    if (region != params.end() && !IsRegionCode(region->second))
        return Fail(why, fmt::format("unknown region '{}'", region->second));
    return params;
}

}  // namespace hw
