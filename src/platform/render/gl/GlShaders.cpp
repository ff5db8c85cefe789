// The renderer's GLSL programs.
//
// [SECTION] Shared declarations    the per-frame uniform block
// [SECTION] Scene vertex shader    transforms; the crowd's idle and cheer motion
// [SECTION] Scene fragment shader  lit, unlit and hair gradient shading, sun shadows, fog
// [SECTION] Shadow depth and blob shadow
// [SECTION] Final pass             edge smoothing and vignette
#include "platform/render/gl/GlShaders.h"

#include <vector>

namespace hw::render::gl {

namespace {

// [SECTION] Shared declarations ----------------------------------------------------------------

constexpr const char* kFrameBlock = R"(
layout(std140) uniform Frame {
    mat4 uViewProj;
    mat4 uLightViewProj;
    vec4 uCameraPos;     // w: time in seconds
    vec4 uSunDir;        // the way sunlight travels; w: 1 when shadow mapping is on
    vec4 uSunColor;      // rgb premultiplied by intensity; w: exposure
    vec4 uSkyColor;
    vec4 uGroundColor;
    vec4 uFogColor;      // linear; w: density per metre
    vec4 uPointPos[8];   // w: 1 / range squared
    vec4 uPointColor[8];
    ivec4 uCounts;       // x: point lights
    vec4 uShadowParams;  // x: shadow map texel size
};
)";

// [SECTION] Scene vertex shader ----------------------------------------------------------------

constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aCustom;

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 _MainTex_ST;
uniform float _Cheer;

out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out float vObjectY;
#ifndef NO_SUN_SHADOWS
out vec4 vLightPos;
#endif
#ifdef VERTEX_LIT
out vec3 vDiffuse;
out vec3 vSpecular;
out float vFog;
uniform vec2 uShininess;
uniform float _Rim;
#endif
#if defined(VERTEX_POINTS) || defined(VERTEX_LIT)
out vec3 vPointLight;

// The lamps' diffuse fill at this vertex, shaded between vertices.
// Every slot, unrolled: a software rasteriser reads a uniform array at a fixed index far faster
// than at a counted one, which it gathers lane by lane. Unused slots are black, and lamps out of
// range fall to nothing.
vec3 PointFill(vec3 pos, vec3 n) {
    vec3 fill = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        vec3 d = uPointPos[i].xyz - pos;
        float dist2 = dot(d, d);
        float r2 = min(dist2 * uPointPos[i].w, 1.0);
        float fall = 1.0 - r2 * r2;
        fall = fall * fall / (1.0 + dist2 * 0.02);
        fill += uPointColor[i].rgb * max(dot(n, d * inversesqrt(max(dist2, 1e-8))), 0.0) * fall;
    }
    return fill;
}
#endif

void main() {
    vec3 p = aPos;
    bool hidden = false;
#ifdef CROWD
    // aCustom: phase 0..1, speed 0.7..1, style (0 jumps, 1 claps), part (0 body, 1 idle arms,
    // 2 raised arms of a jumper, 3 clapping arms). Idle members sway and breathe; cheering ones
    // jump with their arms up or bounce and clap.
    float t = uCameraPos.w * aCustom.y;
    float ph = aCustom.x * 6.2831853;
    float cheer = clamp(_Cheer, 0.0, 1.0);
    bool claps = aCustom.z > 0.5;
    int part = int(aCustom.w + 0.5);
#ifdef VERTEX_LIT
    // A far spectator's card (parts 4 and up) turns about the vertical to face the camera; its
    // corners all sit on the spectator's axis, offset here by aUv: metres right and up.
    if (part >= 4) {
        vec3 toCamera = vec3(uCameraPos.x - p.x, 0.0, uCameraPos.z - p.z);
        vec3 facing = dot(toCamera, toCamera) > 1e-4 ? normalize(toCamera) : vec3(0.0, 0.0, 1.0);
        p += vec3(facing.z, 0.0, -facing.x) * aUv.x + vec3(0.0, aUv.y, 0.0);
        part -= 4;
    }
#endif
    p.x += sin(t * 1.1 + ph) * 0.035 * (1.0 - cheer);
    p.y += sin(t * 2.3 + ph) * 0.012;
    float jump = claps ? abs(sin(t * 9.0 + ph)) * 0.05 : abs(sin(t * 5.5 + ph)) * 0.28;
    p.y += jump * cheer;
    if (part == 3) p.x += sin(t * 18.0 + ph) * 0.025;
    bool cheering = cheer > 0.5;
    hidden = (part == 1 && cheering) || (part == 2 && (!cheering || claps)) || (part == 3 && (!cheering || !claps));
#endif
    vec4 wp = uModel * vec4(p, 1.0);
    vWorldPos = wp.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vUv = aUv * _MainTex_ST.xy + _MainTex_ST.zw;
    vObjectY = aPos.y;
#ifndef NO_SUN_SHADOWS
    // Normal offset keeps lit surfaces from shadowing themselves.
    vLightPos = uLightViewProj * vec4(wp.xyz + normalize(vNormal) * 0.04, 1.0);
#endif
#ifdef VERTEX_POINTS
    vPointLight = PointFill(wp.xyz, normalize(vNormal));
#endif
#ifdef VERTEX_LIT
    // Lit at the corners, without the sun's shadow map: the lean spectators (flat-faced and a few
    // pixels each, no caster near the stands), and on a software rasteriser at the cheap levels the
    // pieces of short triangles when nothing casts, where fragments' lighting is most of the frame.
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos.xyz - wp.xyz);
    vec3 l = -uSunDir.xyz;
    float ndl = max(dot(n, l), 0.0);
    vDiffuse = mix(uGroundColor.rgb, uSkyColor.rgb, n.y * 0.5 + 0.5) + uSunColor.rgb * ndl + PointFill(wp.xyz, n);
    vSpecular = uSunColor.rgb * pow(max(dot(n, normalize(l + v)), 0.0), uShininess.x) * ndl * uShininess.y;
    float rim = 1.0 - max(dot(n, v), 0.0);
    vSpecular += rim * rim * rim * _Rim * uSkyColor.rgb * 2.0;
    vFog = 1.0 - exp(-uFogColor.w * length(uCameraPos.xyz - wp.xyz));
