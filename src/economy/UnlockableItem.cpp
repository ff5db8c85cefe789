/*
 * Locks a toggle behind a padlock until its id is in the set of bought ids. Start checks the id
 * and shows or hides the padlock; a click on it leads through RequestUnlock to the shared dialog,
 * whose confirm callback runs Unlock. Every item of a world reads and changes the same set, which
 * is parsed from the store at first use and written back whole at each purchase.
 */
#include "economy/UnlockableItem.h"

#include <fmt/format.h>

#include <optional>

#include "common/PrefKeys.h"
#include "common/StoredValue.h"
#include "economy/UIUnlockPrompt.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/store/Store.h"
#include "platform/ui/Ui.h"
#include "profile/CustomizationManager.h"

namespace hw {

namespace {
constexpr float kLockScale = 1.3f;  // the padlock stands out round the box it covers
static_assert(std::string_view(UnlockableItem::UNLOCKED_KEY) == keys::UnlockedItems);

// Per world rather than per scene: a reload keeps what this run has read and bought.
struct UnlockedIdSet : WorldSystem {
    // An empty optional means not read yet; a present but empty set means nothing is bought, and
    // the store is not read again.
    std::optional<std::set<std::string>> ids;
};

bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }
}  // namespace

std::set<std::string>& UnlockableItem::unlockedIds(World& world) {
    auto* slot = world.GetSystem<UnlockedIdSet>();
    if (!slot) slot = &world.AddSystem(std::make_unique<UnlockedIdSet>());
    if (!slot->ids) {
        const std::string stored = ReadStoredString(Services::Of(world).store(), world.log(), UNLOCKED_KEY, "");
        slot->ids = ParseIds(stored);
    }
    return *slot->ids;
}

// Cuts at each comma and takes the rest as the last entry. For "a,,b" it keeps "a", drops the
// blank middle and ends with "b"; a repeated id collapses in the set.
std::set<std::string> UnlockableItem::ParseIds(std::string_view stored) {
    std::set<std::string> ids;
    for (;;) {
        const std::size_t comma = stored.find(',');
        const std::string_view id = stored.substr(0, comma);
        if (!Blank(id)) ids.emplace(id);
        if (comma == std::string_view::npos) return ids;
        stored.remove_prefix(comma + 1);
    }
}

// The set is ordered, so ids are saved in sorted order, not in order of purchase.
std::string UnlockableItem::JoinIds(const std::set<std::string>& ids) {
    std::string joined;
    for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

// A comma would split one id into two at the next ParseIds.
bool UnlockableItem::CanStoreId(std::string_view id) { return !Blank(id) && id.find(',') == std::string_view::npos; }

void UnlockableItem::Start() {
    if (!toggle) {
        log().Warning(fmt::format("unlockable item \"{}\" has no toggle to lock", itemId));
        return;
    }
    if (!lockOverlay) BuildLockOverlay();
    if (isCelebration || isGlasses) {
        // Only the box takes clicks, and the padlock covers it: a locked choice cannot be turned on.
        toggle->raycastTarget = false;
        if (Text* label = toggle->Label()) {
            label->raycastTarget = false;
            if (itemId.empty()) itemId = label->text;
        }
    }
    // Runs after the label may have supplied the id, so the final text is what gets checked.
    if (!CanStoreId(itemId)) {
        refused_ = true;
        log().Error(fmt::format("unlockable item \"{}\" refused: an id must be non-empty and hold no ','", itemId));
    }
    const bool unlocked = IsUnlocked();
    if (lockOverlay) lockOverlay->SetActive(!unlocked);
    log().Info(fmt::format("item \"{}\" is {}", itemId, unlocked ? "unlocked" : "locked"));
}

// The padlock sits where the toggle's box is, over it, and takes the clicks meant for it.
void UnlockableItem::BuildLockOverlay() {
    UiModel& ui = Services::Of(world()).ui();
    Button& lock = ui.Create<Button>(toggle->name() + "Lock", toggle);
    const Widget* box = toggle->FindChild("Background");
    lock.rect = box ? box->rect : RectTransform::Stretch();
    lock.rect.localScale = {kLockScale, kLockScale, kLockScale};
    lock.color = {1.0f, 1.0f, 1.0f, 1.0f};
    lock.sprite = lockSprite;
    // The Ref is tested at the click, since the button may still be there when this item is gone.
    lock.onClick.AddListener([self = Ref<UnlockableItem>(this)] {
        if (self) self->RequestUnlock();
    });
    lockOverlay = &lock;
}

bool UnlockableItem::IsUnlocked() const {
    // A refused item reads as locked whatever the set holds, so its padlock stays up.
    return !refused_ && unlockedIds(world()).contains(itemId);
}

void UnlockableItem::RequestUnlock() {
    if (refused_) {
        log().Warning(fmt::format("unlockable item \"{}\" is not for sale", itemId));
        return;
    }
    if (CustomizationManager* profile = CustomizationManager::Instance(world()); profile && toggle) {
        if (isCelebration) profile->PreviewAnimsToggle(*toggle);
        if (isGlasses) profile->PreviewGlassesToggle(*toggle);
    }
    UIUnlockPrompt* prompt = UIUnlockPrompt::Instance(world());
    if (!prompt) {
        log().Warning("no unlock dialog in the scene");
        return;
    }
    // The dialog calls this only after the wallet has paid.
    prompt->Show(itemId, description, unlockCost, [self = Ref<UnlockableItem>(this)] {
        if (self) self->Unlock();
    });
}

void UnlockableItem::Unlock() {
    std::set<std::string>& ids = unlockedIds(world());
    // Inserted before the write, because JoinIds saves the whole set and not just the new id.
    ids.insert(itemId);
    Store& store = Services::Of(world()).store();
    store.SetString(UNLOCKED_KEY, JoinIds(ids));
    store.Flush();
    if (lockOverlay) lockOverlay->SetActive(false);
    log().Info(fmt::format("item \"{}\" unlocked", itemId));
}

}  // namespace hw
