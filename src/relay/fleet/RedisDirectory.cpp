/*
 * Keeps session entries, open lists, relay liveness and rate-limit buckets on a Redis server.
 * Public calls build keys and arguments from their parameters, pass them to Impl, and turn the
 * replies into statuses and RawEntry values. Single scripts go through Run and a heartbeat through
 * Pipeline; both first ask Ready, which connects and loads the scripts when there is no
 * connection. The calls share one context without a lock, so one object must not be used from two
 * threads at once. A failed exchange ends in Drop, and a later call reconnects.
 */
#include "relay/fleet/RedisDirectory.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace hw {

namespace {

// ------------------------------------------------------------------------------------[scripts]
// Shared by every script: a token bucket on the server's clock, and an entry read defensively
// (a key of another type, too many fields or long values read as oversized, never as an error).
constexpr std::string_view kHelpers = R"lua(
local function take(key, burst, rate)
  burst = tonumber(burst); rate = tonumber(rate)
  if redis.call('TYPE', key).ok ~= 'hash' then redis.call('DEL', key) end
  local t = redis.call('TIME')
  local now = tonumber(t[1]) + tonumber(t[2]) / 1e6
  local v = redis.call('HMGET', key, 'tokens', 'at')
  local tokens = tonumber(v[1]) or burst
  local at = tonumber(v[2]) or now
  if tokens ~= tokens or at ~= at or at > now then tokens = burst; at = now end
  tokens = math.min(burst, math.max(0, tokens) + (now - at) * rate)
  local ok = tokens >= 1
  if ok then tokens = tokens - 1 end
  redis.call('HSET', key, 'tokens', string.format('%.6f', tokens), 'at', string.format('%.6f', now))
  redis.call('PEXPIRE', key, math.ceil((burst - tokens) / rate * 1000) + 1000)
  return ok
end
local function entry(key)
  local kind = redis.call('TYPE', key).ok
  if kind == 'none' then return nil end
  if kind ~= 'hash' or redis.call('HLEN', key) > 32 then return {0, {}, 1} end
  local f = redis.call('HGETALL', key)
  local relay = ''
  for i = 1, #f, 2 do
    if string.len(f[i]) > 64 or string.len(f[i + 1]) > 255 then return {0, {}, 1} end
    if f[i] == 'relay' then relay = f[i + 1] end
  end
  local alive = 0
  if relay ~= '' and redis.call('EXISTS', 'hw:relay:' .. relay) == 1 then alive = 1 end
  return {alive, f, 0}
end
)lua";

// KEYS: join bucket, session key (by name) or open list (fill-room), miss bucket, shared misses.
// ARGV: lookup, join burst and rate, miss burst and rate, shared burst and rate, session key prefix.
constexpr std::string_view kCheck = R"lua(
if ARGV[1] ~= 'more' and not take(KEYS[1], ARGV[2], ARGV[3]) then return {'limited'} end
if ARGV[1] == 'name' then
  local e = entry(KEYS[2])
  if e then return {'ok', e} end
  if take(KEYS[3], ARGV[4], ARGV[5]) or take(KEYS[4], ARGV[6], ARGV[7]) then return {'ok'} end
  return {'misslimited'}
end
local out = {'ok'}
if (ARGV[1] == 'fill' or ARGV[1] == 'more') and redis.call('TYPE', KEYS[2]).ok == 'zset' then
  for _, n in ipairs(redis.call('ZREVRANGE', KEYS[2], 0, 15)) do
    local e = entry(ARGV[8] .. n)
    if e then
      e[4] = n
      table.insert(out, e)
      if #out > 8 then break end
    else
      redis.call('ZREM', KEYS[2], n)
    end
  end
end
return out
)lua";

// KEYS: open list, then the session key of each name. ARGV: expiry ms, listed, players, field
// count, the fields (without the name), then the names.
constexpr std::string_view kClaim = R"lua(
local nf = tonumber(ARGV[4])
for i = 2, #KEYS do
  if redis.call('EXISTS', KEYS[i]) == 0 then
    local name = ARGV[4 + 2 * nf + i - 1]
    redis.call('HSET', KEYS[i], 'name', name, unpack(ARGV, 5, 4 + 2 * nf))
    redis.call('PEXPIRE', KEYS[i], ARGV[1])
    if ARGV[2] == '1' then redis.call('ZADD', KEYS[1], ARGV[3], name) end
    return {i - 1}
  end
end
local e = entry(KEYS[2])
if e then return {0, e} end
return {0}
)lua";

