/*
 * Translates between layers and their scene names through one table, and builds a mask from
 * several names at once.
 */
#include "platform/physics/Layer.h"

#include <array>

namespace hw {

namespace {
// Indexed by the enum's value, so the order must match Layer: entry 3 is "PredictWalls".
constexpr std::array<std::string_view, kLayerCount> kNames = {
    "Default", "Ground", "Walls", "PredictWalls", "Ball", "BallPredict", "PlayerCheck", "PlayerBlocker",
};
}  // namespace

std::optional<Layer> LayerFromName(std::string_view name) {
    for (int i = 0; i < kLayerCount; ++i)
        if (kNames[i] == name) return static_cast<Layer>(i);
    return std::nullopt;
}

std::string_view NameOf(Layer layer) {
    const auto i = static_cast<std::size_t>(layer);
    // A value cast from outside 0..7 gives "?" with no read past the table.
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

std::optional<LayerMask> MaskFromNames(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) {
        const auto layer = LayerFromName(name);
        if (!layer) return std::nullopt;
        mask |= *layer;
    }
    return mask;
}

}  // namespace hw
