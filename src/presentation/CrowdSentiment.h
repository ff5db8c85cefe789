#pragma once
// The stands' crowd animation as the match drives it: idle (everyone sits) or cheer (everyone
// cheers or claps). It records the current mood and every request; the crowd's figures follow it
// once the crowd is drawn.
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace hw {

class CrowdSentiment : public Behaviour {
public:
    enum class Mood { Idle, Cheer };

    void Idle() { Set(Mood::Idle, "Idle"); }
    void Cheer() { Set(Mood::Cheer, "Cheer"); }

    Mood mood() const { return mood_; }
    const std::vector<std::string>& requests() const { return requests_; }

private:
    void Set(Mood m, const char* name) {
        mood_ = m;
        requests_.emplace_back(name);
    }
    Mood mood_ = Mood::Idle;
    std::vector<std::string> requests_;
};

}  // namespace hw
