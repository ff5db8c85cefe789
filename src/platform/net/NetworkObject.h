#pragma once
// The network identity of a game object: its id, state and input authority, and the networked
// words of the NetworkBehaviours on it and its children (in component order, depth first). While
// bound to a session all of it is read from the runner's table entry; unbound, it has none.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"
#include "platform/net/ObjectTable.h"

namespace hw {

class NetworkBehaviour;
class NetworkRunner;
class NetworkTransform;

class NetworkObject : public Component {
public:
    NetworkId Id() const { return entry_ ? entry_->id : NetworkId::None(); }
    // Scene objects get their fixed id from the scene builder, before a session starts.
    void SetSceneId(NetworkId id) { sceneId_ = id; }
    NetworkId SceneId() const { return sceneId_; }
    bool IsSceneObject() const { return sceneId_.IsValid(); }

    bool IsSpawned() const { return entry_ && entry_->spawned; }
    PlayerRef StateAuthority() const { return entry_ ? entry_->stateAuthority : PlayerRef::None(); }
    PlayerRef InputAuthority() const { return entry_ ? entry_->inputAuthority : PlayerRef::None(); }
    bool HasStateAuthority() const;
    bool HasInputAuthority() const;
    // Asks the relay for state authority (nothing when this client has it already). Of two requests
    // made from the same authority epoch the first to arrive wins; every client learns the change.
    void RequestStateAuthority();
    std::uint32_t AuthorityEpoch() const { return entry_ ? entry_->epoch : 0; }

    NetworkRunner* Runner() const { return runner_; }
    const std::vector<NetworkBehaviour*>& Behaviours() const;
    NetworkTransform* TransformSync() const { return entry_ ? entry_->transformSync : nullptr; }
    std::span<const std::uint32_t> Words() const;

    // ---- the kit's: the session's table binds and unbinds the object
    void Attach(KitKey, NetworkRunner& runner, ObjectEntry& entry);
    void Detach(KitKey);
    ObjectEntry* Entry(KitKey) const { return entry_; }

private:
    NetworkRunner* runner_ = nullptr;
    ObjectEntry* entry_ = nullptr;
    NetworkId sceneId_;
};

}  // namespace hw
