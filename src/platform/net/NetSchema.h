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

// What one RPC argument is on the wire: a scalar word, a vector, text, a network object.
enum class RpcArg : std::uint8_t { Bool, Int, UInt, Float, Enum, Id, Player, Object, Vec2, Vec3, Vec4, Quat, String };

// The argument kinds of one RPC, in order.
struct RpcArgs {
    static constexpr std::size_t kMax = 8;
    std::uint8_t count = 0;
    RpcArg kinds[kMax] = {};

    constexpr RpcArgs() = default;
    constexpr RpcArgs(std::initializer_list<RpcArg> list) {
        for (RpcArg a : list) kinds[count++] = a;
    }
    friend constexpr bool operator==(const RpcArgs& a, const RpcArgs& b) {
        if (a.count != b.count) return false;
        for (std::uint8_t i = 0; i < a.count; ++i)
            if (a.kinds[i] != b.kinds[i]) return false;
        return true;
    }
};

// One RPC of a behaviour type. Its number is its 1-based position in the type's list.
struct RpcDecl {
    const char* name = "";
    RpcSources sources = RpcSources::All;
    RpcTargets targets = RpcTargets::All;
    // A sender that is among the targets runs it at once; otherwise only when the relay, having
    // accepted it, sends it back (a call that counts only if the relay takes it).
    bool runsAtSender = true;
    bool reliable = true;
    RpcArgs args = {};
};

// Same names, rules and arguments at the same positions (compile-time checks of a class's
// bindings against the shared tables).
constexpr bool SameRpcDecl(const RpcDecl& a, const RpcDecl& b) {
    return std::string_view(a.name) == std::string_view(b.name) && a.sources == b.sources &&
           a.targets == b.targets && a.runsAtSender == b.runsAtSender && a.reliable == b.reliable &&
           a.args == b.args;
}
constexpr bool SameRpcDecls(std::span<const RpcDecl> a, std::span<const RpcDecl> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameRpcDecl(a[i], b[i])) return false;
    return true;
}

// Who the relay accepts one RPC from, beyond its declared sources: anyone the sources allow, only
// the session's master client, or only the client holding the state authority of one object.
struct RpcSender {
    enum class Kind : std::uint8_t { Declared, Master, AuthorityOf };
    Kind kind = Kind::Declared;
    NetworkId object;            // AuthorityOf: whose authority
    bool teleportsTarget = false;  // the receiver moves the target object at once (a declared teleport)
    bool namesHolder = false;      // its first argument, an object, now holds the target (a ball in a hand)
    // Passed on at most once in this many seconds in a session (0: always); another within them is
    // the same event reported again, and is dropped.
    float onceEvery = 0;
    // Passing this call starts that window again for the named RPC of the same behaviour (a
    // restart that comes late keeps a late repeat of the event out).
    std::string_view restartsWindowOf = {};
};

struct BehaviourTypeDecl {
    std::string name;
    std::vector<RpcDecl> rpcs;
    std::vector<RpcSender> senders;  // parallel to rpcs
    std::optional<std::uint32_t> words;  // networked words, when declared
};

// A template that clients may spawn; its network behaviours in the order the built object holds them.
struct TemplateDecl {
    std::string name;
    std::vector<std::uint16_t> behaviours;  // behaviour type indices
    float maxSpeed = 0;                     // metres per second the relay accepts; 0: unchecked
    std::optional<std::uint32_t> words;     // networked words of its behaviours, when all declare them
};

struct SceneObjectDecl {
    NetworkId id;
    std::string name;
    std::vector<std::uint16_t> behaviours;
    bool masterObject = false;  // its state authority follows the master client
    float maxSpeed = 0;
    // Only the master, or a client whose player object is within this many metres of the
    // object, is granted its state authority; 0: anyone.
    float authorityReach = 0;
    std::optional<std::uint32_t> words;
};

class NetSchema {
public:
    static constexpr std::uint16_t kNoTemplate = 0xFFFF;

    class Builder {
    public:
        // T names itself with `static constexpr const char* kNetTypeName` and may bind its RPCs
        // in `static constexpr RpcTable kRpcs` (NetworkBehaviour.h).
        template <typename T>
        Builder& Behaviour() {
            if constexpr (requires { T::kRpcs.decls; })
                return Behaviour(T::kNetTypeName, std::span<const RpcDecl>(T::kRpcs.decls));
            else
                return Behaviour(T::kNetTypeName, {});
        }
        Builder& Behaviour(std::string_view name, std::span<const RpcDecl> rpcs,
                           std::optional<std::uint32_t> words = std::nullopt);
        // A sender rule for one RPC of a declared behaviour.
        Builder& Sender(std::string_view behaviour, std::string_view rpc, RpcSender rule);
        // The authority reach of a declared scene object.
        Builder& Reach(NetworkId id, float metres);
        Builder& Template(std::string_view name, std::span<const std::string_view> behaviours,
                          float maxSpeed = 0);
        Builder& Template(std::string_view name, std::initializer_list<std::string_view> behaviours,
                          float maxSpeed = 0) {
            return Template(name, std::span<const std::string_view>(behaviours.begin(), behaviours.size()),
                            maxSpeed);
        }
        Builder& SceneObject(NetworkId id, std::string_view name, std::span<const std::string_view> behaviours,
                             bool masterObject = false, float maxSpeed = 0);
        Builder& SceneObject(NetworkId id, std::string_view name,
                             std::initializer_list<std::string_view> behaviours, bool masterObject = false,
                             float maxSpeed = 0) {
            return SceneObject(id, name,
                               std::span<const std::string_view>(behaviours.begin(), behaviours.size()),
                               masterObject, maxSpeed);
        }
        // Unknown behaviour names, duplicate names or ids, and spawned-range scene ids are errors.
        std::shared_ptr<const NetSchema> Build(std::string* error = nullptr);

    private:
        std::optional<std::vector<std::uint16_t>> Resolve(std::span<const std::string_view> names);
        std::vector<BehaviourTypeDecl> behaviours_;
        std::vector<TemplateDecl> templates_;
        std::vector<SceneObjectDecl> sceneObjects_;
        std::string error_;
    };

    // rpcNumber is 1-based; nullptr when the type or the number is unknown.
    const RpcDecl* FindRpc(std::uint16_t behaviourType, std::uint32_t rpcNumber) const;
    // The sender rule of an RPC (Declared for an unknown one).
    RpcSender Sender(std::uint16_t behaviourType, std::uint32_t rpcNumber) const;
    std::optional<std::uint16_t> FindBehaviour(std::string_view name) const;
    const BehaviourTypeDecl* BehaviourType(std::uint16_t index) const;
    std::optional<std::uint16_t> FindTemplate(std::string_view name) const;
    const TemplateDecl* Template(std::uint16_t index) const;
    const SceneObjectDecl* FindSceneObject(NetworkId id) const;
    std::span<const SceneObjectDecl> SceneObjects() const { return sceneObjects_; }
    std::span<const BehaviourTypeDecl> BehaviourTypes() const { return behaviours_; }
    std::span<const TemplateDecl> Templates() const { return templates_; }
    std::size_t TemplateCount() const { return templates_.size(); }

private:
    std::vector<BehaviourTypeDecl> behaviours_;
    std::vector<TemplateDecl> templates_;
    std::vector<SceneObjectDecl> sceneObjects_;
};

}  // namespace hw
