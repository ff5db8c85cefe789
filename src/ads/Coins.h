#pragma once
// The menu's rewarded-ad button and its cooldown label: on desktop builds the button hides while
// the portal's rewarded-ad cooldown runs and the label counts it down in whole seconds; the
// button's holder shows exactly while one of the screens it belongs to shows.
#include <vector>

#include "platform/engine/Component.h"

namespace hw {

class CrazyAds;
class Options;
class Text;
class Widget;

class Coins : public Behaviour {
public:
    std::vector<Widget*> requiredObjects;
    Widget* target = nullptr;
    Widget* watchadButton = nullptr;
    Text* cooldown = nullptr;

    void Update() override;

private:
    Options* options_ = nullptr;
    CrazyAds* crazyAds_ = nullptr;
    bool found_ = false;
};

}  // namespace hw
