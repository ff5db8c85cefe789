/*
 * Collects declarations in a Builder, checks them as they arrive and copies them into a schema
 * that is only read afterwards. Behaviour types and templates are identified by position, so both
 * tables keep declaration order, and a type must be declared before the template or scene object
 * that lists it. Builder calls note a problem in error_ and carry on, a later one replacing the
 * earlier text; Build returns a schema only if none was noted.
 */
#include "platform/net/NetSchema.h"

#include <algorithm>

namespace hw {

NetSchema::Builder& NetSchema::Builder::Behaviour(std::string_view name, std::span<const RpcDecl> rpcs,
                                                  std::optional<std::uint32_t> words) {
    for (const auto& b : behaviours_)
        if (b.name == name) error_ = "behaviour type declared twice: " + std::string(name);
    if (rpcs.size() > 255) error_ = "too many RPCs on " + std::string(name);
    // Each sender rule starts as Declared, one per RPC, so the same index fits both lists. The
    // names inside RpcDecl are copied as pointers, so their text must outlive the schema.
    behaviours_.push_back(BehaviourTypeDecl{std::string(name), {rpcs.begin(), rpcs.end()},
                                            std::vector<RpcSender>(rpcs.size()), words});
    return *this;
}

NetSchema::Builder& NetSchema::Builder::Sender(std::string_view behaviour, std::string_view rpc,
                                               RpcSender rule) {
    for (auto& b : behaviours_) {
        if (b.name != behaviour) continue;
        for (std::size_t i = 0; i < b.rpcs.size(); ++i)
            if (std::string_view(b.rpcs[i].name) == rpc) {
                b.senders[i] = rule;
                return *this;
            }
    }
    error_ = "sender rule for an unknown RPC: " + std::string(behaviour) + "." + std::string(rpc);
    return *this;
}

NetSchema::Builder& NetSchema::Builder::Reach(NetworkId id, float metres) {
    // Finds only objects already added, so Reach has to follow the SceneObject call for that id.
    for (auto& o : sceneObjects_)
        if (o.id == id) {
            o.authorityReach = metres;
            return *this;
        }
    error_ = "reach for an unknown scene object";
    return *this;
}

namespace {
// The declared words of an object's behaviours; none when any of them declares none.
std::optional<std::uint32_t> WordsOf(const std::vector<BehaviourTypeDecl>& types,
                                     const std::vector<std::uint16_t>& list) {
    std::uint32_t words = 0;
    for (std::uint16_t i : list) {
        // Types of 3 and 5 words listed as first, second, first give 3 + 5 + 3 = 11; an empty list
        // gives 0, not none.
        if (!types[i].words) return std::nullopt;
        words += *types[i].words;
    }
    return words;
}
}  // namespace

// Turns names into type indices in the given order, repeats included. An unknown name yields no
// list, so the caller adds no declaration; a list over 255 is still returned, but the noted error
// makes Build fail.
std::optional<std::vector<std::uint16_t>> NetSchema::Builder::Resolve(
    std::span<const std::string_view> names) {
    std::vector<std::uint16_t> out;
    for (auto name : names) {
        auto it =
            std::find_if(behaviours_.begin(), behaviours_.end(), [&](auto& b) { return b.name == name; });
        if (it == behaviours_.end()) {
            error_ = "unknown behaviour type: " + std::string(name);
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint16_t>(it - behaviours_.begin()));
    }
    if (out.size() > 255) error_ = "too many network behaviours on one object";
    return out;
}

NetSchema::Builder& NetSchema::Builder::Template(std::string_view name,
                                                 std::span<const std::string_view> behaviours,
                                                 float maxSpeed) {
    for (const auto& t : templates_)
        if (t.name == name) error_ = "template declared twice: " + std::string(name);
    if (auto list = Resolve(behaviours))
        templates_.push_back(TemplateDecl{std::string(name), *list, maxSpeed, WordsOf(behaviours_, *list)});
    return *this;
}

NetSchema::Builder& NetSchema::Builder::SceneObject(NetworkId id, std::string_view name,
                                                    std::span<const std::string_view> behaviours,
                                                    bool masterObject, float maxSpeed) {
    if (!id.IsSceneObject()) error_ = "scene object id outside the scene range: " + std::string(name);
    for (const auto& o : sceneObjects_)
        if (o.id == id) error_ = "scene object id used twice: " + std::string(name);
    if (auto list = Resolve(behaviours))
        sceneObjects_.push_back(
            SceneObjectDecl{id, std::string(name), *list, masterObject, maxSpeed, 0, WordsOf(behaviours_, *list)});
    return *this;
}

std::shared_ptr<const NetSchema> NetSchema::Builder::Build(std::string* error) {
    // At most 65534 templates pass, so the highest index is 65533 and no template can share 0xFFFF
    // with kNoTemplate.
    if (templates_.size() >= kNoTemplate) error_ = "too many templates";
    if (!error_.empty()) {
        if (error) *error = error_;
        return nullptr;
    }
    auto schema = std::make_shared<NetSchema>();
    schema->behaviours_ = behaviours_;
    schema->templates_ = templates_;
    schema->sceneObjects_ = sceneObjects_;
    // FindSceneObject does a binary search and needs this order. The table is filled from a copy,
    // so the builder keeps its own order and stays usable.
    std::sort(schema->sceneObjects_.begin(), schema->sceneObjects_.end(),
              [](auto& a, auto& b) { return a.id < b.id; });
    return schema;
}

const RpcDecl* NetSchema::FindRpc(std::uint16_t behaviourType, std::uint32_t rpcNumber) const {
    if (behaviourType >= behaviours_.size()) return nullptr;
    const auto& rpcs = behaviours_[behaviourType].rpcs;
    // With 3 RPCs, number 3 gives rpcs[2] and 4 gives null; 0 must be caught before the
    // subtraction, which would wrap.
    if (rpcNumber == 0 || rpcNumber > rpcs.size()) return nullptr;
    return &rpcs[rpcNumber - 1];
}

RpcSender NetSchema::Sender(std::uint16_t behaviourType, std::uint32_t rpcNumber) const {
    // An unknown RPC gets the default rule, not a refusal, so a caller has to use FindRpc to learn
    // whether it exists.
    if (!FindRpc(behaviourType, rpcNumber)) return {};
    return behaviours_[behaviourType].senders[rpcNumber - 1];
}

std::optional<std::uint16_t> NetSchema::FindBehaviour(std::string_view name) const {
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i].name == name) return static_cast<std::uint16_t>(i);
    return std::nullopt;
}

const BehaviourTypeDecl* NetSchema::BehaviourType(std::uint16_t index) const {
    return index < behaviours_.size() ? &behaviours_[index] : nullptr;
}

std::optional<std::uint16_t> NetSchema::FindTemplate(std::string_view name) const {
    for (std::size_t i = 0; i < templates_.size(); ++i)
        if (templates_[i].name == name) return static_cast<std::uint16_t>(i);
    return std::nullopt;
}

// kNoTemplate gives null here, since Build keeps the table shorter than that value.
const TemplateDecl* NetSchema::Template(std::uint16_t index) const {
    return index < templates_.size() ? &templates_[index] : nullptr;
}

const SceneObjectDecl* NetSchema::FindSceneObject(NetworkId id) const {
    auto it = std::lower_bound(sceneObjects_.begin(), sceneObjects_.end(), id,
                               [](const SceneObjectDecl& o, NetworkId v) { return o.id < v; });
    // lower_bound gives the first id not below the one sought: among 2, 5 and 9 a search for 6
    // lands on 9, so the id is compared again.
    return it != sceneObjects_.end() && it->id == id ? &*it : nullptr;
}

}  // namespace hw
