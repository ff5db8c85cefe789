// Renderer: the frame's passes over a RenderList.
//
// [SECTION] Frame data         per-frame uniform block, frustum
// [SECTION] Targets            the scene targets (multisampled or plain) and the sun's shadow map
// [SECTION] Materials          uniform defaults and render state per material
// [SECTION] Passes             shadow map, opaque, blob shadows, transparent and billboards, final
// [SECTION] Public API
#include "platform/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <epoxy/gl.h>
#include <malloc.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "platform/engine/Log.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/ItemBatches.h"
#include "platform/render/gl/GlResources.h"
#include "platform/render/gl/GlShaders.h"

namespace hw::render {

using gl::GlProgram;
using gl::GpuMesh;
using gl::ProgramId;

namespace {

// [SECTION] Frame data -------------------------------------------------------------------------

// Mirrors the std140 "Frame" block of the shaders.
struct FrameBlock {
    glm::mat4 viewProj;
    glm::mat4 lightViewProj;
    glm::vec4 cameraPos;
    glm::vec4 sunDir;
    glm::vec4 sunColor;
    glm::vec4 skyColor;
    glm::vec4 groundColor;
    glm::vec4 fogColor;
    glm::vec4 pointPos[kMaxPointLights];
    glm::vec4 pointColor[kMaxPointLights];
    glm::ivec4 counts;
    glm::vec4 shadowParams;
};

float MaxScale(const glm::mat4& m) {
    return std::max(
        {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

glm::quat LookRotation(const glm::vec3& dir) {
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::quatLookAtLH(dir, up);
}

// The light's box spans only what casts: every shadow lies under a caster along the light, so
// fragments outside the box skip the shadow lookup, and the map's texels all go where shadows fall.
// The box grows in whole steps and its corner sits on the texel grid, so running characters'
// shadows keep still edges.
glm::vec4 FitLightBox(const std::vector<glm::vec4>& casters, const glm::mat4& view, float limit,
                      int mapSize) {
    glm::vec2 lo(limit), hi(-limit);
    for (const glm::vec4& c : casters) {
        const glm::vec2 at(view * glm::vec4(glm::vec3(c), 1.0f));
        lo = glm::min(lo, at - c.w);
        hi = glm::max(hi, at + c.w);
    }
    lo = glm::max(lo, glm::vec2(-limit));
    hi = glm::min(hi, glm::vec2(limit));
    constexpr float kStep = 2.0f;  // metres
    const glm::vec2 extent = glm::min(glm::ceil((hi - lo) / kStep + 0.5f) * kStep, glm::vec2(2.0f * limit));
    const glm::vec2 texel = extent / float(mapSize);
    lo = glm::floor(((lo + hi - extent) * 0.5f) / texel) * texel;
    return {lo, lo + extent};
}

ProgramId ProgramFor(ShaderKind k) {
    switch (k) {
        case ShaderKind::Lit:
            return ProgramId::Lit;
        case ShaderKind::Unlit:
            return ProgramId::Unlit;
        case ShaderKind::Hair:
            return ProgramId::Hair;
        case ShaderKind::Crowd:
            return ProgramId::Crowd;
    }
    return ProgramId::Lit;
}

// [SECTION] Materials --------------------------------------------------------------------------

struct UniformDefault {
    const char* name;
    glm::vec4 value;
    bool isFloat;
};

constexpr UniformDefault kDefaults[] = {
    {"_Color", glm::vec4(1.0f), false},
    {"_TintColor", glm::vec4(1.0f), false},
    {"_MainTex_ST", glm::vec4(1, 1, 0, 0), false},
    {"_Emission", glm::vec4(0.0f), false},
    {"_TopColor", glm::vec4(0.22f, 0.22f, 0.22f, 1.0f), false},
    {"_BottomColor", glm::vec4(0.22f, 0.22f, 0.22f, 1.0f), false},
    {"_Cutoff", glm::vec4(0.0f), true},
    {"_Rim", glm::vec4(0.0f), true},
    {"_MinY", glm::vec4(-0.1f), true},
    {"_MaxY", glm::vec4(0.0f), true},
    {"_Cheer", glm::vec4(0.0f), true},
};

struct Prepared {
    const DrawItem* item;
    const GpuMesh* gpu;
    ProgramId program;
    bool cutout;     // the material discards fragments below its _Cutoff alpha
    bool textured;   // the material's _MainTex has pixels to sample
    bool fine;       // lit as well at its corners as per fragment (see FineForCorners)
    float depth;     // of the centre, along the camera's forward axis, metres
    float farDepth;  // of the bounding sphere's far side
};

bool IsCutout(const Material& m) {
    return m.GetFloat("_Cutoff", 0.0f) > 0.0f;
}

// The same test the upload makes: an empty image gets no GPU texture, so nothing to sample.
bool IsTextured(const Material& m) {
    const std::shared_ptr<const Texture> t = m.GetTexture("_MainTex");
    return t && !t->GetImage().Empty();
}

// Triangles up to this long (metres) are lit at their corners at the cheap levels on a software
// rasteriser: characters, the ball and small props look the same, while the floor's and the
// stands' long triangles would show a highlight smeared along their edges.
constexpr float kCornerLitEdge = 1.0f;

// Back faces of a two-sided material are lit from the other side, which only a fragment knows.
bool FineForCorners(const Material& m, const GpuMesh& gpu, const glm::mat4& world) {
    return m.cull == CullMode::Back && gpu.longestEdge * MaxScale(world) <= kCornerLitEdge;
}

// Work between flushes on a software rasteriser: a flush hands what is queued to its raster
// threads, which then shade it while this thread transforms the next draws, rather than all of
// the frame waiting for the swap.
constexpr int kDrawsPerFlush = 16;
constexpr GLsizei kTrianglesPerFlush = 4096;

// Larger pieces are drawn on their own: merging saves a draw call, not vertex work.
constexpr std::size_t kMaxBatchedTriangles = 2048;

}  // namespace

struct Renderer::Impl {
    RendererOptions options;
    QualitySettings quality = SettingsFor(QualityLevel::High);
    float scale = 1.0f;  // scene pixels per window pixel, each way
    // Built on first use, so the first frame compiles only what it draws.
    std::array<std::unique_ptr<GlProgram>, std::size_t(ProgramId::Count) * gl::kVariantCount> programs;
    std::array<bool, std::size_t(ProgramId::Count) * gl::kVariantCount> failed{};
    gl::GlResources resources;
    GLuint frameUbo = 0;
    GLuint emptyVao = 0;
    // Scene targets: the multisampled one (when used) resolves into the plain one, whose colour
    // texture the final pass reads.
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    glm::ivec2 sceneSize{0};
    // A scene drawn smaller than the window has its edges smoothed and corners darkened here, at
    // its own size, before it is stretched: a quarter of the pixels at half scale.
    GLuint smoothFbo = 0, smoothColor = 0;
    int drawsSinceFlush = 0;
    GLsizei trisSinceFlush = 0;
    int samples = 0;
    bool software = false;
    // Shadow map, and a 1x1 stand-in bound while shadows are off.
    GLuint shadowFbo = 0, shadowMap = 0, noShadow = 0;
    int shadowSize = 0;
    std::shared_ptr<const Mesh> quad, blobDisc;
    glm::ivec2 backBufferSize{0};
    FrameStats stats;
    int frame = 0;
    glm::mat4 lightViewProj{1.0f};
    std::vector<Prepared> opaque, transparent, casters;
    ItemBatches batches;
    std::vector<ItemBatches::Piece> pieces;
    std::vector<std::size_t> pieceItems;  // the list's item of each piece
    std::vector<char> batched;            // per list item: drawn as part of a batch
    std::vector<DrawItem> batchItems;
    std::vector<glm::vec4> casterBounds;  // world centre and radius of each caster
    bool shadowsDrawn = false;            // this frame's shadow map holds casters

    ~Impl();
    bool Init(std::string* error);
    void Warn(const std::string& text) const;
    GlProgram& Program(ProgramId id, bool cutout = false, bool textured = false, bool fine = false);
    GlProgram& Build(ProgramId id, unsigned variant);
    bool builtThisFrame = false;  // a program was compiled during this frame
    bool SmoothsEdges() const { return samples <= 1 && options.smoothEdges && quality.smoothEdges; }
    unsigned SceneVariant() const;
    glm::vec3 eye{0.0f};  // this frame's camera
    const std::shared_ptr<const Mesh>& MeshOf(const DrawItem& item) const {
        if (!quality.leanMeshes || !item.lean) return item.mesh;
        const glm::vec3 d = glm::vec3(item.world[3]) - eye;
        return glm::dot(d, d) >= item.leanBeyond * item.leanBeyond ? item.lean : item.mesh;
    }

    // Targets.
    bool EnsureSceneTarget(glm::ivec2 size);
    bool CreateMsaaTarget(glm::ivec2 size, int want);
    bool EnsureSmoothTarget();
    void FreeSceneTarget();
    void EnsureShadowMap();
    void Resolve(glm::ivec2 size);
    void FinalPass(glm::ivec2 size);

    // Frame data.
    void UploadFrame(const RenderList& list);
    void Prepare(const RenderList& list);
    void Batch(const RenderList& list);

    // Materials.
    void ApplyMaterial(GlProgram& p, const Material& m);
    static void ApplyState(const Material& m);
    void DrawMesh(GlProgram& p, const GpuMesh& gpu, const glm::mat4& world);

    // Passes.
    void ShadowPass(const RenderList& list);
    void OpaquePass();
    void BlobPass(const RenderList& list);
    void TransparentPass(const RenderList& list);
    void DrawBillboard(const Billboard& b, const Camera& cam);
};

Renderer::Impl::~Impl() {
    FreeSceneTarget();
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (noShadow) glDeleteTextures(1, &noShadow);
    if (frameUbo) glDeleteBuffers(1, &frameUbo);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
}

void Renderer::Impl::Warn(const std::string& text) const {
    if (options.log)
        options.log->Warning(text);
    else
        std::fprintf(stderr, "render: %s\n", text.c_str());
}

bool Renderer::Impl::Init(std::string* error) {
    if (epoxy_gl_version() < 33) {
        if (error) *error = "the renderer needs a current OpenGL 3.3 core context";
        return false;
    }
    const GLubyte* name = glGetString(GL_RENDERER);
    const std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
        if (renderer.find(soft) != std::string::npos) software = true;
    resources.SetSoftwareFiltering(software);
    if (software) {
        // The software rasteriser allocates and frees large vertex buffers on every draw; glibc
        // would hand those pages back and fault them in again, frame after frame.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    glGenBuffers(1, &frameUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glGenVertexArrays(1, &emptyVao);
    // A depth texture that always compares as lit.
    glGenTextures(1, &noShadow);
    glBindTexture(GL_TEXTURE_2D, noShadow);
    const float one = 1.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    quad = MeshBuilder().Quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, -1}).BuildShared();
    blobDisc = MeshBuilder().Disc(1.0f, 28).BuildShared();
    return true;
}

unsigned Renderer::Impl::SceneVariant() const {
    unsigned v = 0;
    if (quality.vertexPointLights) v |= gl::kVertexPointLights;
    if (!quality.softShadows) v |= gl::kHardShadows;
    if (!shadowsDrawn) v |= gl::kNoSunShadows;
    return v;
}

GlProgram& Renderer::Impl::Program(ProgramId id, bool cutout, bool textured, bool fine) {
    const bool lit = id == ProgramId::Lit || id == ProgramId::Hair || id == ProgramId::Crowd;
    unsigned variant = lit ? SceneVariant() : 0u;
    if (id == ProgramId::Crowd && quality.leanMeshes) variant |= gl::kVertexLit;
    if (cutout && id <= ProgramId::Crowd) variant |= gl::kCutout;
    if (id == ProgramId::Post && SmoothsEdges()) variant |= gl::kSmoothEdges;
    if (id <= ProgramId::Crowd) {
        // The cheaper form, once built: one that knows whether it samples, and at the cheap levels
        // on a software rasteriser without a shadow map one lit at the corners. Until then the one
        // that asks a uniform. Such a form is compiled only for what an earlier frame drew, and at
        // most one a frame, so the first frame of the arena builds no more programs than it must.
        unsigned known = variant | (textured ? gl::kTextured : gl::kUntextured);
        if (id <= ProgramId::Hair && software && quality.softwareVertexLighting && !shadowsDrawn &&
            (id == ProgramId::Unlit || fine))
            known |= gl::kVertexLit;
        const std::size_t slot = std::size_t(id) * gl::kVariantCount + known;
        if (programs[slot] && !failed[slot]) return *programs[slot];
        const bool drawnBefore = programs[std::size_t(id) * gl::kVariantCount + variant] != nullptr;
        if (!programs[slot] && drawnBefore && !builtThisFrame) return Build(id, known);
    }
    return Build(id, variant);
}

GlProgram& Renderer::Impl::Build(ProgramId id, unsigned variant) {
    const std::size_t slot = std::size_t(id) * gl::kVariantCount + variant;
    auto& p = programs[slot];
    if (!p) {
        builtThisFrame = true;
        p = std::make_unique<GlProgram>();
        std::string why;
        if (!p->Build(id, variant, &why) && !failed[slot]) {
            failed[slot] = true;  // said once; its draws come out empty
            Warn("shader " + std::to_string(int(id)) + ": " + why);
        }
    }
    return *p;
}

// [SECTION] Targets ----------------------------------------------------------------------------

void Renderer::Impl::FreeSceneTarget() {
    const GLuint fbos[] = {msaaFbo, sceneFbo};
    const GLuint rbos[] = {msaaColor, msaaDepth, sceneDepth};
    for (GLuint f : fbos)
        if (f) glDeleteFramebuffers(1, &f);
    for (GLuint b : rbos)
        if (b) glDeleteRenderbuffers(1, &b);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (smoothFbo) glDeleteFramebuffers(1, &smoothFbo);
    if (smoothColor) glDeleteTextures(1, &smoothColor);
    msaaFbo = msaaColor = msaaDepth = sceneFbo = sceneColor = sceneDepth = smoothFbo = smoothColor = 0;
    sceneSize = glm::ivec2(0);
    samples = 0;
}

bool Renderer::Impl::CreateMsaaTarget(glm::ivec2 size, int want) {
    glGenFramebuffers(1, &msaaFbo);
    glGenRenderbuffers(1, &msaaColor);
    glGenRenderbuffers(1, &msaaDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_DEPTH24_STENCIL8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    glDeleteFramebuffers(1, &msaaFbo);
    glDeleteRenderbuffers(1, &msaaColor);
    glDeleteRenderbuffers(1, &msaaDepth);
    msaaFbo = msaaColor = msaaDepth = 0;
    return false;
}

namespace {

// A colour texture a pass draws into and a later one reads, filtered and clamped at its edges.
GLuint NewColorTarget(glm::ivec2 size) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

bool Renderer::Impl::EnsureSceneTarget(glm::ivec2 size) {
    if (sceneFbo && size == sceneSize) return true;
    FreeSceneTarget();
    glGenFramebuffers(1, &sceneFbo);
    sceneColor = NewColorTarget(size);
    glGenRenderbuffers(1, &sceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Warn("cannot create the scene framebuffer");
        FreeSceneTarget();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    sceneSize = size;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int asked = options.msaaSamples < 0 ? (software ? 0 : 4) : options.msaaSamples;
    const int want = std::min(asked, int(maxSamples));
    // Without multisampling the scene is drawn straight into the plain target.
    if (want > 1 && CreateMsaaTarget(size, want)) samples = want;
    return true;
}

void Renderer::Impl::EnsureShadowMap() {
    const int size = std::clamp(std::min(options.shadowMapSize, quality.shadowMapSize), 256, 8192);
    if (shadowFbo && shadowSize == size) return;
    if (!shadowMap) glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize = size;
}

void Renderer::Impl::Resolve(glm::ivec2 size) {
    if (!msaaFbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool Renderer::Impl::EnsureSmoothTarget() {
    if (smoothFbo) return true;
    glGenFramebuffers(1, &smoothFbo);
    smoothColor = NewColorTarget(sceneSize);
    glBindFramebuffer(GL_FRAMEBUFFER, smoothFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smoothColor, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    glDeleteFramebuffers(1, &smoothFbo);
    glDeleteTextures(1, &smoothColor);
    smoothFbo = smoothColor = 0;
    return false;
}

// The finished scene into the window's back buffer, smoothing edges when nothing else did.
void Renderer::Impl::FinalPass(glm::ivec2 size) {
    const glm::ivec2 drawn = sceneSize;
    // A smaller scene is smoothed at its own size and then stretched, so the blur's taps are
    // paid per scene pixel; otherwise it is stretched over the window here.
    const bool stretch = drawn != size && SmoothsEdges() && EnsureSmoothTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, stretch ? smoothFbo : 0);
    glViewport(0, 0, stretch ? drawn.x : size.x, stretch ? drawn.y : size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    GlProgram& p = Program(ProgramId::Post);
    glUseProgram(p.Handle());
    glUniform2f(p.Location("uTexel"), 1.0f / float(drawn.x), 1.0f / float(drawn.y));
    glUniform1f(p.Location("uVignette"), std::clamp(options.vignette, 0.0f, 1.0f));
    glActiveTexture(GL_TEXTURE0 + gl::kSceneUnit);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    if (stretch) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, smoothFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, drawn.x, drawn.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
    }
    glEnable(GL_DEPTH_TEST);
}

// [SECTION] Frame data -------------------------------------------------------------------------

void Renderer::Impl::UploadFrame(const RenderList& list) {
    const Lighting& l = list.lighting;
    FrameBlock f{};
    f.viewProj = list.camera.ViewProjection();
    f.lightViewProj = lightViewProj;
    f.cameraPos = glm::vec4(list.camera.position, list.time);
    const glm::vec3 sun =
        glm::length(l.sunDirection) > 0.0f ? glm::normalize(l.sunDirection) : glm::vec3(0, -1, 0);
    f.sunDir = glm::vec4(sun, shadowsDrawn ? 1.0f : 0.0f);
    f.sunColor = glm::vec4(l.sunColor * l.sunIntensity, std::max(l.exposure, 0.01f));
    f.skyColor = glm::vec4(l.skyAmbient, 1.0f);
    f.groundColor = glm::vec4(l.groundAmbient, 1.0f);
    f.fogColor = glm::vec4(l.fogColor * l.fogColor, std::max(l.fogDensity, 0.0f));  // to linear
    const int points = std::min(int(l.points.size()), kMaxPointLights);
    for (int i = 0; i < points; ++i) {
        const PointLight& p = l.points[std::size_t(i)];
        const float range = std::max(p.range, 0.01f);
        f.pointPos[i] = glm::vec4(p.position, 1.0f / (range * range));
        f.pointColor[i] = glm::vec4(p.color * p.intensity, 1.0f);
    }
    f.counts = glm::ivec4(points, 0, 0, 0);
    f.shadowParams = glm::vec4(1.0f / float(std::max(shadowSize, 1)), 0, 0, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof f, &f);
    glBindBufferBase(GL_UNIFORM_BUFFER, gl::kFrameBlockBinding, frameUbo);
}

// Uploads what is new, culls what is out of view and splits the items into the two passes.
void Renderer::Impl::Prepare(const RenderList& list) {
    opaque.clear();
    transparent.clear();
    Batch(list);
    const Frustum frustum(list.camera.ViewProjection());
    const glm::vec3 eye = list.camera.position, fwd = list.camera.Forward();
    const std::size_t listed = list.items.size();
    for (std::size_t i = 0; i < listed + batchItems.size(); ++i) {
        if (i < listed && batched[i]) continue;
        const DrawItem& item = i < listed ? list.items[i] : batchItems[i - listed];
        std::string why;
        const GpuMesh* gpu = resources.Mesh(MeshOf(item), &why);
        if (!why.empty()) Warn(why);
        if (!gpu || !item.material) {
            ++stats.skipped;
            continue;
        }
        const glm::vec3 c = glm::vec3(item.world * glm::vec4(gpu->center, 1.0f));
        const float radius = gpu->radius * MaxScale(item.world);
        if (!frustum.SphereVisible(c, radius)) {
            ++stats.culled;
            continue;
        }
        const float depth = glm::dot(c - eye, fwd);
        const Material& m = *item.material;
        const bool fine = FineForCorners(m, *gpu, item.world);
        const Prepared p{&item, gpu,   ProgramFor(m.shader), IsCutout(m), IsTextured(m),
                         fine,  depth, depth + radius};
        (item.material->IsTransparent() ? transparent : opaque).push_back(p);
    }
    // Nearest first, so hidden fragments fail the depth test before they are shaded; shading is
    // what costs on a software rasteriser, far more than switching programs. Nearest by the far
    // side, so the shell, floor and stands around the camera go after what stands in front of them.
    std::sort(opaque.begin(), opaque.end(),
              [](const Prepared& a, const Prepared& b) { return a.farDepth < b.farDepth; });
}

// Small opaque lit and unlit pieces, merged by material and patch of the floor.
void Renderer::Impl::Batch(const RenderList& list) {
    batched.assign(list.items.size(), 0);
    batchItems.clear();
    if (!quality.mergeSmallItems) return;
    pieces.clear();
    pieceItems.clear();
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const DrawItem& item = list.items[i];
        if (!item.material || item.material->IsTransparent()) continue;
        if (item.material->shader != ShaderKind::Lit && item.material->shader != ShaderKind::Unlit) continue;
        const std::shared_ptr<const Mesh>& mesh = MeshOf(item);
        if (!mesh || mesh->TriangleCount() > kMaxBatchedTriangles) continue;
        std::string why;
        if (!resources.Mesh(mesh, &why)) {
            if (!why.empty()) Warn(why);  // once; it is skipped wherever it is listed
            continue;
        }
        pieces.push_back({mesh.get(), item.world, item.material.get()});
        pieceItems.push_back(i);
    }
    const std::vector<ItemBatches::Batch>& merged = batches.Update(pieces);
    batchItems.reserve(merged.size());
    for (const ItemBatches::Batch& b : merged) {
        for (std::size_t p : b.pieces) batched[pieceItems[p]] = 1;
        const DrawItem& first = list.items[pieceItems[b.pieces.front()]];
        batchItems.push_back({b.mesh, first.material, glm::mat4(1.0f)});
    }
}

// [SECTION] Materials --------------------------------------------------------------------------

void Renderer::Impl::ApplyMaterial(GlProgram& p, const Material& m) {
    for (const auto& d : kDefaults) {
        const GLint loc = p.Location(d.name);
        if (loc < 0) continue;
        if (d.isFloat)
            glUniform1f(loc, d.value.x);
        else
            glUniform4fv(loc, 1, glm::value_ptr(d.value));
    }
    bool hasTex = false;
    for (const MaterialProperty& prop : m.Properties()) {
        const GLint loc = p.Location(prop.name);
        if (loc < 0) continue;
        switch (prop.type) {
            case PropertyType::Float:
                glUniform1f(loc, prop.value.x);
                break;
            case PropertyType::Color:
            case PropertyType::Vector:
                glUniform4fv(loc, 1, glm::value_ptr(prop.value));
                break;
            case PropertyType::Texture:
                if (prop.name != "_MainTex") break;  // the shaders sample one texture
                if (const GLuint id = resources.Texture(prop.texture)) {
                    glActiveTexture(GL_TEXTURE0 + gl::kMainTexUnit);
                    glBindTexture(GL_TEXTURE_2D, id);
                    hasTex = true;
                }
                break;
        }
    }
    if (const GLint loc = p.Location("uHasMainTex"); loc >= 0) glUniform1i(loc, hasTex ? 1 : 0);
    // Worked out once per material rather than per fragment.
    if (const GLint loc = p.Location("uShininess"); loc >= 0) {
        const float shininess = std::exp2(m.GetFloat("_Glossiness", 0.3f) * 10.0f + 1.0f);
        glUniform2f(loc, shininess, m.GetFloat("_Specular", 0.25f) * (shininess + 8.0f) / 25.0f);
    }
    ApplyState(m);
}

void Renderer::Impl::ApplyState(const Material& m) {
    if (m.cull == CullMode::Back)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glDepthMask(m.depthWrite ? GL_TRUE : GL_FALSE);
    switch (m.blend) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
}

void Renderer::Impl::DrawMesh(GlProgram& p, const GpuMesh& gpu, const glm::mat4& world) {
    if (const GLint loc = p.Location("uModel"); loc >= 0)
        glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(world));
    if (const GLint loc = p.Location("uNormalMatrix"); loc >= 0) {
        const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(world)));
        glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(n));
    }
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += std::size_t(gpu.indexCount / 3);
    trisSinceFlush += gpu.indexCount / 3;
    if (software && (++drawsSinceFlush >= kDrawsPerFlush || trisSinceFlush >= kTrianglesPerFlush)) {
        glFlush();
        drawsSinceFlush = 0;
        trisSinceFlush = 0;
    }
}

// [SECTION] Passes -----------------------------------------------------------------------------

void Renderer::Impl::ShadowPass(const RenderList& list) {
    const Lighting& l = list.lighting;
    const glm::vec3 d =
        glm::length(l.sunDirection) > 0.0f ? glm::normalize(l.sunDirection) : glm::vec3(0, -1, 0);
    const float r = std::max(l.shadowRadius, 1.0f);
    const glm::mat4 view = GlViewMatrix(l.shadowCenter - d * (r * 2.0f), LookRotation(d));
    shadowsDrawn = false;
    lightViewProj = glm::ortho(-r, r, -r, r, 0.1f, r * 4.0f) * view;
    if (!options.shadows || !quality.sunShadows || (software && !quality.softwareSunShadows)) return;
    casters.clear();
    casterBounds.clear();
    for (const DrawItem& item : list.items) {
        if (!item.castShadow || !item.material || item.material->IsTransparent()) continue;
        const GpuMesh* gpu = resources.Mesh(MeshOf(item), nullptr);
        if (!gpu) continue;
        const glm::vec3 c = glm::vec3(item.world * glm::vec4(gpu->center, 1.0f));
        const float radius = gpu->radius * MaxScale(item.world);
        if (glm::distance(c, l.shadowCenter) > r + radius) continue;  // outside the sun's sphere
        casters.push_back({&item, gpu, ProgramId::Depth, false, false, false, 0.0f, 0.0f});
        casterBounds.emplace_back(c, radius);
    }
    if (casters.empty()) return;
    EnsureShadowMap();
    const glm::vec4 box = FitLightBox(casterBounds, view, r, shadowSize);
    lightViewProj = glm::ortho(box.x, box.z, box.y, box.w, 0.1f, r * 4.0f) * view;
    shadowsDrawn = true;
    // The block carries the light matrix the depth program reads.
    UploadFrame(list);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    GlProgram& p = Program(ProgramId::Depth);
    glUseProgram(p.Handle());
    for (const Prepared& c : casters) {
        DrawMesh(p, *c.gpu, c.item->world);
        ++stats.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::OpaquePass() {
    const GlProgram* current = nullptr;
    const Material* bound = nullptr;
    for (const Prepared& p : opaque) {
        GlProgram& prog = Program(p.program, p.cutout, p.textured, p.fine);
        if (&prog != current) {
            glUseProgram(prog.Handle());
            current = &prog;
            bound = nullptr;
        }
        if (p.item->material.get() != bound) {
            ApplyMaterial(prog, *p.item->material);
            bound = p.item->material.get();
        }
        DrawMesh(prog, *p.gpu, p.item->world);
    }
}

void Renderer::Impl::BlobPass(const RenderList& list) {
    const GpuMesh* disc = resources.Mesh(blobDisc, nullptr);
    if (!disc) return;
    GlProgram& p = Program(ProgramId::Blob);
    glUseProgram(p.Handle());
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    const GLint strength = p.Location("uStrength");
    for (const DrawItem& item : list.items) {
        if (item.blobShadow <= 0.0f) continue;
        const glm::vec3 at(item.world[3]);
        // Wider and fainter with height: scale 1 to 2 and opacity 0.6 to 0 over 10 m.
        const float u = std::clamp(at.y / 10.0f, 0.0f, 1.0f);
        const float alpha = 0.6f * (1.0f - u);
        if (alpha <= 0.001f) continue;
        const float s = item.blobShadow * (1.0f + u);
        const glm::mat4 m =
            glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(at.x, 0.03f, at.z)), glm::vec3(s, 1, s));
        glUniform1f(strength, alpha);
        DrawMesh(p, *disc, m);
        ++stats.blobShadows;
    }
}

void Renderer::Impl::DrawBillboard(const Billboard& b, const Camera& cam) {
    const GpuMesh* gpu = resources.Mesh(quad, nullptr);
    if (!gpu) return;
    const glm::vec3 right = cam.Right() * b.size.x, up = cam.Up() * b.size.y;
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(right, 0.0f);
    m[1] = glm::vec4(up, 0.0f);
    m[2] = glm::vec4(cam.Forward(), 0.0f);
    m[3] = glm::vec4(b.position - right * b.pivot.x - up * b.pivot.y, 1.0f);
    Material mat(ShaderKind::Unlit);
    mat.SetColor("_Color", b.color);
    if (b.texture) mat.SetTexture("_MainTex", b.texture);
    mat.blend = BlendMode::Alpha;
    mat.cull = CullMode::None;
    mat.depthWrite = false;
    GlProgram& p = Program(ProgramId::Unlit, false, IsTextured(mat));
    glUseProgram(p.Handle());
    ApplyMaterial(p, mat);
    if (b.depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    DrawMesh(p, *gpu, m);
    glEnable(GL_DEPTH_TEST);
}

void Renderer::Impl::TransparentPass(const RenderList& list) {
    // Items and billboards together, farthest first.
    struct Entry {
        float depth;
        int queue;
        const Prepared* item;
        const Billboard* billboard;
    };
    std::vector<Entry> order;
    order.reserve(transparent.size() + list.billboards.size());
    for (const Prepared& p : transparent) order.push_back({p.depth, p.item->material->queue, &p, nullptr});
    const glm::vec3 eye = list.camera.position, fwd = list.camera.Forward();
    for (const Billboard& b : list.billboards)
        order.push_back({glm::dot(b.position - eye, fwd), 1000, nullptr, &b});
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.queue < b.queue;
    });
    for (const Entry& e : order) {
        if (e.billboard) {
            DrawBillboard(*e.billboard, list.camera);
            continue;
        }
        GlProgram& prog = Program(e.item->program, e.item->cutout, e.item->textured, e.item->fine);
        glUseProgram(prog.Handle());
        ApplyMaterial(prog, *e.item->item->material);
        DrawMesh(prog, *e.item->gpu, e.item->item->world);
    }
}

// [SECTION] Public API -------------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (!impl->Init(error)) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::SetQuality(const QualitySettings& quality) {
    impl_->quality = quality;
    SetRenderScale(quality.scale);
}
const QualitySettings& Renderer::Quality() const {
    return impl_->quality;
}
void Renderer::SetRenderScale(float scale) {
    impl_->scale = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, 1.0f);
}
float Renderer::RenderScale() const {
    return impl_->scale;
}

