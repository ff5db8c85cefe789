/*
 * Runs a relay and many headless game clients over a bad network, then checks from the clients'
 * event logs that they all lived through the same match. RunSoak starts the relay, puts
 * ImpairProxy in front of it and gives each room a thread; a room plays matches in a row, each
 * with new processes. When the processes of a match have ended, their logs go to JudgeMatch, which
 * takes the log with the most goals as reference and holds the others to it. The verdicts are
 * added up under a mutex into one report, which PrintReport writes out.
 */
#include "Soak.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hw::soak {

namespace {

// The time of an event that was not logged: it falls away in std::min and makes "earlier than"
// tests true.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kStuckHold = 30.0;  // seconds: the autopilot shoots or passes long before

// ---------------------------------------------------------------------------------[judging]
struct Goal {
    int blue = 0, red = 0, score = 0;
    bool blueScored = false;
    double at = 0;  // wall seconds
};

// In Match, startedAt comes from the soak's own clock, taken just before the process is spawned,
// so times from different clients can be compared. A line without t counts as the start.
double WallOf(const ClientLog& c, const nlohmann::json& e) {
    return c.startedAt + e.value("t", 0.0);
}

// The goals that changed the score. A goal line with the score as it was is a goal sequence
// this client played that no master counted (it reported a goal the relay did not pass on).
std::vector<Goal> GoalsOf(const ClientLog& c, std::vector<Goal>* uncounted = nullptr) {
    std::vector<Goal> goals;
    for (const auto& e : c.events) {
        if (e.value("ev", "") != "goal") continue;
        const Goal g{e.value("scoreBlue", -1), e.value("scoreRed", -1), e.value("score", 0),
                     e.value("blueScored", false), WallOf(c, e)};
        // The score before the first goal is 0:0. Lines for 2:0, 2:0 and 2:3 give two goals and
        // one uncounted, the second.
        const bool same = goals.empty() ? g.blue + g.red == 0 : goals.back().blue == g.blue && goals.back().red == g.red;
        if (!same)
            goals.push_back(g);
        else if (uncounted)
            uncounted->push_back(g);
    }
    return goals;
}

double FirstWall(const ClientLog& c, std::string_view ev) {
    for (const auto& e : c.events)
        if (e.value("ev", "") == ev) return WallOf(c, e);
    return kNever;
}

double EndOf(const ClientLog& c) {
    return c.events.empty() ? c.startedAt : WallOf(c, c.events.back());
}

const nlohmann::json* Ending(const ClientLog& c) {
    for (const auto& e : c.events)
        if (e.value("ev", "") == "game_ended") return &e;
    return nullptr;
}

std::string Score(int blue, int red) {
    return fmt::format("Blue {} Red {}", blue, red);
}

// Seconds of the longest run of the client's own character holding the ball.
double LongestHold(const ClientLog& c) {
    // The defaults differ, -1 here and -2 below, so a line without a player never matches a client
    // that never learned its own number.
    std::int64_t self = -1;
    for (const auto& e : c.events)
        if (e.value("ev", "") == "session_started") {
            self = e.value("player", std::int64_t{-1});
            break;
        }
    // since is -1 while the ball is not held. Holding lines at 10, 12 and 15 s and then one
    // without the ball give 5 s: time after the last holding line is not counted.
    double longest = 0, since = -1;
    for (const auto& e : c.events) {
        if (e.value("ev", "") != "player_state" || e.value("player", std::int64_t{-2}) != self) continue;
        const double t = e.value("t", 0.0);
        if (e.value("holding", false)) {
            if (since < 0) since = t;
            longest = std::max(longest, t - since);
        } else {
            since = -1;
        }
    }
    return longest;
}

// A disagreement means the clients saw different matches and clears agree; other problems are
// listed without touching it.
void Problem(MatchVerdict& v, std::string text, bool disagreement) {
    v.problems.push_back(std::move(text));
    if (disagreement) v.agree = false;
}

// Sorts a client's leaving by reason: a connection lost before session_started is a failed join,
// after it a lost session, and any other reason but Ok a kick. The exit status is looked at
// separately, in the form StatusOf gives it, where 139 means death by signal 11.
void JudgeProcess(const ClientLog& c, MatchVerdict& v) {
    bool started = false;
    for (const auto& e : c.events) {
        const std::string ev = e.value("ev", "");
        if (ev == "session_started") started = true;
        if (ev != "left") continue;
        const std::string reason = e.value("reason", "");
        if (reason == "Ok") continue;
        if (!started && (reason == "ConnectionLost" || reason == "ConnectionTimeout")) {
            ++v.joinsFailed;
            Problem(v, fmt::format("{} could not join within its wait ({})", c.name, reason), false);
        } else if (reason == "ConnectionLost" || reason == "ConnectionTimeout") {
            ++v.lost;
            Problem(v, fmt::format("{} lost its session ({})", c.name, reason), false);
        } else {
            ++v.kicks;
            if (reason == "Tampered") ++v.tamperKicks;
            Problem(v, fmt::format("{} was sent away: {}", c.name, reason), false);
        }
    }
    if (c.status == -1) {
        ++v.hung;
        Problem(v, fmt::format("{} did not end by its deadline", c.name), false);
    } else if (c.status >= 128) {
        ++v.crashes;
        Problem(v, fmt::format("{} died of signal {}", c.name, c.status - 128), false);
    } else if (c.status != 0 && v.lost == 0 && v.kicks == 0 && v.joinsFailed == 0) {
        ++v.lost;
        Problem(v, fmt::format("{} exited {}", c.name, c.status), false);
    }
}

}  // namespace