// KEYS: session key, open list. ARGV: relay, expiry ms, listed, players, name, what ('renew',
// 'update' or 'remove'), the fields. Only the relay an entry names may change it; a renewal
// writes a missing entry back. Answers 0 done, 1 written back, 2 held by another relay.
constexpr std::string_view kUpsert = R"lua(
local kind = redis.call('TYPE', KEYS[1]).ok
if kind == 'none' then
  if ARGV[6] ~= 'renew' then return 2 end
elseif kind ~= 'hash' or redis.call('HGET', KEYS[1], 'relay') ~= ARGV[1] then
  return 2
end
if ARGV[6] == 'remove' then
  redis.call('DEL', KEYS[1])
  redis.call('ZREM', KEYS[2], ARGV[5])
  return 0
end
redis.call('HSET', KEYS[1], unpack(ARGV, 7))
redis.call('PEXPIRE', KEYS[1], ARGV[2])
if ARGV[3] == '1' then redis.call('ZADD', KEYS[2], ARGV[4], ARGV[5]) else redis.call('ZREM', KEYS[2], ARGV[5]) end
if kind == 'none' then return 1 end
return 0
)lua";

enum Script : std::size_t { kCheckScript, kClaimScript, kUpsertScript, kScripts };

// Freeing a reply frees its nested elements too, so element pointers and the views from Text must
// not outlive the Reply that owns them.
struct ReplyFree {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// Splits seconds into whole seconds and microseconds: 0.25 gives 0 and 250000, 1.5 gives 1 and
// 500000. Expects a value that is not negative.
timeval TimevalOf(double seconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    return tv;
}

std::string Number(double v) {
    return fmt::format("{:.9g}", v);
}

bool IsError(const redisReply* r) {
    return !r || r->type == REDIS_REPLY_ERROR;
}

std::string_view Text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
               ? std::string_view(r->str, r->len)
               : std::string_view();
}

// {alive, {field, value, ...}, oversized[, listed name]} as the entry helper returns it.
std::optional<RawEntry> EntryOf(const redisReply* r) {
    // Three elements come from a lookup by name or a refused claim, four from an open-list scan,
    // which appends the listed name.
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements < 3 || r->elements > 4) return std::nullopt;
    const redisReply* fields = r->element[1];
    if (r->element[0]->type != REDIS_REPLY_INTEGER || fields->type != REDIS_REPLY_ARRAY ||
        r->element[2]->type != REDIS_REPLY_INTEGER || fields->elements % 2 != 0)
        return std::nullopt;
    RawEntry e;
    e.relayAlive = r->element[0]->integer == 1;
    e.oversized = r->element[2]->integer != 0;
    if (r->elements == 4) e.listedAs = std::string(Text(r->element[3]));
    for (std::size_t i = 0; i + 1 < fields->elements; i += 2)
        e.fields.emplace_back(std::string(Text(fields->element[i])), std::string(Text(fields->element[i + 1])));
    return e;
}

}  // namespace

// Cuts the scheme and one trailing slash, then splits at the last colon: cache:6380 gives host
// cache and port 6380, while plain cache keeps the default 6379.
std::optional<RedisAddress> ParseRedisUrl(std::string_view url) {
    constexpr std::string_view kScheme = "redis://";
    if (!url.starts_with(kScheme)) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    if (rest.ends_with('/')) rest.remove_suffix(1);
    RedisAddress a;
    const auto colon = rest.rfind(':');
    a.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view digits = rest.substr(colon + 1);
        // The whole text must be consumed: 6380x stops at the x, and 99999 parses but fails the
        // range.
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), a.port);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || a.port < 1 ||
            a.port > 65535)
            return std::nullopt;
    }
    if (a.host.empty() || a.host.find_first_of("/@?# ") != std::string::npos) return std::nullopt;
    return a;
}

// An empty name yields the prefix ending in the separator. Check hands that to its script, which
// appends listed names to it, so the name must stay the last part of the key.
std::string RedisDirectory::SessionKey(std::string_view region, std::string_view version, std::string_view name) {
    return fmt::format("hw:session:{}\x1f{}\x1f{}", region, version, name);
}
std::string RedisDirectory::OpenListKey(std::string_view region, std::string_view version) {
    return fmt::format("hw:open:{}\x1f{}", region, version);
}
// The entry helper in the scripts builds this key itself from an entry's relay field. The prefix
// must change in both places, and Heartbeat's relay must be spelled exactly as in the entries, or
// its sessions read as not alive.
std::string RedisDirectory::RelayKey(std::string_view address) {
    return fmt::format("hw:relay:{}", address);
}

