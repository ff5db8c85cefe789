#pragma once
// The materials of a renderer as the game writes them: an ordered list of slots, each with named
// colour and float properties ("_TopColor", "_MinY", "_Color"). The renderer draws what it finds
// here; game code never touches drawing state.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Color.h"

namespace hw {

struct MaterialValues {
    std::string name;
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, float, std::less<>> floats;

    void SetColor(std::string_view property, Color c) { colors.insert_or_assign(std::string(property), c); }
    void SetFloat(std::string_view property, float v) { floats.insert_or_assign(std::string(property), v); }
    // `fallback` when the property was never set.
    Color GetColor(std::string_view property, Color fallback = Color(1.0f)) const {
        auto it = colors.find(property);
        return it == colors.end() ? fallback : it->second;
    }
    float GetFloat(std::string_view property, float fallback = 0.0f) const {
        auto it = floats.find(property);
        return it == floats.end() ? fallback : it->second;
    }
};

class MaterialSlots : public Component {
public:
    std::vector<MaterialValues> materials;

    // The slot, or nullptr when the renderer has fewer slots.
    MaterialValues* Slot(std::size_t index) { return index < materials.size() ? &materials[index] : nullptr; }
};

}  // namespace hw
