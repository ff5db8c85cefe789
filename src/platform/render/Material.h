#pragma once
// A material: one of the renderer's shaders, its render state and named properties. Property
// names are the shader's uniform names, so game code sets "_Color", "_TintColor", the hair's
// "_TopColor", "_BottomColor", "_MinY", "_MaxY", or a texture's "_MainTex" and its
// scale/offset ("_MainTex_ST": scale in xy, offset in zw) the way its scene data names them.
//
// Properties the shaders read (unset ones take the default in brackets):
//   all:    _Color (white), _TintColor (white), _MainTex (none), _MainTex_ST (1,1,0,0),
//           _Cutoff (0: no alpha test)
//   lit:    _Glossiness (0.3), _Specular (0.25), _Emission (black), _Rim (0)
//   hair:   lit + _TopColor, _BottomColor (dark grey), _MinY (-0.1), _MaxY (0) in object space
//   crowd:  lit + _Cheer (0: idle sway, 1: cheering and clapping)
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/Texture.h"

namespace hw::render {

enum class ShaderKind : std::uint8_t { Lit, Unlit, Hair, Crowd };
enum class BlendMode : std::uint8_t { Opaque, Alpha, Additive };
enum class CullMode : std::uint8_t { Back, None };

enum class PropertyType : std::uint8_t { Float, Color, Vector, Texture };

struct MaterialProperty {
    std::string name;
    PropertyType type = PropertyType::Float;
    glm::vec4 value{0.0f};  // a float is value.x
    std::shared_ptr<const Texture> texture;
};

class Material {
public:
    explicit Material(ShaderKind shader = ShaderKind::Lit);

    // The materials the game's models use.
    static std::shared_ptr<Material> Lit(const glm::vec4& color);
    static std::shared_ptr<Material> Unlit(const glm::vec4& color);
    // Unlit and alpha-blended, both sides drawn, no depth writes: nets, trails, bubbles.
    static std::shared_ptr<Material> Transparent(const glm::vec4& color);
    static std::shared_ptr<Material> Hair(const glm::vec4& top, const glm::vec4& bottom, float minY = -0.1f,
                                          float maxY = 0.0f);

    std::string name;  // as scene data calls it ("Skin", "KeeperBox"); drawing ignores it
    ShaderKind shader;
    BlendMode blend = BlendMode::Opaque;
    CullMode cull = CullMode::Back;
    bool depthWrite = true;
    // Transparent items with a higher queue draw later at equal depth.
    int queue = 0;

    void SetFloat(std::string_view name, float v);
    void SetColor(std::string_view name, const glm::vec4& c);
    void SetVector(std::string_view name, const glm::vec4& v);
    void SetTexture(std::string_view name, std::shared_ptr<const Texture> texture);
    void SetTextureOffset(std::string_view textureName, const glm::vec2& offset);
    void SetTextureScale(std::string_view textureName, const glm::vec2& scale);

    bool HasProperty(std::string_view name) const { return Find(name) != nullptr; }
    // Reading a missing property, or one of another type, gives `fallback`.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    glm::vec4 GetColor(std::string_view name, const glm::vec4& fallback = glm::vec4(1.0f)) const;
    glm::vec4 GetVector(std::string_view name, const glm::vec4& fallback = glm::vec4(0.0f)) const;
    std::shared_ptr<const Texture> GetTexture(std::string_view name) const;
    glm::vec2 GetTextureOffset(std::string_view textureName) const;
    glm::vec2 GetTextureScale(std::string_view textureName) const;

    const std::vector<MaterialProperty>& Properties() const { return properties_; }
    bool IsTransparent() const { return blend != BlendMode::Opaque; }
    // A copy with its own properties, for per-character colours.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

private:
    const MaterialProperty* Find(std::string_view name) const;
    MaterialProperty& Slot(std::string_view name, PropertyType type);

    std::vector<MaterialProperty> properties_;
};

}  // namespace hw::render