// Connection state and the calls to the scripts. Between calls a non-null ctx means connected with
// the scripts loaded, because Ready and LoadScripts drop the context on failure.
struct RedisDirectory::Impl {
    RedisDirectoryOptions opt;
    redisContext* ctx = nullptr;
    std::array<std::string, kScripts> sha;
    std::array<std::string, kScripts> source;
    // The latest reason given to Drop. It stays after a successful reconnect, so text here does
    // not mean the directory is down now.
    std::string error;
    std::uint64_t roundTrips = 0;
    std::chrono::steady_clock::time_point nextAttempt{};

    explicit Impl(RedisDirectoryOptions o) : opt(std::move(o)) {
        source[kCheckScript] = std::string(kHelpers) + std::string(kCheck);
        source[kClaimScript] = std::string(kHelpers) + std::string(kClaim);
        source[kUpsertScript] = std::string(kUpsert);
    }
    ~Impl() { Drop(""); }

    // Takes the reason by value because callers pass ctx->errstr, which lives in the context freed
    // here. An empty reason, as from the destructor, leaves the last error alone.
    void Drop(std::string why) {
        if (ctx) redisFree(ctx);
        ctx = nullptr;
        if (!why.empty()) error = std::move(why);
    }

    // Needs a live ctx, so callers go through Ready first. Arguments travel as pointer and length,
    // which keeps arbitrary bytes intact.
    Reply Command(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        ++roundTrips;
        Reply r(static_cast<redisReply*>(
            redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data())));
        // hiredis cannot reuse a context after an I/O error or timeout, and a late answer could be
        // taken for the next command's, so the connection goes.
        if (!r) Drop(ctx->errstr[0] ? ctx->errstr : "no answer");
        return r;
    }

    bool LoadScripts() {
        for (std::size_t i = 0; i < kScripts; ++i) {
            Reply r = Command({"SCRIPT", "LOAD", source[i]});
            if (!r) return false;
            if (r->type != REDIS_REPLY_STRING) {
                Drop(fmt::format("script not loaded: {}", Text(r.get())));
                return false;
            }
            sha[i] = std::string(Text(r.get()));
        }
        return true;
    }

    // Connected and scripts loaded; false (at once while it waits to retry) when unreachable.
    bool Ready() {
        // Drop leaves nextAttempt as it is: when a long-lived connection breaks, the next call may
        // reconnect at once, while a failure soon after connecting waits out the interval.
        if (ctx) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextAttempt) return false;
        // Set before connecting, so the interval runs from the start of an attempt: with 1.0, a
        // try at 10.0 that fails at 10.25 allows the next at 11.0.
        nextAttempt = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(opt.retryInterval));
        ctx = redisConnectWithTimeout(opt.server.host.c_str(), opt.server.port, TimevalOf(opt.callTimeout));
        if (!ctx || ctx->err) {
            const std::string why = ctx ? ctx->errstr : "out of memory";
            Drop(fmt::format("cannot connect to {}:{}: {}", opt.server.host, opt.server.port, why));
            return false;
        }
        redisSetTimeout(ctx, TimevalOf(opt.callTimeout));
        return LoadScripts();
    }

    std::vector<std::string> Eval(Script s, const std::vector<std::string>& keys, const std::vector<std::string>& args) {
        std::vector<std::string> cmd{"EVALSHA", sha[s], std::to_string(keys.size())};
        cmd.insert(cmd.end(), keys.begin(), keys.end());
        cmd.insert(cmd.end(), args.begin(), args.end());
        return cmd;
    }

    static bool NoScript(const redisReply* r) {
        return r && r->type == REDIS_REPLY_ERROR && Text(r).starts_with("NOSCRIPT");
    }

    // One script call; null when unreachable or the server answered with an error (logged as the
    // last error; the connection is dropped so the next call starts clean).
    Reply Run(Script s, const std::vector<std::string>& keys, const std::vector<std::string>& args) {
        // A null result does not prove that the script did not run: the server may have executed
        // it and the answer been lost to a timeout.
        if (!Ready()) return nullptr;
        Reply r = Command(Eval(s, keys, args));
        if (NoScript(r.get())) {  // the server restarted empty
            if (!LoadScripts()) return nullptr;
            r = Command(Eval(s, keys, args));
        }
        if (r && r->type == REDIS_REPLY_ERROR) {
            Drop(fmt::format("the directory answered: {}", Text(r.get())));
            return nullptr;
        }
        return r;
    }

    // Several calls in one round trip; empty when unreachable or any answered with an error.
    std::vector<Reply> Pipeline(const std::vector<std::vector<std::string>>& commands, bool retried = false) {
        if (!Ready()) return {};
        // Appending copies the bytes into hiredis's output buffer, so argv and lens may go at the
        // end of each turn. The first redisGetReply sends them.
        for (const auto& args : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lens;
            for (const auto& a : args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            redisAppendCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data());
        }
        ++roundTrips;
        std::vector<Reply> replies;
        bool noScript = false;
        // Replies come in the order of the commands, which lets Heartbeat match them by position.
        // The commands do not run as a unit, so an empty result can follow writes that took
        // effect.
        for (std::size_t i = 0; i < commands.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(ctx, &raw) != REDIS_OK || !raw) {
                Drop(ctx->errstr[0] ? ctx->errstr : "no answer");
                return {};
            }
            replies.emplace_back(static_cast<redisReply*>(raw));
            noScript = noScript || NoScript(replies.back().get());
        }
        if (noScript && !retried) {
            if (!LoadScripts()) return {};
            return Pipeline(commands, true);
        }
        for (const Reply& r : replies)
            if (IsError(r.get())) {
                Drop(fmt::format("the directory answered: {}", Text(r.get())));
                return {};
            }
        return replies;
    }

    std::string ExpiryMs() const { return std::to_string(static_cast<long long>(std::ceil(opt.entryExpiry * 1000))); }

    // The test for a place on the open list: at 9 of 10 players a visible, open session is listed;
    // at 10 of 10 the next upsert takes its name off.
    static bool Listed(const DirectoryEntry& e) { return e.visible && e.open && e.players < e.maxPlayers; }

    // The order is the ARGV of the upsert script: six fixed values, then field pairs from ARGV[7],
    // where its unpack begins.
    std::vector<std::string> UpsertArgs(const DirectoryEntry& e, std::string_view what) const {
        std::vector<std::string> args{e.relay,  ExpiryMs(), Listed(e) ? "1" : "0", std::to_string(e.players),
                                      e.name,   std::string(what)};
        for (auto& [k, v] : EntryFields(e)) {
            args.push_back(k);
            args.push_back(v);
        }
        return args;
    }
    std::vector<std::string> UpsertKeys(const DirectoryEntry& e) const {
        return {SessionKey(e.region, e.appVersion, e.name), OpenListKey(e.region, e.appVersion)};
    }
};