void Renderer::SetShadows(bool on) {
    impl_->options.shadows = on;
}
bool Renderer::Shadows() const {
    return impl_->options.shadows;
}
int Renderer::MsaaSamples() const {
    return impl_->samples;
}
bool Renderer::SoftwareRasteriser() const {
    return impl_->software;
}
const FrameStats& Renderer::Stats() const {
    return impl_->stats;
}

void Renderer::Draw(const RenderList& list, glm::ivec2 size) {
    Impl& r = *impl_;
    r.stats = FrameStats{};
    r.builtThisFrame = false;
    r.drawsSinceFlush = 0;  // the last frame's swap sent everything
    r.trisSinceFlush = 0;
    size = glm::max(size, glm::ivec2(1));
    r.backBufferSize = size;
    if (++r.frame % 120 == 0) r.resources.Collect();
    const glm::ivec2 scene =
        glm::max(glm::ivec2(glm::round(glm::vec2(size) * r.scale)), glm::ivec2(1));
    if (!r.EnsureSceneTarget(scene)) return;
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glFrontFace(GL_CW);  // front faces are clockwise on screen (see Mesh)
    glCullFace(GL_BACK);
    r.eye = list.camera.position;
    r.ShadowPass(list);
    r.UploadFrame(list);
    r.Prepare(list);

    glBindFramebuffer(GL_FRAMEBUFFER, r.msaaFbo ? r.msaaFbo : r.sceneFbo);
    glViewport(0, 0, scene.x, scene.y);
    const glm::vec3 clear = list.lighting.clearColor;
    glClearColor(clear.x, clear.y, clear.z, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0 + gl::kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, r.shadowsDrawn ? r.shadowMap : r.noShadow);
    glActiveTexture(GL_TEXTURE0);

    r.OpaquePass();
    r.BlobPass(list);
    r.TransparentPass(list);
    r.Resolve(scene);
    r.FinalPass(size);
    glBindVertexArray(0);
}

