/*
 * Maps a side to its name and its colour, with an answer even for a number outside the enum.
 */
#include "common/Team.h"

namespace hw {

const char* ToString(Team team) {
    switch (team) {
        case Team::None:
            return "None";
        case Team::Red:
            return "Red";
        case Team::Blue:
            return "Blue";
    }
    // Reached only by a value that matches no case, such as 7.
    return "Unknown";
}

Color TeamColor(Team team) {
    switch (team) {
        case Team::Red:
            return {0.85f, 0.15f, 0.15f, 1.0f};
        case Team::Blue:
            return {0.15f, 0.35f, 0.9f, 1.0f};
        case Team::None:
            break;
    }
    return {0.92f, 0.92f, 0.9f, 1.0f};
}

}  // namespace hw
