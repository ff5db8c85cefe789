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
    return "Unknown";
}

}  // namespace hw