void Renderer::DrawBlank(const glm::vec3& color, glm::ivec2 size) {
    impl_->stats = FrameStats{};
    impl_->backBufferSize = size = glm::max(size, glm::ivec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(color.x, color.y, color.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

Image Renderer::ReadBackBuffer() const {
    const glm::ivec2 size = impl_->backBufferSize;
    if (size.x <= 0 || size.y <= 0) return {};
    Image img(size.x, size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, img.Bytes().data());
    img.FlipVertically();  // OpenGL reads the bottom row first
    for (std::size_t i = 3; i < img.Bytes().size(); i += 4) img.Bytes()[i] = 255;
    return img;
}

bool Renderer::Screenshot(const std::string& path, std::string* error) const {
    const Image img = ReadBackBuffer();
    if (img.Empty()) {
        if (error) *error = "nothing drawn yet: no screenshot";
        return false;
    }
    return WritePng(img, path, error);
}

std::future<std::string> Renderer::ScreenshotAsync(const std::string& path) const {
    Image img = ReadBackBuffer();
    return std::async(std::launch::async, [img = std::move(img), path]() -> std::string {
        if (img.Empty()) return "nothing drawn yet: no screenshot";
        std::string error;
        return WritePng(img, path, &error) ? std::string() : error;
    });
}

}  // namespace hw::render
