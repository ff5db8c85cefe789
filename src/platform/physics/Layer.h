#pragma once
// Physics layers of the court by name, and masks of them for queries and the collision matrix.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace hw {

enum class Layer : std::uint8_t {
    Default = 0,
    Ground = 1,
    Walls = 2,
    PredictWalls = 3,  // query-only planes at the hoops' depth for the crosshair ray
    Ball = 4,
    BallPredict = 5,
    PlayerCheck = 6,
    PlayerBlocker = 7,
};
inline constexpr int kLayerCount = 8;

class LayerMask {
public:
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t bits) : bits_(bits) {}
    constexpr LayerMask(Layer layer) : bits_(Bit(layer)) {}  // NOLINT: a layer is a one-layer mask

    static constexpr LayerMask All() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask None() { return LayerMask(0u); }

    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr bool Contains(Layer layer) const { return (bits_ & Bit(layer)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }

    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(bits_ | o.bits_); }
    constexpr LayerMask operator&(LayerMask o) const { return LayerMask(bits_ & o.bits_); }
    constexpr LayerMask operator~() const { return LayerMask(~bits_); }
    constexpr LayerMask& operator|=(LayerMask o) {
        bits_ |= o.bits_;
        return *this;
    }
    constexpr bool operator==(const LayerMask&) const = default;

    static constexpr std::uint32_t Bit(Layer layer) { return 1u << static_cast<std::uint32_t>(layer); }

private:
    std::uint32_t bits_ = 0;
};

constexpr LayerMask operator|(Layer a, Layer b) {
    return LayerMask(a) | LayerMask(b);
}

// Exact, case-sensitive names as the scene uses them ("Ground", "PredictWalls").
std::optional<Layer> LayerFromName(std::string_view name);
std::string_view NameOf(Layer layer);
// Empty when any name is unknown.
std::optional<LayerMask> MaskFromNames(std::initializer_list<std::string_view> names);

}  // namespace hw
