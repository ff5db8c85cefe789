#pragma once
// The coin wallet: the balance mirrored from the store for the life of one scene (a new wallet
// is built at every scene reload and reads it back), saved and flushed after every change, shown
// on the menu, and the "Earned N coins!" pop-up for what the last match or gift brought.
#include <string>

#include "platform/engine/Component.h"

namespace hw {

class Text;
class Widget;
class World;

class CurrencyManager : public Behaviour {
public:
    static CurrencyManager* Instance(World& world);

    static constexpr int kStartingMoney = 100;

    int currentMoney = kStartingMoney;  // may go below 0 through match penalties
    Text* moneyText = nullptr;          // scene: the menu's balance label, may be absent
    Widget* EarnedPrompt = nullptr;     // scene: the pop-up
    Text* earned = nullptr;             // scene: the pop-up's text

    // The session has started: the balance now is what the match's gain is measured from.
    void StartMatch();
    // Takes `amount` when the balance covers it; otherwise changes nothing and returns false.
    bool SpendMoney(int amount);
    // Match event amounts; the amount may be negative. No pop-up.
    void AddMoney(int amount);
    // A gift (rewarded ad, review, reward code, test build): adds it and pops up what it brought.
    void AddMoneyCode(int amount);
    // Shows the pop-up with any text.
    void PromptMenu(const std::string& prompt);

    void Awake() override;

private:
    void LoadMoney();
    void SaveMoney();
    void UpdateMoneyUI();
    void CheckMoney();
};

}  // namespace hw
