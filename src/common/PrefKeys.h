#pragma once
// Names of every key the game keeps in the persistent store, one place so a typo cannot split a
// value in two. Types and defaults are the readers' business; each line notes them for reference.
// A redeemed reward code is stored under the code's own text, so it has no constant here.
//
// Sections: session and menu, wallet, unlocks, options, touch HUD, career, looks, abilities, style.
#include <array>
#include <string_view>

namespace hw::keys {

// Session and menu: nickname, region, and the flags that carry a rematch across the scene reload.
inline constexpr const char* PlayerName = "PlayerName";            // string, ""
inline constexpr const char* SelectedRegion = "SelectedRegion";    // int, 4 (best region)
inline constexpr const char* Retry = "Retry";                      // int, extra connection waits
inline constexpr const char* RetryRematch = "RetryRematch";        // int, 1 while a rematch is pending
inline constexpr const char* WasPrivateLobby = "WasPrivateLobby";  // int, kind of the pending rematch
inline constexpr const char* RetryPublic = "RetryPublic";          // int, pending public play-again
inline constexpr const char* RoomHistory = "RoomHistory";          // string, last session name

// Wallet: the coin balance and the balance when the last match or gift began.
inline constexpr const char* PlayerMoney = "PlayerMoney";  // int, 100
inline constexpr const char* MatchStartMoney = "MS";       // int, -1 once its pop-up was shown

// Unlockable items: ids joined by ",".
inline constexpr const char* UnlockedItems = "UnlockedItems";  // string, ""

// Options screen.
inline constexpr const char* SensX = "SensX";                      // float, look sensitivity
inline constexpr const char* SensY = "SensY";                      // float
inline constexpr const char* ResolutionIndex = "ResolutionIndex";  // int, 2
inline constexpr const char* CrowdsEnabled = "CrowdsEnabled";      // int, 1 when the crowd is off
inline constexpr const char* ShadowsEnabled = "ShadowsEnabled";    // int, 1 when shadows are off
inline constexpr const char* RenderQuality = "RenderQuality";      // int, 0 auto, 1 low, 2 medium, 3 high
inline constexpr const char* Review = "Review";                    // int, interstitial count
inline constexpr const char* MasterVolume = "MasterVolume";        // float, 1 (0..1)
inline constexpr const char* MusicVolume = "MusicVolume";          // float, 1 (0..1)
inline constexpr const char* EffectsVolume = "EffectsVolume";      // float, 1 (0..1)
inline constexpr const char* RelayOnNetwork = "RelayOnNetwork";    // int, 1: a relay this game hosts serves the local network

// Touch HUD layout editor.
inline constexpr const char* HUDLayout2 = "HUDLayout2";  // string, "xIyIsI" per element
inline constexpr const char* ChangedHUD = "ChangedHUD";  // int, 1 when the layout is the player's own

// Career statistics.
inline constexpr const char* Goals = "Goals";
inline constexpr const char* Passes = "Passes";
inline constexpr const char* Assists = "Assists";
inline constexpr const char* Intercepts = "Intercepts";
inline constexpr const char* GKSaves = "GKSaves";
inline constexpr const char* MVP = "MVP";

// Looks and celebrations.
inline constexpr const char* SelectedHairIndex = "SelectedHairIndex";        // int
inline constexpr const char* HairColor = "HairColor";                        // string, "373737"
inline constexpr const char* HairColor2 = "HairColor2";                      // string, "373737"
inline constexpr const char* Gradient = "Gradient";                          // float
inline constexpr const char* Glasses = "Glasses";                            // int, -1 (none)
inline constexpr const char* GlassesSet = "GlassesSet";                      // int
inline constexpr const char* SkinColor = "SkinColor";                        // int
inline constexpr const char* Jersey = "Jersey";                              // int
inline constexpr const char* SelectedCelebrations = "SelectedCelebrations";  // string, "0,1,2"

// Abilities: the chosen set and the first-run reset.
inline constexpr const char* SelectedAbilities = "SelectedAbilities";  // int, flag set
inline constexpr const char* Reset = "Reset";                          // int, 1 once done
inline constexpr const char* Skills = "skills";                        // int, written 0, never read
inline constexpr const char* Abilities = "abilities";                  // int, written 0, never read

// Style roll: the current skill style's name.
inline constexpr const char* CurrentStyle = "CurrentStyle";  // string, "None"

// Every fixed key, for tools that list or reset a profile.
// clang-format off
inline constexpr std::array All{
    PlayerName, SelectedRegion, Retry, RetryRematch, WasPrivateLobby, RetryPublic, RoomHistory,
    PlayerMoney, MatchStartMoney, UnlockedItems, SensX, SensY, ResolutionIndex, CrowdsEnabled,
    ShadowsEnabled, RenderQuality, Review, HUDLayout2, ChangedHUD, Goals, Passes, Assists, Intercepts, GKSaves,
    MVP, SelectedHairIndex, HairColor, HairColor2, Gradient, Glasses, GlassesSet, SkinColor, Jersey,
    SelectedCelebrations, SelectedAbilities, Reset, Skills, Abilities, CurrentStyle,
};
// clang-format on

namespace detail {
constexpr bool AllDistinct() {
    for (std::size_t i = 0; i < All.size(); ++i)
        for (std::size_t j = i + 1; j < All.size(); ++j)
            if (std::string_view(All[i]) == std::string_view(All[j])) return false;
    return true;
}
}  // namespace detail
static_assert(detail::AllDistinct(), "two persistent keys share a name");

}  // namespace hw::keys
