/*
 * Builds the arena's fixed models once and adds them, with or without the crowd, to a render list.
 * A score text goes through SetScoreText, which parses it and passes the numbers to SetScore,
 * which in turn gives the screen's material a new texture. Emit only reads this state, so a score
 * must be set before the frame that should show it.
 */
#include "scene/models/ArenaSet.h"

#include <charconv>

namespace hw::render {

ArenaSet::ArenaSet(std::uint32_t crowdSeed)
    : court_(BuildCourt()),
      arena_(BuildArena()),
      lobby_(BuildLobby()),
      redHoop_(BuildHoop(true)),
      blueHoop_(BuildHoop(false)),
      crowd_(crowdSeed) {}

void ArenaSet::SetScore(int scoreRed, int scoreBlue) {
    // Both stored scores start at -1, so even a first 0 : 0 gets past this test and is drawn.
    if (scoreRed == scoreRed_ && scoreBlue == scoreBlue_) return;
    scoreRed_ = scoreRed;
    scoreBlue_ = scoreBlue;
    if (ModelPart* screen = arena_.Find("ScoreboardScreen"))
        screen->material->SetTexture("_MainTex", ScoreboardTexture(scoreRed, scoreBlue));
}

// For "12 - 7" the separator is found at 2, red is read from "12" and blue from position 5. Both
// must parse before the score changes.
bool ArenaSet::SetScoreText(std::string_view text) {
    const std::size_t dash = text.find(" - ");
    if (dash == std::string_view::npos) return false;
    auto number = [](std::string_view digits, int& out) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        // from_chars stops at the first character that is not a digit, so the end test rejects
        // "7x"; empty text fails with an error code.
        return ec == std::errc() && end == digits.data() + digits.size() && out >= 0;
    };
    int red = 0, blue = 0;
    if (!number(text.substr(0, dash), red) || !number(text.substr(dash + 3), blue)) return false;
    SetScore(red, blue);
    return true;
}

void ArenaSet::Emit(RenderList& list, bool withCrowd) const {
    court_.Emit(list);
    // Seats with a spectator on them are drawn by the crowd, not twice.
    for (const ModelPart& part : arena_.parts) {
        if (withCrowd && part.name == "Seats")
            crowd_.EmitFreeSeats(list, part.material);
        else
            list.Add(part.mesh, part.material, part.local, part.castShadow, part.blobShadow);
    }
    lobby_.Emit(list);
    redHoop_.Emit(list);
    blueHoop_.Emit(list);
    if (withCrowd) crowd_.Emit(list);
}

Bounds ArenaSet::SolidBounds(std::string_view part) const {
    Bounds b;
    for (const Model* m : {&court_, &arena_, &lobby_, &redHoop_, &blueHoop_})
        for (const ModelPart& p : m->parts)
            if (p.solid == part) b.Add(p.mesh->ComputeBounds().Transformed(p.local));
    return b;
}

}  // namespace hw::render
