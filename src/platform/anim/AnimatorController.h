#pragma once
// What an animator plays: its parameters and layers, each layer a set of named states. A state
// plays a clip or a blend tree of clips driven by float parameters, and may move on by itself
// through transitions (at an exit time, on parameter conditions, or both). Built once in code and
// shared by every animator that uses it.
//
// Sections: parameters - motions (clips and blend trees) - transitions - states and layers -
// the controller.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/anim/Clip.h"
#include "platform/anim/Rig.h"

namespace hw::anim {

// Lets maps keyed by std::string be searched with a string_view.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

// --- parameters ----------------------------------------------------------------------------------
enum class ParameterType { Float, Bool };

struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0.0f;
    bool defaultBool = false;
};

// --- motions -------------------------------------------------------------------------------------
struct BlendChild;

// A single clip, or a one-dimensional blend tree: children at thresholds of a float parameter,
// the two neighbours of the parameter's value blended linearly. Children may be trees themselves
// (a tree of trees blends over two parameters). Every clip of a tree runs at the same phase.
struct Motion {
    std::shared_ptr<const Clip> clip;
    std::string parameter;
    std::vector<BlendChild> children;
    int parameterIndex = -1;  // set when the state is added

    static Motion Of(std::shared_ptr<const Clip> clip);
    static Motion Blend(std::string parameter, std::vector<BlendChild> children);
    bool isTree() const { return !children.empty(); }
};

struct BlendChild {
    float threshold = 0.0f;
    Motion motion;
};

// --- transitions ---------------------------------------------------------------------------------
struct Condition {
    enum class Op { IfTrue, IfFalse, Greater, Less };
    std::string parameter;
    Op op = Op::IfTrue;
    float threshold = 0.0f;
    int parameterIndex = -1;  // set when the state is added

    static Condition IfTrue(std::string p) { return {std::move(p), Op::IfTrue, 0.0f}; }
    static Condition IfFalse(std::string p) { return {std::move(p), Op::IfFalse, 0.0f}; }
    static Condition Greater(std::string p, float v) { return {std::move(p), Op::Greater, v}; }
    static Condition Less(std::string p, float v) { return {std::move(p), Op::Less, v}; }
};

// Leaves the state for `to`, cross-fading over `duration` seconds, once every condition holds
// and, with an exit time, once the state's normalised time has reached `exitTime` (each loop
// for a looping state). The first transition of a state that applies is taken.
struct Transition {
    std::string to;
    float duration = 0.1f;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    std::vector<Condition> conditions;
};

// --- states and layers ---------------------------------------------------------------------------
struct State {
    std::string name;
    Motion motion;
    float speed = 1.0f;
    std::vector<Transition> transitions;
};

struct Layer {
    std::string name;
    float defaultWeight = 1.0f;
    std::vector<float> mask;  // per joint, 0..1; empty: every joint
    std::string defaultState;
    std::vector<State> states;
    NameMap<int> stateIndex;
};

// --- the controller ------------------------------------------------------------------------------
class AnimatorController {
public:
    // `rig` may be null for animators that drive no skeleton (events, windows and curves only).
    explicit AnimatorController(std::shared_ptr<const Rig> rig = nullptr) : rig_(std::move(rig)) {}

    const std::shared_ptr<const Rig>& rig() const { return rig_; }

    int AddFloat(std::string name, float defaultValue = 0.0f);
    int AddBool(std::string name, bool defaultValue = false);
    // The first layer is the base; later layers override it by their weight and mask.
    int AddLayer(std::string name, float defaultWeight = 1.0f, std::vector<float> mask = {});
    // Throws std::invalid_argument for a duplicate name, a motion without clips, an undeclared
    // parameter, or a transition that could fire on every update (no exit time, no condition).
    // The layer's first state becomes its default until SetDefaultState says otherwise.
    int AddState(int layer, State state);
    void SetDefaultState(int layer, std::string name);

    // Problems a builder should fix: transitions to missing states, missing default states.
    std::vector<std::string> Validate() const;
    // Every distinct event name the clips of its states fire, in first-seen order.
    std::vector<std::string> EventNames() const;

    const std::vector<Parameter>& parameters() const { return parameters_; }
    int FindParameter(std::string_view name) const;
    int layerCount() const { return static_cast<int>(layers_.size()); }
    const Layer& layer(int index) const { return layers_[static_cast<std::size_t>(index)]; }
    int FindLayer(std::string_view name) const;
    // Index of the state in the layer, or -1.
    int FindState(int layer, std::string_view name) const;
    const State& state(int layer, int index) const {
        return layers_[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(index)];
    }

private:
    int AddParameter(Parameter p);
    void Resolve(Motion& motion, const std::string& state);
    void Resolve(Transition& transition, const std::string& state);
    int ResolveParameter(const std::string& name, ParameterType type, const std::string& state);

    std::shared_ptr<const Rig> rig_;
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
};

}  // namespace hw::anim
