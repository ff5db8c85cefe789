/*
 * Stores a material's named properties in a flat list and builds the stock materials on top of it.
 * Setters end in Slot, which finds or appends the entry for a name; getters end in Find and fall
 * back when the name is missing or holds another type. A texture's scale and offset share one
 * vector property, so setting either reads that vector first and writes it back with the other
 * half unchanged.
 */
#include "platform/render/Material.h"

namespace hw::render {

namespace {
std::string StName(std::string_view textureName) {
    return std::string(textureName) + "_ST";
}
}  // namespace

Material::Material(ShaderKind s) : shader(s) {}

std::shared_ptr<Material> Material::Lit(const glm::vec4& color) {
    auto m = std::make_shared<Material>(ShaderKind::Lit);
    m->SetColor("_Color", color);
    return m;
}

std::shared_ptr<Material> Material::Unlit(const glm::vec4& color) {
    auto m = std::make_shared<Material>(ShaderKind::Unlit);
    m->SetColor("_Color", color);
    return m;
}

std::shared_ptr<Material> Material::Transparent(const glm::vec4& color) {
    auto m = Unlit(color);
    m->blend = BlendMode::Alpha;
    m->cull = CullMode::None;
    m->depthWrite = false;
    return m;
}

// The gloss is set here because an unset one would take the shaders' lower default of 0.3.
std::shared_ptr<Material> Material::Hair(const glm::vec4& top, const glm::vec4& bottom, float minY,
                                         float maxY) {
    auto m = std::make_shared<Material>(ShaderKind::Hair);
    m->SetColor("_TopColor", top);
    m->SetColor("_BottomColor", bottom);
    m->SetFloat("_MinY", minY);
    m->SetFloat("_MaxY", maxY);
    m->SetFloat("_Glossiness", 0.45f);
    return m;
}

// A linear scan. The pointer goes into the vector, so it must not be held across a setter that may
// append.
const MaterialProperty* Material::Find(std::string_view name) const {
    for (const auto& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

// Reusing a name with another type retypes its entry in place, so a name has one entry and getters
// of the old type then give their fallback.
MaterialProperty& Material::Slot(std::string_view name, PropertyType type) {
    for (auto& p : properties_)
        if (p.name == name) {
            p.type = type;
            return p;
        }
    properties_.push_back({std::string(name), type, glm::vec4(0.0f), nullptr});
    return properties_.back();
}

void Material::SetFloat(std::string_view name, float v) {
    Slot(name, PropertyType::Float).value = glm::vec4(v, 0, 0, 0);
}
void Material::SetColor(std::string_view name, const glm::vec4& c) {
    Slot(name, PropertyType::Color).value = c;
}
void Material::SetVector(std::string_view name, const glm::vec4& v) {
    Slot(name, PropertyType::Vector).value = v;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<const Texture> texture) {
    Slot(name, PropertyType::Texture).texture = std::move(texture);
}

// With nothing set yet, an offset of (0.5, 0) stores (1, 1, 0.5, 0); a later scale of (2, 2) makes
// it (2, 2, 0.5, 0).
void Material::SetTextureOffset(std::string_view textureName, const glm::vec2& offset) {
    const glm::vec4 st = GetVector(StName(textureName), glm::vec4(1, 1, 0, 0));
    SetVector(StName(textureName), glm::vec4(st.x, st.y, offset));
}

void Material::SetTextureScale(std::string_view textureName, const glm::vec2& scale) {
    const glm::vec4 st = GetVector(StName(textureName), glm::vec4(1, 1, 0, 0));
    SetVector(StName(textureName), glm::vec4(scale, st.z, st.w));
}

float Material::GetFloat(std::string_view name, float fallback) const {
    const MaterialProperty* p = Find(name);
    return p && p->type == PropertyType::Float ? p->value.x : fallback;
}

// Colours and vectors share the same storage but not the type, so one set with SetVector reads as
// `fallback` here.
glm::vec4 Material::GetColor(std::string_view name, const glm::vec4& fallback) const {
    const MaterialProperty* p = Find(name);
    return p && p->type == PropertyType::Color ? p->value : fallback;
}

glm::vec4 Material::GetVector(std::string_view name, const glm::vec4& fallback) const {
    const MaterialProperty* p = Find(name);
    return p && p->type == PropertyType::Vector ? p->value : fallback;
}

// Null means a missing name, another type or a texture set to null; HasProperty tells the first
// apart.
std::shared_ptr<const Texture> Material::GetTexture(std::string_view name) const {
    const MaterialProperty* p = Find(name);
    return p && p->type == PropertyType::Texture ? p->texture : nullptr;
}

glm::vec2 Material::GetTextureOffset(std::string_view textureName) const {
    const glm::vec4 st = GetVector(StName(textureName), glm::vec4(1, 1, 0, 0));
    return {st.z, st.w};
}

glm::vec2 Material::GetTextureScale(std::string_view textureName) const {
    const glm::vec4 st = GetVector(StName(textureName), glm::vec4(1, 1, 0, 0));
    return {st.x, st.y};
}

}  // namespace hw::render
