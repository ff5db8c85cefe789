#pragma once
// The arena as both the window's world view and the showcase draw it: court, stands and roof,
// lobby balcony, both hoops and the crowd in the seats, with the scoreboard's screen.
#include <cstdint>
#include <string_view>

#include "scene/models/CrowdModel.h"
#include "scene/models/Models.h"
#include "platform/render/RenderList.h"

namespace hw::render {

class ArenaSet {
public:
    explicit ArenaSet(std::uint32_t crowdSeed = 1);

    CrowdModel& crowd() { return crowd_; }
    // The centre-hung screen shows this score (rebuilt only when it changes).
    void SetScore(int scoreRed, int scoreBlue);
    // The score as the match shows it in the arena ("Red - Blue"); other text leaves the screen.
    bool SetScoreText(std::string_view text);
    int ShownRed() const { return scoreRed_; }
    int ShownBlue() const { return scoreBlue_; }
    // Without the crowd every seat is drawn empty.
    void Emit(RenderList& list, bool withCrowd = true) const;
    // Where the drawn meshes of a court layout part are, in the world (empty for an unseen part).
    Bounds SolidBounds(std::string_view part) const;

private:
    Model court_, arena_, lobby_, redHoop_, blueHoop_;
    CrowdModel crowd_;
    int scoreRed_ = -1, scoreBlue_ = -1;
};

}  // namespace hw::render
