#pragma once
// The session directory on a Redis server (hiredis, blocking calls with short timeouts). Every
// operation is one Lua script, so a claim, a join's checks or a heartbeat is atomic and one round
// trip. While the server cannot be reached, calls fail at once and a new connection is tried at
// most once a second.
//
// Keys: hw:session:<region>US<version>US<name> (a hash per session, with the expiry),
// hw:open:<region>US<version> (names joinable by fill-room, scored by players), hw:relay:<address>
// (alive relays), hw:joins:<address>, hw:misses:<address> and hw:misses (token buckets). US is the
// unit separator, which no session name, region or version may hold.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "relay/SessionDirectory.h"

namespace hw {

struct RedisAddress {
    std::string host;
    int port = 6379;
};
// "redis://HOST[:PORT]"; empty when it is not one.
std::optional<RedisAddress> ParseRedisUrl(std::string_view url);

struct RedisDirectoryOptions {
    RedisAddress server;
    double entryExpiry = 3.0;     // seconds a session or relay entry lives without a heartbeat
    double callTimeout = 0.25;    // seconds a call may wait for the server
    double retryInterval = 1.0;   // between connection attempts while it is unreachable
};

class RedisDirectory final : public SessionDirectory {
public:
    explicit RedisDirectory(RedisDirectoryOptions options);
    ~RedisDirectory() override;
    RedisDirectory(const RedisDirectory&) = delete;
    RedisDirectory& operator=(const RedisDirectory&) = delete;

    CheckResult Check(Lookup lookup, std::string_view address, std::string_view region, std::string_view version,
                      std::string_view name, const JoinLimits& limits) override;
    ClaimResult Claim(const DirectoryEntry& entry, const std::vector<std::string>& names) override;
    bool Update(const DirectoryEntry& entry) override;
    bool Remove(const DirectoryEntry& entry) override;
    void Unlist(std::string_view region, std::string_view version, std::string_view name) override;
    std::optional<std::vector<Renewal>> Heartbeat(std::string_view relay,
                                                  const std::vector<DirectoryEntry>& sessions) override;
    std::string LastError() const override;
    std::uint64_t RoundTrips() const override;

    // The keys, for tests and operators that look into the directory by hand.
    static std::string SessionKey(std::string_view region, std::string_view version, std::string_view name);
    static std::string OpenListKey(std::string_view region, std::string_view version);
    static std::string RelayKey(std::string_view address);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
