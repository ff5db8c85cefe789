#pragma once
// The immutable declarations that the game and the relay share: every network behaviour type and
// its RPCs, every spawnable template and every scene object. The relay validates with the same
// table the game builds, so a client cannot lie about who may send what.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetTypes.h"

namespace hw {

// One RPC of a behaviour type. Its number is its 1-based position in the type's list.
struct RpcDecl {
    const char* name = "";
    RpcSources sources = RpcSources::All;
    RpcTargets targets = RpcTargets::All;
    bool runsAtSender = true;  // a sender that is among the targets runs it at once
    bool reliable = true;
};

struct BehaviourTypeDecl {
    std::string name;
    std::vector<RpcDecl> rpcs;
};

// A template that clients may spawn; its network behaviours in the order the built object holds them.
struct TemplateDecl {
    std::string name;
    std::vector<std::uint16_t> behaviours;  // behaviour type indices
    float maxSpeed = 0;                     // metres per second the relay accepts; 0: unchecked
};

struct SceneObjectDecl {
    NetworkId id;
    std::string name;
    std::vector<std::uint16_t> behaviours;
    bool masterObject = false;  // its state authority follows the master client
    float maxSpeed = 0;
};

class NetSchema {
public:
    static constexpr std::uint16_t kNoTemplate = 0xFFFF;

    class Builder {
    public:
        // T names itself with `static constexpr const char* kNetTypeName` and may list its RPCs
        // in `static constexpr RpcDecl kRpcs[]`.
        template <typename T>
        Builder& Behaviour() {
            if constexpr (requires { T::kRpcs; })
                return Behaviour(T::kNetTypeName, std::span<const RpcDecl>(T::kRpcs));
            else
                return Behaviour(T::kNetTypeName, {});
        }
        Builder& Behaviour(std::string_view name, std::span<const RpcDecl> rpcs);
        Builder& Template(std::string_view name, std::initializer_list<std::string_view> behaviours,
                          float maxSpeed = 0);
        Builder& SceneObject(NetworkId id, std::string_view name,
                             std::initializer_list<std::string_view> behaviours, bool masterObject = false,
                             float maxSpeed = 0);
        // Unknown behaviour names, duplicate names or ids, and spawned-range scene ids are errors.
        std::shared_ptr<const NetSchema> Build(std::string* error = nullptr);

    private:
        std::optional<std::vector<std::uint16_t>> Resolve(std::initializer_list<std::string_view> names);
        std::vector<BehaviourTypeDecl> behaviours_;
        std::vector<TemplateDecl> templates_;
        std::vector<SceneObjectDecl> sceneObjects_;
        std::string error_;
    };

    // rpcNumber is 1-based; nullptr when the type or the number is unknown.
    const RpcDecl* FindRpc(std::uint16_t behaviourType, std::uint32_t rpcNumber) const;
    std::optional<std::uint16_t> FindBehaviour(std::string_view name) const;
    const BehaviourTypeDecl* BehaviourType(std::uint16_t index) const;
    std::optional<std::uint16_t> FindTemplate(std::string_view name) const;
    const TemplateDecl* Template(std::uint16_t index) const;
    const SceneObjectDecl* FindSceneObject(NetworkId id) const;
    std::span<const SceneObjectDecl> SceneObjects() const { return sceneObjects_; }
    std::size_t TemplateCount() const { return templates_.size(); }

private:
    std::vector<BehaviourTypeDecl> behaviours_;
    std::vector<TemplateDecl> templates_;
    std::vector<SceneObjectDecl> sceneObjects_;
};

}  // namespace hw
