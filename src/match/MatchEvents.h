#pragma once
// What the match announces to the rest of this client (HUD, sound, crowd, portal, menu). Each
// signal fires on every client at the moment the match takes the step, in the frame it happens.
#include <string>
#include <vector>

#include "common/Signal.h"
#include "platform/net/NetTypes.h"

namespace hw {

struct SessionInfo;

// The end screen's result.
struct MatchResult {
    std::string text;  // who won
    int scoreBlue = 0;
    int scoreRed = 0;
    std::vector<std::string> mvps;  // the nicknames of the best scorers
};

struct MatchEvents {
    // The match object is live in a session, single-player or not (the local character is
    // spawned by then).
    Signal<const SessionInfo&, bool> joined;
    // The kick-off, or the end screen's when a side has won (`text` is "START!" or who won).
    Signal<const std::string&, bool> kickOff;
    // The kick-off has been taken (after the end screen's result when a side has won).
    Signal<const std::string&> kickOffTaken;
    // This client sees the match under way (once a session, in the frame the flag arrives).
    Signal<> gameStarted;
    // An accepted goal, before the score changes.
    Signal<bool, int> goalScored;
    // The goal has been taken in: its side and value; whether this client's scores already count
    // it (the master, which just added it, or a match won before it); the scores (Blue, Red) now.
    Signal<bool, int, bool, int, int> goalTaken;
    // Every rendered frame while live: the scores (Blue, Red) this client's copy holds.
    Signal<int, int> scoresHeld;
    // The restart this client ran: the side that scored, who gets the ball (none when it is put
    // down loose; a bot's is the client that simulates it) and that character's nickname.
    Signal<bool, PlayerRef, const std::string&> restartServed;
    // The goal's board animation gives way to the restart (a deciding goal lingers longer).
    Signal<> goalTransition;
    // The restart: everyone back to a spawn point; the goal sequence is over.
    Signal<> goalSequenceOver;
    // The board shows these scores (Blue, Red) from now on.
    Signal<int, int> scoresShown;
    // A side has won: the end screen.
    Signal<> gameEnded;
    // This client's own character is among the game's best scorers (once, at the end screen).
    Signal<> localPlayerMvp;
    // The end screen's result, once every character has its score shown.
    Signal<const MatchResult&> result;
    // A banner notice for the given seconds, then its end.
    Signal<const std::string&, float> notice;
    Signal<> noticeOver;
    // The crowd cheers (only while the crowd is shown).
    Signal<> cheer;
    // A fresh round trip to the relay, in milliseconds.
    Signal<double> ping;
    // Sides as counted in the scene (Blue, Red).
    Signal<int, int> teamCounts;
    // The invite hint: alone in a private room.
    Signal<bool> aloneInPrivateRoom;
    // The session has a free place again (true) or is full (false); desktop build only.
    Signal<bool, const SessionInfo&> sessionHasRoom;
    // The match leaves the session by itself: true when play was still on (no character after
    // the start), false once the end screen is over.
    Signal<bool> leaving;
};

}  // namespace hw
