#pragma once
// What the match announces to the rest of this client (HUD, sound, crowd, portal, menu). Each
// signal fires on every client at the moment the match takes the step, in the frame it happens.
#include <string>

#include "common/Signal.h"

namespace hw {

struct SessionInfo;

struct MatchEvents {
    // The match object is live in a session, single-player or not (the local character is
    // spawned by then).
    Signal<const SessionInfo&, bool> joined;
    // The kick-off, or the end screen's when a side has won (`text` is "START!" or who won).
    Signal<const std::string&, bool> kickOff;
    // An accepted goal, before the score changes.
    Signal<bool, int> goalScored;
    // The goal's board animation gives way to the restart (a deciding goal lingers longer).
    Signal<> goalTransition;
    // The restart: everyone back to a spawn point; the goal sequence is over.
    Signal<> goalSequenceOver;
    // The board shows these scores (Blue, Red) from now on.
    Signal<int, int> scoresShown;
    // A side has won: the end screen.
    Signal<> gameEnded;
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