#endif
    gl_Position = uViewProj * wp;
    if (hidden) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // outside the clip volume
}
)";

// [SECTION] Scene fragment shader --------------------------------------------------------------

constexpr const char* kSceneFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in float vObjectY;
#ifndef NO_SUN_SHADOWS
in vec4 vLightPos;
#endif
#ifdef VERTEX_POINTS
in vec3 vPointLight;
#endif
#ifdef VERTEX_LIT
in vec3 vDiffuse;
in vec3 vSpecular;
in float vFog;
#endif

uniform vec4 _Color;
uniform vec4 _TintColor;
#ifndef UNTEXTURED
uniform sampler2D _MainTex;
#endif
#if !defined(TEXTURED) && !defined(UNTEXTURED)
uniform int uHasMainTex;
#endif
uniform float _Cutoff;
// x: the highlight's exponent, y: its strength; per material, from _Glossiness and _Specular.
uniform vec2 uShininess;
uniform vec4 _Emission;
uniform float _Rim;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
uniform float _MinY;
uniform float _MaxY;
uniform sampler2DShadow uShadowMap;

out vec4 fragColor;

// Gamma 2 rather than 2.2: a square and a square root cost far less than pow per fragment.
vec3 ToLinear(vec3 c) { return c * c; }

vec3 Tonemap(vec3 x) {  // filmic curve: keeps team colours saturated, rolls off highlights
    x *= uSunColor.w;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// Only fragments facing the sun inside the casters' box read the map. A loop rather than an if:
// a software rasteriser runs both sides of an if for a block of pixels, but leaves a loop as soon
// as none of them is still in it. Four filtered taps a texel apart soften the edge as nine did.
float SunShadow(float ndl) {
#ifdef NO_SUN_SHADOWS
    // Nothing cast this frame (or shadows are off): not even the tests of the loop's count.
    return 1.0;
#else
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    bool inside = uSunDir.w > 0.5 && ndl > 0.0 && all(greaterThan(p.xy, vec2(0.0))) && all(lessThan(p, vec3(1.0)));
    float s = 0.0;
    float texel = uShadowParams.x;
#ifdef HARD_SHADOWS
    for (int i = 0; i < (inside ? 1 : 0); ++i) s += texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
    return inside ? s : 1.0;
#endif
    for (int i = 0; i < (inside ? 4 : 0); ++i) {
        vec2 o = vec2((i & 1) == 0 ? -texel : texel, i < 2 ? -texel : texel);
        s += texture(uShadowMap, vec3(p.xy + o, p.z - 0.0015));
    }
    return inside ? s * 0.25 : 1.0;
#endif
}

vec3 Light(vec3 albedo, vec3 n, vec3 v) {
    vec3 ambient = mix(uGroundColor.rgb, uSkyColor.rgb, n.y * 0.5 + 0.5);
    vec3 diffuse = ambient;
    vec3 spec = vec3(0.0);
    float shininess = uShininess.x;
    vec3 l = -uSunDir.xyz;  // unit length already
    float ndl = max(dot(n, l), 0.0);
    float sun = ndl * SunShadow(ndl);
    diffuse += uSunColor.rgb * sun;
    spec += uSunColor.rgb * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * sun;
    // Point lights add diffuse fill only: their highlights cost more than they show.
#ifdef VERTEX_POINTS
    diffuse += vPointLight;
#else
    for (int i = 0; i < uCounts.x; ++i) {
        vec3 d = uPointPos[i].xyz - vWorldPos;
        float dist2 = dot(d, d);
        float r2 = dist2 * uPointPos[i].w;
        if (r2 >= 1.0) continue;
        float fall = 1.0 - r2 * r2;
        fall = fall * fall / (1.0 + dist2 * 0.02);
        diffuse += uPointColor[i].rgb * max(dot(n, d * inversesqrt(max(dist2, 1e-8))), 0.0) * fall;
    }
#endif
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * _Rim;
    return albedo * diffuse + spec * uShininess.y + rim * uSkyColor.rgb * 2.0;
}

void main() {
    vec4 base = _Color * vColor;
#ifdef HAIR
    float g = clamp((vObjectY - _MinY) / max(_MaxY - _MinY, 1e-4), 0.0, 1.0);
    base = mix(_BottomColor, _TopColor, g) * vColor;
#endif
    // Textured and untextured materials get programs of their own once the first frames are
    // out: behind a uniform's if, a software rasteriser samples for every pixel of the
    // untextured majority as well.
#if defined(TEXTURED)
    base *= texture(_MainTex, vUv);
#elif !defined(UNTEXTURED)
    if (uHasMainTex != 0) base *= texture(_MainTex, vUv);
#endif
    base *= _TintColor;
#ifdef CUTOUT
    // Only cut-out materials may discard: a fragment that can be discarded is shaded before its
    // depth test on a software rasteriser, so hidden surfaces would cost as much as seen ones.
    if (base.a < _Cutoff) discard;
#endif
    vec3 albedo = ToLinear(base.rgb);
#ifdef VERTEX_LIT
#ifdef UNLIT
    vec3 lit = albedo;
#else
    vec3 lit = albedo * vDiffuse + vSpecular;
#endif
    lit += _Emission.rgb * _Emission.rgb;
    fragColor = vec4(sqrt(Tonemap(mix(lit, uFogColor.rgb, vFog))), base.a);
    return;
#endif
    vec3 v = normalize(uCameraPos.xyz - vWorldPos);
#ifdef UNLIT
    vec3 color = albedo;
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 color = Light(albedo, n, v);
#endif
    color += _Emission.rgb * _Emission.rgb;
    float fog = 1.0 - exp(-uFogColor.w * length(uCameraPos.xyz - vWorldPos));
    color = mix(color, uFogColor.rgb, fog);  // linear already
    fragColor = vec4(sqrt(Tonemap(color)), base.a);
}
)";

