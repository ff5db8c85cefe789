/*
 * Holds one pending purchase, a cost and a callback, between Show and the player's answer. Confirm
 * charges the wallet and then runs the callback; a refused payment leaves both in place, so
 * confirm can be pressed again. Calling Show while the dialog is open replaces the earlier
 * purchase.
 */
#include "economy/UIUnlockPrompt.h"

#include <fmt/format.h>

#include "economy/CurrencyManager.h"
#include "platform/engine/World.h"
#include "platform/ui/Ui.h"
#include "profile/CustomizationManager.h"

namespace hw {

UIUnlockPrompt* UIUnlockPrompt::Instance(World& world) {
    return world.Instance<UIUnlockPrompt>();
}

void UIUnlockPrompt::Awake() {
    // A second dialog must leave before it registers itself or adds listeners to the buttons.
    if (UIUnlockPrompt* first = Instance(world()); first && first != this) {
        world().Destroy(this);
        return;
    }
    world().SetInstance<UIUnlockPrompt>(this);
    if (promptPanel) promptPanel->SetActive(false);
    if (confirmButton) confirmButton->onClick.AddListener([this] { OnConfirm(); });
    if (cancelButton) cancelButton->onClick.AddListener([this] { OnCancel(); });
}

void UIUnlockPrompt::Show(const std::string& itemId, const std::string& desc, int cost,
                          std::function<void()> onConfirm) {
    if (promptDesc) promptDesc->text = desc;
    currentCost = cost;
    onConfirmCallback = std::move(onConfirm);
    if (promptText) promptText->text = fmt::format("Unlock {0} for {1} coins?", itemId, cost);
    if (promptPanel) {
        promptPanel->SetActive(true);
        promptPanel->SetAsLastSibling();  // over the screen that opened it
    }
}

void UIUnlockPrompt::OnConfirm() {
    CurrencyManager* wallet = CurrencyManager::Instance(world());
    // SpendMoney changes nothing when it refuses: with 80 coins and a cost of 100 the balance
    // stays 80. A missing wallet gives the same refusal.
    if (!wallet || !wallet->SpendMoney(currentCost)) {
        if (promptText) promptText->text = "Not enough coins!";
        return;
    }
    // Taken first: the action may open the dialog again.
    std::function<void()> action = std::move(onConfirmCallback);
    // Closing after the action would wipe a purchase the action had just opened.
    Close();
    if (action) action();
}

void UIUnlockPrompt::OnCancel() {
    if (CustomizationManager* profile = CustomizationManager::Instance(world())) profile->LoadGlassesSelection();
    Close();
}

void UIUnlockPrompt::Close() {
    if (promptPanel) promptPanel->SetActive(false);
    currentCost = 0;
    onConfirmCallback = nullptr;
}

bool UIUnlockPrompt::IsOpen() const { return promptPanel && promptPanel->activeSelf(); }

}  // namespace hw
