/*
 * Builds the tables an animator reads: parameters, layers and the states in them. Parameters must
 * be declared before the states that use them, because AddState turns the parameter names in a
 * motion and its transitions into indices on the spot and throws if one does not fit. State names
 * in transitions and defaults stay names instead, so a state may lead to one added later, and
 * Validate reports those that never turned up. The lists only grow at the end, so an index handed
 * out once stays good.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <stdexcept>

namespace hw::anim {

Motion Motion::Of(std::shared_ptr<const Clip> clip) {
    Motion m;
    m.clip = std::move(clip);
    return m;
}

Motion Motion::Blend(std::string parameter, std::vector<BlendChild> children) {
    Motion m;
    m.parameter = std::move(parameter);
    // Ascending thresholds put the two neighbours of a parameter value side by side: 4, 0, 2
    // becomes 0, 2, 4. The sort is stable, so children with equal thresholds keep the order they
    // were given in.
    std::stable_sort(children.begin(), children.end(),
                     [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
    m.children = std::move(children);
    return m;
}

int AnimatorController::AddParameter(Parameter p) {
    // Floats and bools share one set of names, so a bool cannot reuse the name of a float.
    if (FindParameter(p.name) >= 0) throw std::invalid_argument("Animator: duplicate parameter " + p.name);
    parameters_.push_back(std::move(p));
    return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::AddFloat(std::string name, float defaultValue) {
    return AddParameter(Parameter{std::move(name), ParameterType::Float, defaultValue, false});
}

int AnimatorController::AddBool(std::string name, bool defaultValue) {
    return AddParameter(Parameter{std::move(name), ParameterType::Bool, 0.0f, defaultValue});
}

int AnimatorController::AddLayer(std::string name, float defaultWeight, std::vector<float> mask) {
    if (FindLayer(name) >= 0) throw std::invalid_argument("Animator: duplicate layer " + name);
    Layer l;
    l.name = std::move(name);
    l.defaultWeight = defaultWeight;
    l.mask = std::move(mask);
    layers_.push_back(std::move(l));
    return layerCount() - 1;
}

int AnimatorController::ResolveParameter(const std::string& name, ParameterType type,
                                         const std::string& state) {
    const int index = FindParameter(name);
    // A declared parameter of the other type is refused just like an unknown one, and both get the
    // same message.
    if (index < 0 || parameters_[static_cast<std::size_t>(index)].type != type)
        throw std::invalid_argument("Animator: state " + state + " uses " +
                                    (type == ParameterType::Float ? "float" : "bool") + " parameter '" +
                                    name + "', which is not declared");
    return index;
}

// Walks the tree depth first. A leaf must hold a clip, and a tree with no children counts as a
// leaf, so an empty blend is refused here as well.
void AnimatorController::Resolve(Motion& motion, const std::string& state) {
    if (!motion.isTree()) {
        if (!motion.clip) throw std::invalid_argument("Animator: state " + state + " has no clip");
        return;
    }
    motion.parameterIndex = ResolveParameter(motion.parameter, ParameterType::Float, state);
    // Inner trees resolve their own parameter, which may differ from the outer one.
    for (BlendChild& c : motion.children) Resolve(c.motion, state);
}

void AnimatorController::Resolve(Transition& transition, const std::string& state) {
    if (!transition.hasExitTime && transition.conditions.empty())
        throw std::invalid_argument("Animator: a transition of " + state +
                                    " needs an exit time or a condition");
    for (Condition& c : transition.conditions) {
        // The operator decides the type looked up: IfTrue and IfFalse need a bool, Greater and
        // Less a float. Greater on a bool parameter therefore throws.
        const bool isBool = c.op == Condition::Op::IfTrue || c.op == Condition::Op::IfFalse;
        c.parameterIndex =
            ResolveParameter(c.parameter, isBool ? ParameterType::Bool : ParameterType::Float, state);
    }
}

int AnimatorController::AddState(int layer, State state) {
    if (layer < 0 || layer >= layerCount())
        throw std::invalid_argument("Animator: no layer for state " + state.name);
    Layer& l = layers_[static_cast<std::size_t>(layer)];
    if (l.stateIndex.count(state.name))
        throw std::invalid_argument("Animator: duplicate state " + state.name);
    // Both Resolve steps can throw, so they run before the layer is changed: a refused state
    // leaves no name or index behind. They write the indices into the by-value copy that is stored
    // below.
    Resolve(state.motion, state.name);
    for (Transition& t : state.transitions) Resolve(t, state.name);
    const int index = static_cast<int>(l.states.size());
    // Tests for an unset default, not for the first state. If SetDefaultState named Run while the
    // layer was still empty, adding Idle first leaves Run in place.
    if (l.defaultState.empty()) l.defaultState = state.name;
    // The name is copied here before the state is moved into the list. The index was taken before
    // the push, so it is the position the state is about to get.
    l.stateIndex.emplace(state.name, index);
    l.states.push_back(std::move(state));
    return index;
}

void AnimatorController::SetDefaultState(int layer, std::string name) {
    if (layer < 0 || layer >= layerCount())
        throw std::invalid_argument("Animator: no layer " + std::to_string(layer));
    // The name is not looked up, which lets the default be chosen before its state is added.
    // Validate catches one that stays missing.
    layers_[static_cast<std::size_t>(layer)].defaultState = std::move(name);
}

namespace {
// Visits a motion's own clip, then its children in threshold order. The linear search drops
// repeats while keeping first-seen order, which a set would lose.
void CollectEventNames(const Motion& m, std::vector<std::string>& out) {
    if (m.clip)
        for (const ClipEvent& e : m.clip->events())
            if (std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
    for (const BlendChild& c : m.children) CollectEventNames(c.motion, out);
}
}  // namespace

std::vector<std::string> AnimatorController::EventNames() const {
    std::vector<std::string> names;
    for (const Layer& l : layers_)
        for (const State& s : l.states) CollectEventNames(s.motion, names);
    return names;
}

std::vector<std::string> AnimatorController::Validate() const {
    std::vector<std::string> problems;
    for (int li = 0; li < layerCount(); ++li) {
        const Layer& l = layer(li);
        // A layer without a default, such as one with no states, is not reported.
        if (!l.defaultState.empty() && FindState(li, l.defaultState) < 0)
            problems.push_back("layer " + l.name + ": default state " + l.defaultState + " does not exist");
        for (const State& s : l.states)
            for (const Transition& t : s.transitions)
                if (FindState(li, t.to) < 0)
                    problems.push_back("state " + s.name + ": transition to missing state " + t.to);
    }
    return problems;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view name) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(int layer, std::string_view name) const {
    // A bad layer gives the same -1 as an unknown name, so callers need no range check of their
    // own.
    if (layer < 0 || layer >= layerCount()) return -1;
    const auto& map = layers_[static_cast<std::size_t>(layer)].stateIndex;
    // NameMap's transparent hash and comparison take the string_view directly, without building a
    // temporary string.
    auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}

}  // namespace hw::anim