// [SECTION] Shadow depth and blob shadow -------------------------------------------------------

constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Depth is written by the fixed part of the pipeline without any fragment output, so the body
// stays empty. The source exists because GlProgram::Build compiles a fragment stage for every
// program.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Reads positions and UVs at locations 0 and 3, the slots GlResources::Upload fills, so an
// ordinary uploaded mesh can serve as the disc. Flipping aUv.y makes vRadius 0 at the centre and 1
// at the rim, the direction the fragment shader's fade expects.
constexpr const char* kBlobVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
out float vRadius;
void main() {
    vRadius = 1.0 - aUv.y;  // the disc's profile runs from the rim (0) to the centre (1)
    gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
}
)";

// Outputs black whose alpha fades outwards, so it needs alpha blending to show as a soft shadow.
// Up to radius 0.15 the fade a is 1 and the alpha equals uStrength. At 0.575, halfway through the
// smoothstep, a is 0.5 and the alpha a quarter of uStrength. At the rim it is 0.
constexpr const char* kBlobFragment = R"(
in float vRadius;
uniform float uStrength;
out vec4 fragColor;
void main() {
    float a = 1.0 - smoothstep(0.15, 1.0, vRadius);
    fragColor = vec4(0.0, 0.0, 0.0, uStrength * a * a);
}
)";

// [SECTION] Final pass: edge smoothing (when nothing multisampled) and vignette ------------------

constexpr const char* kPostVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);  // one triangle over the screen
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kPostFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
uniform float uVignette;
out vec4 fragColor;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 At(vec2 offset) { return texture(uScene, vUv + offset * uTexel).rgb; }

