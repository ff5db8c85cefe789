#pragma once
// The one confirmation dialog every locked item opens: "Unlock X for N coins?", paid through the
// wallet on confirm. A refusal keeps it open with "Not enough coins!"; cancel puts back the stored
// glasses (a locked pair may have been previewed).
#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace hw {

class Button;
class Text;
class Widget;
class World;

class UIUnlockPrompt : public Behaviour {
public:
    static UIUnlockPrompt* Instance(World& world);

    Widget* promptPanel = nullptr;   // scene
    Text* promptText = nullptr;      // scene: the question, or the refusal
    Text* promptDesc = nullptr;      // scene
    Button* confirmButton = nullptr;  // scene
    Button* cancelButton = nullptr;   // scene
    int currentCost = 0;             // 0 while closed
    std::function<void()> onConfirmCallback;

    // The first dialog of a world is the one; any later one removes itself.
    void Awake() override;

    void Show(const std::string& itemId, const std::string& desc, int cost, std::function<void()> onConfirm);
    void OnConfirm();
    void OnCancel();
    void Close();
    bool IsOpen() const;
};

}  // namespace hw