// Judges the clients against each other, as there is no outside record of the match. inFlight is
// the grace in seconds for news still on its way when a client joined or left; stuckSeconds is how
// long the ball may go unheld before that is reported.
MatchVerdict JudgeMatch(const std::vector<ClientLog>& clients, double inFlight, double stuckSeconds) {
    MatchVerdict v;
    v.clients = static_cast<int>(clients.size());
    if (clients.empty()) return v;
    for (const auto& c : clients) {
        JudgeProcess(c, v);
        v.longestHold = std::max(v.longestHold, LongestHold(c));
    }
    std::vector<std::vector<Goal>> goals;
    for (const auto& c : clients) {
        std::vector<Goal> uncounted;
        goals.push_back(GoalsOf(c, &uncounted));
        for (const Goal& g : uncounted) {
            ++v.uncountedGoals;
            Problem(v, fmt::format("{} played a goal that was never counted (at {}, {:.1f} s)", c.name,
                                   Score(g.blue, g.red), g.at),
                    false);
        }
    }
    // Of logs with equally many goals the first stays the reference. goals keeps the order of
    // clients, so ref is an index into both.
    std::size_t ref = 0;
    for (std::size_t i = 1; i < clients.size(); ++i)
        if (goals[i].size() > goals[ref].size()) ref = i;
    const std::vector<Goal>& r = goals[ref];
    const ClientLog& rc = clients[ref];
    v.goals = static_cast<int>(r.size());

    // Every client's goals are one unbroken stretch of the fullest log; what it lacks at either
    // end happened before it was in the session or was still on its way when it left.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (i == ref) continue;
        const ClientLog& c = clients[i];
        const double start = FirstWall(c, "session_started"), end = EndOf(c);
        std::vector<std::size_t> at;
        for (const Goal& g : goals[i]) {
            // Goals are matched by the running score, not by time, since clients may log the same
            // goal at different moments. The scoring side and the points must fit too.
            auto it = std::find_if(r.begin(), r.end(), [&](const Goal& x) { return x.blue == g.blue && x.red == g.red; });
            if (it == r.end() || it->blueScored != g.blueScored || it->score != g.score) {
                Problem(v, fmt::format("{} logged a goal to {} that {} did not", c.name, Score(g.blue, g.red), rc.name),
                        true);
                continue;
            }
            at.push_back(static_cast<std::size_t>(it - r.begin()));
        }
        // at holds positions in the reference. If that has 2:0, 2:2, 4:2 and 4:5 and the client
        // only 2:2 and 4:5, at is 1, 3, and a gap is reported before 4:5.
        for (std::size_t k = 1; k < at.size(); ++k)
            if (at[k] != at[k - 1] + 1)
                Problem(v, fmt::format("{} has a gap before the goal to {}", c.name, Score(r[at[k]].blue, r[at[k]].red)),
                        true);
        // If nothing matched, the whole reference counts as missing; otherwise goals between first
        // and last are left to the gap check above. In its example first is 1 and last is 4, so
        // only 2:0 is examined here.
        const std::size_t first = at.empty() ? r.size() : at.front();
        const std::size_t last = at.empty() ? 0 : at.back() + 1;
        for (std::size_t k = 0; k < r.size(); ++k) {
            const bool before = k < first, after = k >= last && !at.empty();
            const bool missing = at.empty() || before || after;
            if (!missing) continue;
            // A goal may be missing at the front if it fell before the join plus inFlight, at the
            // back if after the end minus inFlight. With inFlight 5 and a session from 60 to 200
            // s, a first goal at 63 s or a last one at 197 s is excused, a first one at 70 s is
            // not. A client that never got a session has an infinite start, so without goals it
            // owes none.
            const bool explained = (r[k].at < start + inFlight && (before || at.empty())) ||
                                   (r[k].at > end - inFlight && (after || at.empty()));
            if (!explained)
                Problem(v, fmt::format("{} never logged the goal to {} (in the session {:.1f}-{:.1f} s, goal at {:.1f} s)",
                                       c.name, Score(r[k].blue, r[k].red), start, end, r[k].at),
                        true);
        }
    }

    // The final score: the same on every client that saw the end, and the last goal it logged.
    const nlohmann::json* firstEnd = nullptr;
    double endedAt = kNever;
    for (const auto& c : clients)
        if (const nlohmann::json* e = Ending(c)) {
            if (!firstEnd) firstEnd = e;
            endedAt = std::min(endedAt, WallOf(c, *e));
        }
    if (firstEnd) {
        v.ended = true;
        v.scoreBlue = firstEnd->value("scoreBlue", -1);
        v.scoreRed = firstEnd->value("scoreRed", -1);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const ClientLog& c = clients[i];
            const nlohmann::json* e = Ending(c);
            if (!e) {
                // A client whose log stops soon after the end may have left before the news came.
                // With the end at 300 s and inFlight 5, a log running to 303 s is excused, one to
                // 310 s is not.
                if (EndOf(c) > endedAt + inFlight)
                    Problem(v, fmt::format("{} never logged the game's end", c.name), true);
                continue;
            }
            const int blue = e->value("scoreBlue", -1), red = e->value("scoreRed", -1);
            if (blue != v.scoreBlue || red != v.scoreRed)
                Problem(v, fmt::format("{} ended at {}, another client at {}", c.name, Score(blue, red),
                                       Score(v.scoreBlue, v.scoreRed)),
                        true);
            // Clients can agree on a final score that does not follow from one client's own last
            // goal, so that is checked as well.
            if (!goals[i].empty() && (goals[i].back().blue != blue || goals[i].back().red != red))
                Problem(v, fmt::format("{} ended at {} after its last goal to {}", c.name, Score(blue, red),
                                       Score(goals[i].back().blue, goals[i].back().red)),
                        true);
        }
    } else if (!r.empty()) {
        // Nobody logged the end, so the score so far comes from the reference's last goal, and
        // v.ended is not set.
        v.scoreBlue = r.back().blue;
        v.scoreRed = r.back().red;
    }

    // Play without a goal, on the fullest log: from its start, between goals, to its end.
    double from = FirstWall(rc, "game_started");
    if (from == kNever) from = FirstWall(rc, "session_started");
    if (from != kNever) {
        // EndOf is finite, so an endedAt that is still infinite drops out here.
        const double until = std::min(endedAt, EndOf(rc));
        for (const Goal& g : r) {
            v.longestWithoutGoal = std::max(v.longestWithoutGoal, g.at - from);
            from = g.at;
        }
        v.longestWithoutGoal = std::max(v.longestWithoutGoal, until - from);
    }
    // A ball in play is picked up again and again; a long stretch in which no character held it
    // is a ball nobody can reach or whose authority nobody can take.
    std::vector<double> held;
    for (const auto& c : clients) {
        std::int64_t self = -1;
        for (const auto& e : c.events) {
            const std::string ev = e.value("ev", "");
            if (ev == "session_started" && self < 0) self = e.value("player", std::int64_t{-1});
            if (ev == "player_state" && e.value("player", std::int64_t{-2}) == self && e.value("holding", false))
                held.push_back(WallOf(c, e));
        }
    }
    // The logs were appended one after another, and the walk below needs the times in order to
    // stop at the first one past the end.
    std::sort(held.begin(), held.end());
    double from2 = FirstWall(rc, "game_started");
    if (from2 == kNever) from2 = FirstWall(rc, "session_started");
    if (from2 != kNever) {
        const double until = std::min(endedAt, EndOf(rc));
        // With play from 10 to 45 s and holding lines at 14, 15 and 40 s the gaps are 4, 1, 25 and
        // 5, so longestLoose is 25.
        for (double t : held) {
            if (t > until) break;
            if (t > from2) v.longestLoose = std::max(v.longestLoose, t - from2);
            // Holds logged before play began must not pull the start back.
            from2 = std::max(from2, t);
        }
        v.longestLoose = std::max(v.longestLoose, until - from2);
    }
    if (v.longestLoose > stuckSeconds)
        Problem(v, fmt::format("nobody held the ball for {:.0f} s (stuck?)", v.longestLoose), false);
    if (v.longestHold > kStuckHold)
        Problem(v, fmt::format("a character held the ball for {:.0f} s (a stuck ball?)", v.longestHold), false);
    return v;
}

