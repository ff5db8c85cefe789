#pragma once
// The network identity of a game object: its id, state and input authority, and the networked
// words of the NetworkBehaviours on it and its children (in component order, depth first).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"

namespace hw {

class NetworkBehaviour;
class NetworkRunner;
class NetworkTransform;

class NetworkObject : public Component {
public:
    NetworkId Id() const { return id_; }
    // Scene objects get their fixed id from the scene builder, before a session starts.
    void SetSceneId(NetworkId id) { sceneId_ = id; }
    NetworkId SceneId() const { return sceneId_; }
    bool IsSceneObject() const { return sceneId_.IsValid(); }

    bool IsSpawned() const { return spawned_; }
    PlayerRef StateAuthority() const { return stateAuthority_; }
    PlayerRef InputAuthority() const { return inputAuthority_; }
    bool HasStateAuthority() const;
    bool HasInputAuthority() const;
    // Asks the relay for state authority (nothing when this client has it already). Of two requests
    // made from the same authority epoch the first to arrive wins; every client learns the change.
    void RequestStateAuthority();
    std::uint32_t AuthorityEpoch() const { return epoch_; }

    NetworkRunner* Runner() const { return runner_; }
    const std::vector<NetworkBehaviour*>& Behaviours() const { return behaviours_; }
    NetworkTransform* TransformSync() const { return transformSync_; }
    std::span<const std::uint32_t> Words() const { return words_; }

private:
    friend class NetworkRunner;
    friend class NetworkBehaviour;

    NetworkRunner* runner_ = nullptr;
    NetworkId id_;
    NetworkId sceneId_;
    std::uint16_t templateIndex_ = NetSchema::kNoTemplate;
    PlayerRef stateAuthority_;
    PlayerRef inputAuthority_;
    std::uint32_t epoch_ = 0;
    std::uint32_t requestedEpoch_ = 0;  // an authority request from this epoch is on its way
    bool bound_ = false;                // words exist
    bool spawned_ = false;              // Spawned has run
    bool announced_ = false;            // the relay knows it, so its state may be uploaded
    std::vector<std::uint32_t> words_;
    std::vector<NetworkBehaviour*> behaviours_;
    NetworkTransform* transformSync_ = nullptr;
};

}  // namespace hw
