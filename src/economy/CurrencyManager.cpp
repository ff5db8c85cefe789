/*
 * Keeps the coin balance in memory and writes it to the store after each change, then refreshes
 * the label. A second stored number holds the balance at the start of a match or gift; CheckMoney
 * subtracts it from the present balance to decide on the pop-up. Awake loads first, since both the
 * label and that check read currentMoney.
 */
#include "economy/CurrencyManager.h"

#include <fmt/format.h>

#include <limits>

#include "common/PrefKeys.h"
#include "common/StoredValue.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/ui/Ui.h"

namespace hw {

namespace {
constexpr int kIntMin = std::numeric_limits<int>::min() + 1;  // below: the type marker
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kPopUpShown = -1;
}  // namespace

CurrencyManager* CurrencyManager::Instance(World& world) {
    return world.Instance<CurrencyManager>();
}

void CurrencyManager::Awake() {
    world().SetInstance<CurrencyManager>(this);
    LoadMoney();
    UpdateMoneyUI();
    CheckMoney();
}

void CurrencyManager::StartMatch() {
    Services::Of(world()).store().SetInt(keys::MatchStartMoney, currentMoney);
    log().Info(fmt::format("match starts with {} coins", currentMoney));
}

// An exact balance is enough: 100 coins pay a cost of 100 and leave 0.
bool CurrencyManager::SpendMoney(int amount) {
    if (currentMoney < amount) return false;
    currentMoney -= amount;
    SaveMoney();
    UpdateMoneyUI();
    return true;
}

void CurrencyManager::AddMoney(int amount) {
    currentMoney += amount;
    SaveMoney();
    UpdateMoneyUI();
}

// The start must be stored before the coins are added: from 250, a gift of 300 gives 550 - 250 =
// 300 in the pop-up.
void CurrencyManager::AddMoneyCode(int amount) {
    Services::Of(world()).store().SetInt(keys::MatchStartMoney, currentMoney);
    AddMoney(amount);
    CheckMoney();
}

void CurrencyManager::PromptMenu(const std::string& prompt) {
    if (earned) earned->text = prompt;
    if (EarnedPrompt) EarnedPrompt->SetActive(true);
}

void CurrencyManager::LoadMoney() {
    const Store& store = Services::Of(world()).store();
    currentMoney = ReadStoredInt(store, log(), keys::PlayerMoney, kStartingMoney, kIntMin, kIntMax);
}

void CurrencyManager::SaveMoney() {
    Store& store = Services::Of(world()).store();
    store.SetInt(keys::PlayerMoney, currentMoney);
    store.Flush();
}

void CurrencyManager::UpdateMoneyUI() {
    if (moneyText) moneyText->text = "Coins: " + std::to_string(currentMoney);
}

// The gain since the match or gift began, shown once; a loss or no change shows nothing.
void CurrencyManager::CheckMoney() {
    Store& store = Services::Of(world()).store();
    // With no stored start the fallback 0 makes a fresh profile's 100 coins a gain of 100.
    const int start = ReadStoredInt(store, log(), keys::MatchStartMoney, 0, kIntMin, kIntMax);
    if (start == kPopUpShown) return;
    // Widened first, because a high balance less a negative start can exceed int.
    const long long gain = static_cast<long long>(currentMoney) - start;
    if (gain <= 0) return;
    PromptMenu(fmt::format("Earned {0} coins!", gain));
    store.SetInt(keys::MatchStartMoney, kPopUpShown);
}

}  // namespace hw