#ifdef SMOOTH_EDGES
// Blurs along the local edge direction where the four diagonal neighbours disagree in
// brightness; flat areas keep the centre sample. Built in only where it is wanted: a software
// rasteriser would run it for every pixel behind a uniform's if.
vec3 SmoothEdges() {
    vec3 m = At(vec2(0.0));
    float nw = Luma(At(vec2(-1.0, 1.0))), ne = Luma(At(vec2(1.0, 1.0)));
    float sw = Luma(At(vec2(-1.0, -1.0))), se = Luma(At(vec2(1.0, -1.0)));
    float lm = Luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se))), hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.04, hi * 0.12)) return m;
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0));
    vec3 a = 0.5 * (At(dir * (1.0 / 3.0 - 0.5)) + At(dir * (2.0 / 3.0 - 0.5)));
    vec3 b = a * 0.5 + 0.25 * (At(dir * -0.5) + At(dir * 0.5));
    float lb = Luma(b);
    return (lb < lo || lb > hi) ? a : b;
}
#endif

void main() {
#ifdef SMOOTH_EDGES
    vec3 c = SmoothEdges();
#else
    vec3 c = At(vec2(0.0));
#endif
    float d = length((vUv - 0.5) * vec2(1.25, 1.0)) * 1.35;
    c *= 1.0 - smoothstep(0.55, 1.15, d) * uVignette;
    fragColor = vec4(c, 1.0);
}
)";

// The pointers refer to string literals, so a Sources can be copied freely and owns nothing. A
// non-empty defines must end in a newline, because Build appends further lines straight after it.
struct Sources {
    const char* vertex;
    const char* fragment;
    const char* defines;
};

// Lit, Unlit, Hair and Crowd share one pair of scene shaders and differ by a define, so an edit to
// kSceneVertex or kSceneFragment reaches all four. Depth, Blob and Post have sources of their own.
Sources SourcesFor(ProgramId id) {
    switch (id) {
        case ProgramId::Lit:
            return {kSceneVertex, kSceneFragment, ""};
        case ProgramId::Unlit:
            // Leaves out the ambient, sun, lamp and rim terms in the fragment's colour. Emission,
            // fog and tone mapping still apply.
            return {kSceneVertex, kSceneFragment, "#define UNLIT\n"};
        case ProgramId::Hair:
            // Replaces _Color with a gradient over the untransformed height. With _MinY 1 and
            // _MaxY 3, a point at 1.5 gets g = 0.25, a quarter of the way from _BottomColor to
            // _TopColor.
            return {kSceneVertex, kSceneFragment, "#define HAIR\n"};
        case ProgramId::Crowd:
            // Tested in the vertex shader alone, where it moves the spectators and hides unused
            // arm parts. Their fragments are shaded as for Lit.
            return {kSceneVertex, kSceneFragment, "#define CROWD\n"};
        case ProgramId::Depth:
            return {kDepthVertex, kDepthFragment, ""};
        case ProgramId::Blob:
            return {kBlobVertex, kBlobFragment, ""};
        case ProgramId::Post:
            return {kPostVertex, kPostFragment, ""};
        case ProgramId::Count:
            break;
    }
    // Reached for Count and for a value outside the cases, which get the plain lit pair, so Build
    // is not handed null sources.
    return {kSceneVertex, kSceneFragment, ""};
}