RedisDirectory::RedisDirectory(RedisDirectoryOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
RedisDirectory::~RedisDirectory() = default;

// Runs the rate limits and the lookup in one script. A name that exists costs no miss token; a
// missing one takes a token from the address's bucket, or from the shared one when that is empty,
// and is refused when both are. The "more" lookup skips the join bucket.
SessionDirectory::CheckResult RedisDirectory::Check(Lookup lookup, std::string_view address, std::string_view region,
                                                    std::string_view version, std::string_view name,
                                                    const JoinLimits& l) {
    Impl& I = *impl_;
    const std::string target =
        lookup == Lookup::ByName ? SessionKey(region, version, name) : OpenListKey(region, version);
    const char* what = lookup == Lookup::ByName         ? "name"
                       : lookup == Lookup::FillRoom     ? "fill"
                       : lookup == Lookup::FillRoomMore ? "more"
                                                        : "create";
    Reply r = I.Run(kCheckScript,
                    {fmt::format("hw:joins:{}", address), target, fmt::format("hw:misses:{}", address), "hw:misses"},
                    {what, Number(l.joinBurst), Number(l.joinsPerSecond), Number(l.missBurst),
                     Number(l.missesPerSecond), Number(l.sharedMissBurst), Number(l.sharedMissesPerSecond),
                     SessionKey(region, version, "")});
    CheckResult out;
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0) {
        if (r) I.Drop("the directory's answer to a join check had an unknown shape");
        return out;
    }
    const std::string_view status = Text(r->element[0]);
    out.status = status == "ok"            ? Status::Ok
                 : status == "limited"     ? Status::Limited
                 : status == "misslimited" ? Status::MissLimited
                                           : Status::Unreachable;
    // A scan brings up to eight entries, highest player count first, out of the top sixteen names.
    // One that EntryOf cannot read is left out and the rest are kept.
    for (std::size_t i = 1; i < r->elements; ++i)
        if (auto e = EntryOf(r->element[i])) out.entries.push_back(std::move(*e));
    return out;
}

