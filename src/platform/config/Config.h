#pragma once
// The game's configuration: relay addresses per region, the remote sheet's address, the outside
// pages and the build flags. Read from $XDG_CONFIG_HOME/hoopwire/hoopwire.json over built-in
// defaults; a missing file is normal, a broken one is reported and ignored.
#include <map>
#include <string>

namespace hw {

class Log;

struct RelayAddress {
    std::string host = "127.0.0.1";
    int port = 7777;
};

struct Config {
    // Region codes "asia", "us", "eu", "sa" and "" (best) to relay addresses.
    std::map<std::string, RelayAddress> relays;
    std::string sheetUrl;
    std::string videoChannelUrl;
    std::string chatInviteUrl;
    std::string privacyPolicyUrl;
    std::string appStoreUrl;
    std::string playStoreUrl;
    bool isPC = true;
    bool isIOS = false;
    bool isBeta = false;

    Config();
    RelayAddress RelayFor(const std::string& region) const;

    static std::string DefaultPath();
    // Defaults, overlaid with what the file sets. Fields of the wrong type are reported and skipped.
    static Config Load(const std::string& path, Log& log);
    // Parses "HOST:PORT"; false (and `out` untouched) when it is not one.
    static bool ParseHostPort(const std::string& text, RelayAddress& out);
};

}  // namespace hw