// Returns a shader the caller must delete, or 0 with the driver's log in `error`. OpenGL does not
// hand out 0 as a shader name, so it can stand for failure.
GLuint Compile(GLenum stage, const std::string& source, std::string* error) {
    const GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    // A null length array means the text ends at its terminator. OpenGL copies the text here, so
    // `source` need not outlive the call.
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The reported length is 0 when there is no log. At least one zeroed char keeps log.data() a
    // valid, empty C string.
    std::vector<char> log(std::size_t(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    // Names the stage, since Build compiles two from the same head and the log alone may not tell
    // which one failed.
    if (error)
        *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
}

}  // namespace

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

// Compiles both stages of one id and variant with the same head, links them and fixes the block
// and sampler bindings. The shared defines matter because several of them add an `out` in one
// stage and the matching `in` in the other. One object holds one program and its cached locations,
// so another variant needs another GlProgram.
bool GlProgram::Build(ProgramId id, unsigned variant, std::string* error) {
    const Sources src = SourcesFor(id);
    std::string defines = src.defines;
    // Moves the lamps from a loop per fragment over uCounts.x to PointFill per vertex, which walks
    // all eight slots. The fragment stage then just adds the interpolated vPointLight.
    if (variant & kVertexPointLights) defines += "#define VERTEX_POINTS\n";
    // One shadow map tap replaces four, so its value is used as it is instead of the sum times
    // 0.25. The early return in SunShadow keeps the wider loop from being reached.
    if (variant & kHardShadows) defines += "#define HARD_SHADOWS\n";
    // Computes diffuse, specular and fog per vertex, and the fragment shader returns before its
    // own lighting, so the sun's shadow map is not read. With CROWD it also enables the
    // camera-facing cards: a part of 5 is turned to the camera and then treated as part 1.
    if (variant & kVertexLit) defines += "#define VERTEX_LIT\n";
    // Tested in kPostFragment alone. Pixels whose contrast stays under the larger of 0.04 and 12%
    // of the brightest sample keep their centre colour: at a brightest value of 0.9 the limit is
    // 0.108, at 0.2 it is 0.04.
    if (variant & kSmoothEdges) defines += "#define SMOOTH_EDGES\n";
    // The alpha tested is the final one, after texture and tint. With _Cutoff at 0.5, an alpha of
    // 0.4 is discarded and 0.5 is kept. The depth program does not test this define and fills
    // whole triangles.
    if (variant & kCutout) defines += "#define CUTOUT\n";
    // With neither this bit nor the next, the uniform uHasMainTex decides at draw time. The two
    // exclude each other: UNTEXTURED removes the _MainTex declaration that the TEXTURED branch
    // samples, so setting both fails to compile.
    if (variant & kTextured) defines += "#define TEXTURED\n";
    if (variant & kUntextured) defines += "#define UNTEXTURED\n";
    // Removes vLightPos from both stages and makes SunShadow return 1, so the sun reaches every
    // surface facing it.
    if (variant & kNoSunShadows) defines += "#define NO_SUN_SHADOWS\n";
    // GLSL wants #version before anything else, and the defines must precede the code that tests
    // them. Putting the frame block in every program lets one uniform buffer serve them all. Its
    // std140 layout fixes the offsets the buffer must follow: uCameraPos at byte 128, uPointPos at
    // 224, uPointColor at 352, uCounts at 480, and 512 bytes in total.
    const std::string head = std::string("#version 330 core\n") + defines + kFrameBlock;
    const GLuint vs = Compile(GL_VERTEX_SHADER, head + src.vertex, error);
    if (!vs) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, head + src.fragment, error);
    if (!fs) {
        // Not attached to a program yet, so nothing else would release the vertex shader.
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // The shaders stay attached, so OpenGL only marks them here and frees them together with the
    // program. This also covers the failed link below.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        // Zero-filled and passed with its full size, so a longer log is cut to 2047 characters and
        // still terminated.
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        if (error) *error = std::string("program link: ") + log;
        // program_ keeps its name after a failed link, and the destructor deletes it.
        return false;
    }
    // GLSL 3.30 cannot state a block's binding point in the source, so it is set from here after
    // linking, when block indices exist.
    const GLuint block = glGetUniformBlockIndex(program_, "Frame");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program_, block, kFrameBlockBinding);
    // glUniform1i writes to the program in use, so this must come before the sampler settings. The
    // program is still in use when Build returns.
    glUseProgram(program_);
    // A location of -1 means this program has no such sampler, as with the depth pass or an
    // untextured variant. Sampler units are stored in the program, so setting them once is enough.
    if (GLint l = Location("_MainTex"); l >= 0) glUniform1i(l, kMainTexUnit);
    // Samplers start out on unit 0, and a draw fails when a sampler2D and a sampler2DShadow point
    // at the same unit. The scene shaders can use both kinds, so kShadowMapUnit must differ from
    // kMainTexUnit.
    if (GLint l = Location("uShadowMap"); l >= 0) glUniform1i(l, kShadowMapUnit);
    if (GLint l = Location("uScene"); l >= 0) glUniform1i(l, kSceneUnit);
    return true;
}

// Call it only after a successful link, as locations are unknown before that and fixed afterwards,
// which is what makes caching them valid.
GLint GlProgram::Location(std::string_view name) {
    auto it = locations_.find(std::string(name));
    if (it != locations_.end()) return it->second;
    // A string_view need not end in a terminator, and glGetUniformLocation needs one, hence the
    // owned copy.
    const std::string key(name);
    const GLint loc = glGetUniformLocation(program_, key.c_str());
    // A result of -1 is cached as well, so a uniform this variant lacks costs one driver query and
    // not one per use.
    locations_.emplace(key, loc);
    return loc;
}

}  // namespace hw::render::gl
