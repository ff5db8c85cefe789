/*
 * Builds the configuration by laying a JSON file over built-in defaults. Load starts from a
 * constructed Config and lets the Read helpers overwrite one field at a time, so an absent or
 * mistyped entry leaves just that field at its default. Relay addresses go through ParseHostPort,
 * and "best" is stored under the empty key both when reading and in RelayFor, so the two must
 * agree on that mapping.
 */
#include "platform/config/Config.h"

#include <fmt/format.h>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/Log.h"

namespace hw {

Config::Config() {
    for (const char* region : {"asia", "us", "eu", "sa", ""}) relays[region] = RelayAddress{};
}

// The fallback to the "" entry serves only regions absent from the map; the codes the constructor
// fills in are found directly. If "" is gone too, the address built into RelayAddress is returned.
RelayAddress Config::RelayFor(const std::string& region) const {
    const std::string key = region == "best" ? "" : region;
    auto it = relays.find(key);
    if (it != relays.end()) return it->second;
    auto best = relays.find("");
    return best != relays.end() ? best->second : RelayAddress{};
}

std::string Config::DefaultPath() {
    // An empty variable counts as unset, or the path would start at the root directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/hoopwire/hoopwire.json";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/hoopwire/hoopwire.json";
    return "hoopwire.json";
}

bool Config::ParseHostPort(const std::string& text, RelayAddress& out) {
    // The last colon splits, so a host may contain colons itself: "::1:7777" gives host "::1" and
    // port 7777.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    const std::string portText = text.substr(colon + 1);
    // At most five digits reach std::stoi, so it can neither throw nor overflow; 99999 gets
    // through here and fails the range check.
    if (portText.find_first_not_of("0123456789") != std::string::npos || portText.size() > 5) return false;
    const int port = std::stoi(portText);
    if (port < 1 || port > 65535) return false;
    out.host = text.substr(0, colon);
    out.port = port;
    return true;
}

namespace {

using nlohmann::json;

void ReadString(const json& j, const char* key, std::string& out, Log& log) {
    // Must come first: operator[] on a const json is undefined for a missing key.
    if (!j.contains(key)) return;
    if (j[key].is_string())
        out = j[key].get<std::string>();
    else
        log.Warning(fmt::format("config: {} should be a string; keeping the default", key));
}

void ReadBool(const json& j, const char* key, bool& out, Log& log) {
    if (!j.contains(key)) return;
    if (j[key].is_boolean())
        out = j[key].get<bool>();
    else
        log.Warning(fmt::format("config: {} should be true or false; keeping the default", key));
}

void ReadRelays(const json& j, Config& c, Log& log) {
    if (!j.contains("relays")) return;
    if (!j["relays"].is_object()) {
        log.Warning("config: relays should map regions to \"HOST:PORT\"; keeping the defaults");
        return;
    }
    for (const auto& [region, value] : j["relays"].items()) {
        RelayAddress addr;
        // Keys come sorted, "" before "best", so a valid "best" wins when a file has both.
        const std::string key = region == "best" ? "" : region;
        if (value.is_string() && Config::ParseHostPort(value.get<std::string>(), addr))
            c.relays[key] = addr;
        else
            log.Warning(fmt::format("config: relay of region '{}' is not \"HOST:PORT\"; keeping the default",
                                    region));
    }
}

}  // namespace

Config Config::Load(const std::string& path, Log& log) {
    Config c;
    std::ifstream in(path);
    if (!in) return c;  // no file: the defaults
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off a syntax error yields a discarded value, which is tested below; an empty
    // file ends there too.
    const json j = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        log.Warning(fmt::format("config: {} is not a JSON object; using the defaults", path));
        return c;
    }
    ReadRelays(j, c, log);
    ReadString(j, "sheetUrl", c.sheetUrl, log);
    ReadString(j, "videoChannelUrl", c.videoChannelUrl, log);
    ReadString(j, "chatInviteUrl", c.chatInviteUrl, log);
    ReadString(j, "privacyPolicyUrl", c.privacyPolicyUrl, log);
    ReadString(j, "appStoreUrl", c.appStoreUrl, log);
    ReadString(j, "playStoreUrl", c.playStoreUrl, log);
    ReadBool(j, "isPC", c.isPC, log);
    ReadBool(j, "isIOS", c.isIOS, log);
    ReadBool(j, "isBeta", c.isBeta, log);
    return c;
}

}  // namespace hw