// ---------------------------------------------------------------------------------[running]
namespace {

using Clock = std::chrono::steady_clock;

// Parsing without exceptions gives a discarded value for a bad line, such as one cut off when a
// client was killed, and is_object drops it.
std::vector<nlohmann::json> ReadEvents(const std::string& path) {
    std::vector<nlohmann::json> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object()) events.push_back(std::move(j));
    }
    return events;
}

// A file that does not exist yet gives an empty string, which lets RelayPort and WaitForSession
// poll with it.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the program at exactly this path, without a search through PATH, and returns its pid or
// -1. Both output files are emptied first. The caller has to reap the process with waitpid.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& out,
            const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Folds exit and signal into one number, as a shell does: exit 3 stays 3, signal 11 becomes 139.
// JudgeProcess takes 128 off again to name the signal.
int StatusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

// The exit status, or -1 after killing it at the deadline.
int WaitFor(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int raw = 0;
        // Asked before the deadline is looked at, so a process that has already ended gives its
        // real status even if its turn comes late; Match waits for its clients one by one.
        const pid_t r = waitpid(pid, &raw, WNOHANG);
        if (r == pid) return StatusOf(raw);
        if (r < 0) return -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed process is reaped, so no zombie stays behind.
            waitpid(pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Each client process its own loopback address: 127.a.b.c, never ending in 0.
std::string SourceAddress(int index) {
    return fmt::format("127.{}.{}.{}", 1 + index / 62500, (index / 250) % 250, 1 + index % 250);
}

// Counts without overlap. what must not be empty, or the search would never move on.
int CountOf(const std::string& text, std::string_view what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// One run, from starting the relay to the report. Room threads share the proxy, the client
// counter, the report and the progress stream; mutex_ guards the last three, while ImpairProxy has
// a lock of its own. The options are held by reference and must outlive the object.
class Soak {
public:
    Soak(const SoakOptions& o, std::ostream& progress) : o_(o), progress_(progress) {}

    SoakReport Run() {
        namespace fs = std::filesystem;
        fs::create_directories(o_.outDir);
        begin_ = Clock::now();
        end_ = begin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o_.seconds));
        const std::string relayOut = o_.outDir + "/relay.out", relayErr = o_.outDir + "/relay.err";
        const pid_t relay = Spawn(o_.binDir + "/hoopwire-relay", {"--port", "0", "--log-level", "info"}, relayOut, relayErr);
        if (relay < 0) throw std::runtime_error("cannot start " + o_.binDir + "/hoopwire-relay");
        setpriority(PRIO_PROCESS, static_cast<id_t>(relay), kNetworkNice);
        const int port = RelayPort(relayOut, relay);
        if (port <= 0) {
            kill(relay, SIGKILL);
            waitpid(relay, nullptr, 0);
            throw std::runtime_error("the relay never said where it listens (" + relayErr + ")");
        }
        proxy_.emplace(o_.impairment, o_.seed, static_cast<std::uint16_t>(port));
        std::vector<std::thread> rooms;
        for (int r = 0; r < o_.rooms; ++r) rooms.emplace_back([this, r] { Room(r); });
        for (auto& t : rooms) t.join();
        // With the room threads joined, report_ needs no lock from here on. The counts have to be
        // taken before the proxy is destroyed.
        report_.packets = proxy_->counts();
        proxy_.reset();
        // A relay that is gone before it is asked to stop has crashed.
        int raw = 0;
        if (waitpid(relay, &raw, WNOHANG) == relay) {
            report_.relayCrashed = true;
            report_.problems.push_back(fmt::format("the relay ended by itself (status {})", StatusOf(raw)));
        } else {
            kill(relay, SIGTERM);
            // Anything but exit 0 within ten seconds counts as a crash, including the -1 that
            // WaitFor returns after killing the process.
            const int status = WaitFor(relay, Clock::now() + std::chrono::seconds(10));
            if (status != 0) {
                report_.relayCrashed = true;
                report_.problems.push_back(fmt::format("the relay stopped with status {}", status));
            }
        }
        // Read after the relay has ended, so its log is complete. The counts below depend on the
        // exact wording of its lines.
        const std::string log = ReadText(relayErr);
        report_.relayStrikes = CountOf(log, ") refused: ");
        report_.relayKicks = CountOf(log, " kicked: ");
        report_.relayTakeovers = CountOf(log, " takes over");
        report_.relayReachRefusals = CountOf(log, " refused object ");
        report_.rooms = o_.rooms;
        return report_;
    }

private:
    double Now() const { return std::chrono::duration<double>(Clock::now() - begin_).count(); }

    int RelayPort(const std::string& out, pid_t relay) {
        for (int i = 0; i < 200; ++i) {
            const std::string text = ReadText(out);
            const auto at = text.find("listening on 127.0.0.1:");
            // The newline must be there too, or a half-written line could give 5 for port 50123.
            // 23 is the length of the searched text, so atoi starts at the port.
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                return std::atoi(text.c_str() + at + 23);
            if (waitpid(relay, nullptr, WNOHANG) == relay) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // One room: matches one after another, each with fresh client processes, until time is up.
    void Room(int room) {
        for (int match = 0;; ++match) {
            const double remaining = o_.seconds - Now();
            // A further match needs 30 s left; the first is played with anything above 1 s.
            if (match > 0 && remaining < 30) break;
            if (remaining <= 1) break;
            std::vector<ClientLog> logs = Match(room, match);
            const MatchVerdict v = JudgeMatch(logs, o_.inFlight, o_.stuckSeconds);
            std::lock_guard lock(mutex_);
            Add(v);
            progress_ << fmt::format("room {} match {}: {} clients, {} goals, {}{}, {}{}\n", room, match, v.clients,
                                     v.goals, v.ended ? "ended " : "at ", Score(v.scoreBlue, v.scoreRed),
                                     v.agree ? "all agree" : "DISAGREE",
                                     v.problems.empty() ? "" : fmt::format(" ({} problems)", v.problems.size()));
            progress_.flush();
        }
    }

    std::vector<ClientLog> Match(int room, int match) {
        // Seed, room and match make the code unique within a run, so matches do not meet in one
        // session.
        const std::string code = fmt::format("soak-{}-{}-{}", o_.seed, room, match);
        const std::string dir = fmt::format("{}/room{}/match{}", o_.outDir, room, match);
        std::filesystem::create_directories(dir);
        struct Running {
            pid_t pid;
            std::uint16_t port;
            std::string events;
        };
        std::vector<Running> running;
        std::vector<ClientLog> logs;
        for (int c = 0; c < o_.clientsPerRoom; ++c) {
            int index;
            {
                std::lock_guard lock(mutex_);
                // Counts from 1 over all rooms, so no two clients share an address or a seed.
                index = ++clientsMade_;
            }
            std::string error;
            const std::uint16_t port = proxy_->AddPath(SourceAddress(index), &error);
            if (port == 0) throw std::runtime_error("a proxy path failed: " + error);
            // Rounded down to a tenth, so 123.47 becomes 123.4, but never below 1 s. Clients
            // started later get less time, so that all aim for the same end.
            const double seconds = std::max(1.0, std::floor((o_.seconds - Now()) * 10) / 10);
            const std::string events = fmt::format("{}/client{}.events", dir, c);
            const std::vector<std::string> args{
                "--headless", "--mode",   "code",  "--session", code, "--relay", fmt::format("127.0.0.1:{}", port),
                "--team",     c % 2 ? "blue" : "red", "--seconds", fmt::format("{:.1f}", seconds),
                "--events",   events,     "--profile", ":memory:", "--autopilot", o_.level,
                "--seed",     std::to_string(o_.seed * 1000003 + static_cast<std::uint64_t>(index))};
            ClientLog log;
            log.name = fmt::format("room {} match {} client {}", room, match, c);
            log.startedAt = Now();
            const pid_t pid = Spawn(o_.binDir + "/hoopwire", args, events + ".out", fmt::format("{}/client{}.err", dir, c));
            if (pid < 0) throw std::runtime_error("cannot start " + o_.binDir + "/hoopwire");
            running.push_back(Running{pid, port, events});
            logs.push_back(std::move(log));
            // The first client makes the session; the others join it once it is there.
            if (c == 0) WaitForSession(events, pid);
        }
        // Clients are told to stop around end_; 40 s more lets them wind up before they count as
        // hung.
        const auto deadline = end_ + std::chrono::seconds(40);
        for (std::size_t i = 0; i < running.size(); ++i) {
            // The path stays open until its client is gone, and the log is read only then, when
            // nothing more is written to it.
            logs[i].status = WaitFor(running[i].pid, deadline);
            proxy_->ClosePath(running[i].port);
            logs[i].events = ReadEvents(running[i].events);
        }
        return logs;
    }

    void WaitForSession(const std::string& events, pid_t pid) {
        // 300 tries of 100 ms are about 30 s. Running out is no error: the other clients are
        // started anyway and their logs show what came of it.
        for (int i = 0; i < 300; ++i) {
            if (ReadText(events).find("\"ev\":\"session_started\"") != std::string::npos) return;
            if (kill(pid, 0) != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The caller holds mutex_. Counts and flags add up, while the longest times keep the maximum
    // over all matches.
    void Add(const MatchVerdict& v) {
        SoakReport& r = report_;
        ++r.matches;
        r.clients += v.clients;
        r.goals += v.goals;
        r.matchesEnded += v.ended;
        r.matchesAgreeing += v.agree;
        r.kicks += v.kicks;
        r.tamperKicks += v.tamperKicks;
        r.crashes += v.crashes;
        r.hung += v.hung;
        r.lost += v.lost;
        r.joinsFailed += v.joinsFailed;
        r.uncountedGoals += v.uncountedGoals;
        // Adds at most one per match, by the same limits JudgeMatch uses for its problem lines.
        r.stuck += v.longestLoose > o_.stuckSeconds || v.longestHold > kStuckHold;
        r.longestLoose = std::max(r.longestLoose, v.longestLoose);
        r.longestHold = std::max(r.longestHold, v.longestHold);
        r.longestWithoutGoal = std::max(r.longestWithoutGoal, v.longestWithoutGoal);
        for (const auto& p : v.problems) r.problems.push_back(p);
    }

    const SoakOptions& o_;
    std::ostream& progress_;
    Clock::time_point begin_, end_;
    std::optional<ImpairProxy> proxy_;
    std::mutex mutex_;
    int clientsMade_ = 0;
    SoakReport report_;
};

}  // namespace

SoakReport RunSoak(const SoakOptions& options, std::ostream& progress) {
    return Soak(options, progress).Run();
}

void PrintReport(const SoakReport& r, std::ostream& out) {
    out << fmt::format("rooms {}, matches {} ({} played to the end), client runs {}\n", r.rooms, r.matches,
                       r.matchesEnded, r.clients);
    out << fmt::format("goals {}; matches whose clients agree on every goal and the score: {} of {}\n", r.goals,
                       r.matchesAgreeing, r.matches);
    out << fmt::format("crashes {}, hung {}, kicks {} (Tampered {}), sessions lost {}, joins given up {}, stuck balls {}\n",
                       r.crashes, r.hung, r.kicks, r.tamperKicks, r.lost, r.joinsFailed, r.stuck);
    out << fmt::format("goals played on one client that no master counted: {}\n", r.uncountedGoals);
    out << fmt::format("longest hold {:.0f} s, longest time nobody held the ball {:.0f} s, longest play without a goal {:.0f} s\n",
                       r.longestHold, r.longestLoose, r.longestWithoutGoal);
    out << fmt::format("relay: {}, strikes {}, kicks {}, master takeovers {}, ball requests out of reach {}\n",
                       r.relayCrashed ? "CRASHED" : "ran throughout", r.relayStrikes, r.relayKicks, r.relayTakeovers,
                       r.relayReachRefusals);
    const auto& p = r.packets;
    // Works back to the packets that came in: of 100 with 10 lost and 5 duplicated, 95 are
    // forwarded, and 95 + 10 - 5 is 100, so the loss is 10.0 %.
    const double seen = static_cast<double>(p.forwarded + p.lost + p.outageLost - p.duplicated);
    out << fmt::format("proxy: {} packets forwarded, {} lost ({:.1f} %), {} duplicated, {} reordered, {} lost in outages\n",
                       p.forwarded, p.lost, seen > 0 ? 100.0 * static_cast<double>(p.lost) / seen : 0.0,
                       p.duplicated, p.reordered, p.outageLost);
    for (const auto& problem : r.problems) out << "problem: " << problem << "\n";
    out << (r.clean() ? "soak: clean\n" : "soak: PROBLEMS\n");
}

}  // namespace hw::soak
