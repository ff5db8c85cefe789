#pragma once
// Internal to the renderer: the GLSL programs and their uniform look-ups.
#include <string>
#include <string_view>
#include <unordered_map>

#include <epoxy/gl.h>

namespace hw::render::gl {

// Which program a pass uses. The first four match ShaderKind.
enum class ProgramId : int { Lit, Unlit, Hair, Crowd, Depth, Blob, Post, Count };

// Cheaper forms of the programs, chosen by the quality level.
enum ProgramVariant : unsigned {
    kVertexPointLights = 1u,  // the lamps' fill worked out per vertex
    kHardShadows = 2u,        // one shadow tap rather than four
    kVertexLit = 4u,          // all the lighting and fog per vertex, without the sun's shadow map
    kSmoothEdges = 8u,        // the final pass's edge blur
    kCutout = 16u,            // fragments below the material's _Cutoff alpha are discarded
    kTextured = 32u,          // the material has a _MainTex to sample
    kNoSunShadows = 64u,      // no shadow map this frame: the sun lights every fragment
    kUntextured = 128u,       // the material has none (without either, a uniform says which)
    kVariantCount = 256u,
};

// Binding point of the per-frame uniform block shared by every program.
inline constexpr GLuint kFrameBlockBinding = 0;
inline constexpr GLint kMainTexUnit = 0;
inline constexpr GLint kShadowMapUnit = 1;
inline constexpr GLint kSceneUnit = 2;  // the final pass reads the finished scene here

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the compiler's log in `error`.
    bool Build(ProgramId id, unsigned variant, std::string* error);
    GLuint Handle() const { return program_; }
    // -1 when the program has no such uniform; cached by name.
    GLint Location(std::string_view name);

private:
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace hw::render::gl
