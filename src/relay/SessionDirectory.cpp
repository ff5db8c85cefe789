/*
 * Turns sessions into the key and value text a shared directory stores, and turns that text back
 * into checked entries. Reading stops at the first problem and returns its reason instead of an
 * entry, so a caller never gets a half-filled one. The helpers at the top judge addresses and
 * numbers by their whole text, so trailing characters make a value invalid.
 */
#include "relay/SessionDirectory.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/net/Protocol.h"

namespace hw {

namespace {

constexpr std::size_t kMaxFields = 32;  // an entry has 8; a few more from a newer relay are ignored

// Splits at the dots and wants exactly four parts of one to three digits, each up to 255. The loop
// runs while `at` equals the size too, so "1.2.3." yields an empty last part and is refused, as is
// an empty host.
bool IsIpv4(std::string_view host) {
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string_view part = host.substr(at, dot - at);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || part.size() > 3 || ec != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.' || host.back() == '.')
        return false;
    bool letter = false;
    for (char c : host) {
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!alpha && !digit && c != '-' && c != '.') return false;
        letter = letter || alpha || c == '-';
    }
    return letter;  // all digits and dots is an IPv4 address or nothing
}

// Reads a whole decimal number within lo..hi, both included. Empty text, spaces, a leading plus,
// trailing characters and values too big for an int give nullopt: as a port, "7777x" and "70000"
// both fail.
std::optional<int> SmallNumber(std::string_view text, int lo, int hi) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

}  // namespace

bool IsRelayAddress(std::string_view text) {
    if (text.size() > kMaxRelayAddress) return false;
    // The last colon splits off the port. An IPv6 host such as "::1" in "::1:7777" still holds
    // colons, which both host checks refuse.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = text.substr(0, colon);
    if (!SmallNumber(text.substr(colon + 1), 1, 65535)) return false;
    return IsIpv4(host) || IsHostName(host);
}

// Checks run from cheap to specific: overall size, texts, relay address, numbers, then whether the
// relay is alive. The refusal reasons end up in the relay's log.
ParsedEntry ParseEntry(const RawEntry& raw, std::string_view region, std::string_view version,
                       std::string_view name) {
    auto refuse = [](std::string why) { return ParsedEntry{std::nullopt, std::move(why)}; };
    if (raw.oversized) return refuse("fields beyond any entry's size");
    if (raw.fields.size() > kMaxFields) return refuse(fmt::format("{} fields", raw.fields.size()));
    // When a key is repeated the first one counts; null means it is missing. Unknown keys are
    // ignored.
    auto field = [&](std::string_view key) -> const std::string* {
        for (const auto& [k, v] : raw.fields)
            if (k == key) return &v;
        return nullptr;
    };
    DirectoryEntry e;
    struct Text {
        const char* key;
        std::string* into;
        std::size_t limit;
        std::string_view expected;
    };
    for (const Text& t : {Text{"name", &e.name, kMaxSessionName, name}, Text{"region", &e.region, kMaxRegion, region},
                          Text{"version", &e.appVersion, kMaxAppVersion, version}}) {
        const std::string* v = field(t.key);
        if (!v) return refuse(fmt::format("no {}", t.key));
        // Length and characters are checked before the value is stored, and the reason names the
        // key without quoting the bad text.
        if (v->size() > t.limit || !IsCleanText(*v)) return refuse(fmt::format("a bad {}", t.key));
        if (!t.expected.empty() && *v != t.expected)
            return refuse(fmt::format("its {} is not the one it is listed under", t.key));
        *t.into = *v;
    }
    if (e.name.empty()) return refuse("an empty name");
    const std::string* relay = field("relay");
    if (!relay) return refuse("no relay");
    if (!IsRelayAddress(*relay)) return refuse("a relay address that is not host:port");
    e.relay = *relay;
    struct Number {
        const char* key;
        int lo, hi;
        int* into;
    };
    int visible = 0, open = 0;
    for (const Number& n : {Number{"players", 0, int(kMaxPlayersLimit), &e.players},
                            Number{"max", 1, int(kMaxPlayersLimit), &e.maxPlayers}, Number{"visible", 0, 1, &visible},
                            Number{"open", 0, 1, &open}}) {
        const std::string* v = field(n.key);
        if (!v) return refuse(fmt::format("no {}", n.key));
        const auto value = SmallNumber(*v, n.lo, n.hi);
        if (!value) return refuse(fmt::format("{} out of range", n.key));
        *n.into = *value;
    }
    // Each number passed its own range, but the pair can still disagree: 9 players with a max of 8
    // is refused here.
    if (e.players > e.maxPlayers) return refuse("more players than it holds");
    e.visible = visible == 1;
    e.open = open == 1;
    // Comes last so that the reason can quote an address already known to be well formed.
    if (!raw.relayAlive) return refuse(fmt::format("relay {} is not a live relay of the fleet", e.relay));
    return ParsedEntry{std::move(e), {}};
}

// These keys must match the ones ParseEntry looks up, since it refuses an entry that lacks any of
// the eight. Flags are written as 1 or 0 to fit its number check.
std::vector<std::pair<std::string, std::string>> EntryFields(const DirectoryEntry& e) {
    return {{"name", e.name},
            {"region", e.region},
            {"version", e.appVersion},
            {"relay", e.relay},
            {"players", std::to_string(e.players)},
            {"max", std::to_string(e.maxPlayers)},
            {"visible", e.visible ? "1" : "0"},
            {"open", e.open ? "1" : "0"}};
}

}  // namespace hw
