#pragma once
// Rooms of headless game clients on the autopilot, playing on a real hoopwire-relay through the
// impairment proxy, and the judgement of what they logged: crashes, kicks, a ball nobody plays,
// and whether every client of a room saw the same goals and the same final score.
#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ImpairProxy.h"

namespace hw::soak {

// What one client process left behind.
struct ClientLog {
    std::string name;                   // for messages: "room 3 match 1 client 2"
    std::vector<nlohmann::json> events; // its event log
    double startedAt = 0;               // wall seconds (the soak's clock) when it was started
    int status = 0;                     // exit status; 128 + signal when killed; -1 when it hung
};

struct MatchVerdict {
    int clients = 0;
    int goals = 0;            // goals in the fullest client's log
    bool ended = false;       // a client logged the game's end
    int scoreBlue = 0, scoreRed = 0;
    bool agree = true;
    std::vector<std::string> problems;  // each disagreement, kick, crash or stall, in words
    int kicks = 0, tamperKicks = 0, crashes = 0, hung = 0, lost = 0;
    int joinsFailed = 0;     // clients that gave up before their session began
    int uncountedGoals = 0;  // goal sequences a client played that changed no score
    double longestHold = 0;         // seconds one character held the ball without a break
    double longestWithoutGoal = 0;  // seconds of play with no goal, start to first goal included
    double longestLoose = 0;        // seconds in which no character of the room held the ball
};

// `inFlight`: seconds around a client's start and end within which a goal it missed was still on
// its way (it joined after it, or left before it arrived); any other difference is a disagreement.
// `stuckSeconds`: a stretch this long in which no character held the ball is a stuck ball (as is
// one character holding it for half a minute).
MatchVerdict JudgeMatch(const std::vector<ClientLog>& clients, double inFlight, double stuckSeconds);

struct SoakOptions {
    int rooms = 2;
    int clientsPerRoom = 4;
    double seconds = 30;
    Impairment impairment;
    std::uint64_t seed = 1;
    std::string level = "hard";  // the autopilot's
    std::string binDir;          // where hoopwire and hoopwire-relay are
    std::string outDir;          // logs of every process
    double inFlight = 4;
    double stuckSeconds = 60;
};

struct SoakReport {
    int rooms = 0, matches = 0, clients = 0, goals = 0, matchesEnded = 0, matchesAgreeing = 0;
    int kicks = 0, tamperKicks = 0, crashes = 0, hung = 0, lost = 0, stuck = 0, uncountedGoals = 0;
    int joinsFailed = 0;
    bool relayCrashed = false;
    int relayStrikes = 0, relayKicks = 0, relayTakeovers = 0, relayReachRefusals = 0;
    double longestHold = 0, longestWithoutGoal = 0, longestLoose = 0;
    ImpairProxy::Counts packets;
    std::vector<std::string> problems;
    bool clean() const {
        return problems.empty() && !relayCrashed && matches > 0 && matchesAgreeing == matches;
    }
};

// Runs the soak; `progress` gets a line as each match ends. Throws std::runtime_error when the
// relay or a path cannot be set up at all.
SoakReport RunSoak(const SoakOptions& options, std::ostream& progress);

void PrintReport(const SoakReport& r, std::ostream& out);

}  // namespace hw::soak
