#pragma once
// What the ads and the portal show on the menu: the rewarded-ad button with its cooldown label,
// the desktop invite link with its copy button (in the menu over a shared match), a notice when
// the link this run was started with could not be read, and the placeholder ad the stand-in SDKs
// play (a small closable panel beside the menu, never over its buttons). Build it after the menu
// screens; building it again (a scene reload) replaces the old widgets.
#include "platform/engine/Component.h"

namespace hw {

class Button;
class Text;
class UIGameMenu;
class Widget;
class World;

class AdScreens : public Behaviour {
public:
    static constexpr float kCopiedSeconds = 2.0f;  // the copy button says so this long

    Widget* adPanel = nullptr;
    Text* adKind = nullptr;
    Text* adCountdown = nullptr;
    Widget* invitePanel = nullptr;
    Text* inviteLinkText = nullptr;
    Button* copyButton = nullptr;
    Widget* inviteNotice = nullptr;
    Text* inviteNoticeText = nullptr;

    // Copies the invite link to the system clipboard.
    void CopyInvite();
    void CloseAd();

    void Start() override;
    void Update() override;

private:
    float copiedFor_ = 0.0f;
};

void BuildAdScreens(World& world, UIGameMenu& menu);

}  // namespace hw
