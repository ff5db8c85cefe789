#pragma once
// A profile choice sold for coins (a celebration, a pair of glasses): while locked, a padlock over
// the toggle's box takes its clicks, previews the item and opens the shared unlock dialog; paying
// unlocks it for good. The unlocked ids are kept in the store as one comma-separated list, read
// once per run and shared by every item (it outlives scene reloads).
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace hw {

class Button;
class Toggle;
class World;

class UnlockableItem : public Behaviour {
public:
    static constexpr const char* UNLOCKED_KEY = "UnlockedItems";

    bool isCelebration = false;
    bool isGlasses = false;
    std::string itemId;  // also the name the dialog shows; empty: the toggle's label text
    std::string description;
    int unlockCost = 100;
    std::string lockSprite = "lock";
    Button* lockOverlay = nullptr;  // built over the toggle's box when the scene gives none
    Toggle* toggle = nullptr;       // scene: the choice this item sells

    // The ids unlocked in this run of the game on this device.
    static std::set<std::string>& unlockedIds(World& world);
    // The stored list: split at every ',', entries that are empty or only white space dropped.
    static std::set<std::string> ParseIds(std::string_view stored);
    static std::string JoinIds(const std::set<std::string>& ids);
    // An id the stored list can give back unchanged: not empty, not only white space, no ','.
    static bool CanStoreId(std::string_view id);

    void Start() override;
    // A click on the padlock: the preview, then the dialog.
    void RequestUnlock();
    bool IsUnlocked() const;

private:
    void BuildLockOverlay();
    void Unlock();

    bool refused_ = false;  // its id cannot be stored: never sold
};

}  // namespace hw