// Takes the first name whose key is free, in one script, so two relays cannot claim the same name.
// If the answer is lost, the claim may still stand on the server until it expires.
SessionDirectory::ClaimResult RedisDirectory::Claim(const DirectoryEntry& entry, const std::vector<std::string>& names) {
    Impl& I = *impl_;
    ClaimResult out;
    if (names.empty()) return out;
    std::vector<std::string> keys{OpenListKey(entry.region, entry.appVersion)};
    for (const auto& n : names) keys.push_back(SessionKey(entry.region, entry.appVersion, n));
    auto fields = EntryFields(entry);
    // The script writes the name it picked ahead of the other fields; entry.name left among them
    // would come later in the same HSET and overwrite it.
    std::erase_if(fields, [](const auto& f) { return f.first == "name"; });
    // The field count tells the script where the names start: with 3 fields the pairs fill ARGV[5]
    // to ARGV[10], and the first name is ARGV[11].
    std::vector<std::string> args{I.ExpiryMs(), Impl::Listed(entry) ? "1" : "0", std::to_string(entry.players),
                                  std::to_string(fields.size())};
    for (auto& [k, v] : fields) {
        args.push_back(k);
        args.push_back(v);
    }
    args.insert(args.end(), names.begin(), names.end());
    Reply r = I.Run(kClaimScript, keys, args);
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0 || r->element[0]->type != REDIS_REPLY_INTEGER) {
        if (r) I.Drop("the directory's answer to a claim had an unknown shape");
        return out;
    }
    out.status = Status::Ok;
    // The script counts names from 1 and claimed counts from 0, so an answer of 2 claims names[1].
    // An answer of 0 means none was free and brings the entry holding the first name.
    const long long index = r->element[0]->integer;
    if (index >= 1 && static_cast<std::size_t>(index) <= names.size())
        out.claimed = static_cast<std::size_t>(index - 1);
    else if (r->elements > 1)
        out.holder = EntryOf(r->element[1]);
    return out;
}

// True says the server answered, not that the entry changed: the script's 2, for a missing entry
// or one held by another relay, counts as true as well.
bool RedisDirectory::Update(const DirectoryEntry& entry) {
    return impl_->Run(kUpsertScript, impl_->UpsertKeys(entry), impl_->UpsertArgs(entry, "update")) != nullptr;
}

// Deletes the hash and the open-list name together. If the hash is already gone the script stops
// before touching the list, and a later scan that meets the name clears it.
bool RedisDirectory::Remove(const DirectoryEntry& entry) {
    return impl_->Run(kUpsertScript, impl_->UpsertKeys(entry), impl_->UpsertArgs(entry, "remove")) != nullptr;
}

// A plain ZREM with no check of who holds the session; the session's hash stays. The outcome is
// not reported to the caller.
void RedisDirectory::Unlist(std::string_view region, std::string_view version, std::string_view name) {
    Impl& I = *impl_;
    if (I.Ready()) I.Command({"ZREM", OpenListKey(region, version), std::string(name)});
}

std::optional<std::vector<SessionDirectory::Renewal>> RedisDirectory::Heartbeat(
    std::string_view relay, const std::vector<DirectoryEntry>& sessions) {
    Impl& I = *impl_;
    std::vector<std::vector<std::string>> commands;
    // The relay's own key goes first, so its sessions already read as alive when they are renewed.
    // It also gives a successful pipeline at least one reply, so an empty result means failure
    // even with no sessions.
    commands.push_back({"SET", RelayKey(relay), "1", "PX", I.ExpiryMs()});
    for (const DirectoryEntry& e : sessions) commands.push_back(I.Eval(kUpsertScript, I.UpsertKeys(e), I.UpsertArgs(e, "renew")));
    std::vector<Reply> replies = I.Pipeline(commands);
    if (replies.empty()) return std::nullopt;
    std::vector<Renewal> out;
    // Reply 0 belongs to SET, so reply i answers sessions[i - 1]. A script answer of 0 is Renewed,
    // 1 is Registered for an entry that had gone and was written back, and the rest is
    // HeldElsewhere.
    for (std::size_t i = 1; i < replies.size(); ++i) {
        const redisReply* r = replies[i].get();
        const long long v = r->type == REDIS_REPLY_INTEGER ? r->integer : 2;
        out.push_back(v == 0 ? Renewal::Renewed : v == 1 ? Renewal::Registered : Renewal::HeldElsewhere);
    }
    return out;
}

std::string RedisDirectory::LastError() const {
    return impl_->error;
}
std::uint64_t RedisDirectory::RoundTrips() const {
    return impl_->roundTrips;
}

}  // namespace hw
