#pragma once
// The network objects bound in a session, indexed by id: the one place their runtime data lives
// (id, template, authority and epoch, the networked words, the behaviours in wire order). The
// runner owns the table; a NetworkObject and its behaviours read their data from their entry.
//
// A pass (ForEach) visits the entries present when it starts, in id order. Hooks run during a
// pass may add or remove entries: an entry added joins the next pass, an entry removed is skipped
// from then on and freed once no pass or hold is running, so a reference to it stays valid until
// then.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"

namespace hw {

class NetworkBehaviour;
class NetworkObject;
class NetworkRunner;
class NetworkTransform;

// Proof of being the kit. The operations that take one are public, so no class opens its private
// fields to the runner, yet only the runner, its table and a behaviour's RPC call site make one.
class KitKey {
    friend class NetworkRunner;
    friend class ObjectTable;
    friend class NetworkBehaviour;
    KitKey() = default;
};

struct ObjectEntry {
    struct Slot {
        std::uint16_t typeIndex = 0;  // the behaviour's type in the schema
        std::uint32_t wordBase = 0;   // its first word in `words`
    };

    NetworkId id;
    Ref<NetworkObject> object;  // empty once the game object is destroyed
    std::uint16_t templateIndex = NetSchema::kNoTemplate;
    PlayerRef stateAuthority;
    PlayerRef inputAuthority;
    std::uint32_t epoch = 0;
    std::uint32_t requestedEpoch = 0;  // an authority request from this epoch is on its way
    bool spawned = false;              // Spawned has run
    bool announced = false;            // the relay knows it, so its state may be uploaded
    std::vector<std::uint32_t> words;
    std::vector<NetworkBehaviour*> behaviours;  // wire order: component order, depth first
    std::vector<Slot> slots;                    // one per behaviour
    NetworkTransform* transformSync = nullptr;

    bool removed = false;        // out of the table; freed when no pass runs
    std::uint64_t joinedAt = 0;  // the pass it was added during, 0 outside passes
};

class ObjectTable {
public:
    ObjectTable() = default;
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;
    ~ObjectTable();

    // Adds `object` under `id` with its behaviours (wire order) and their schema types, builds the
    // words from the behaviours' initial values and attaches object and behaviours to the entry.
    // Null when the id is taken.
    ObjectEntry* Add(NetworkRunner& runner, NetworkId id, NetworkObject& object, std::uint16_t templateIndex,
                     std::vector<NetworkBehaviour*> behaviours, std::span<const std::uint16_t> types,
                     NetworkTransform* transformSync);
    // Detaches the entry's object and behaviours (when the object still exists) and takes it out.
    void Remove(ObjectEntry& entry);
    void Clear();
    // Entries whose game object was destroyed without a despawn (a scene reload) are forgotten.
    void PruneDestroyed();

    ObjectEntry* Find(NetworkId id);
    const ObjectEntry* Find(NetworkId id) const;
    std::size_t size() const;
    // Every entry's object, in id order.
    std::vector<NetworkObject*> Objects() const;

    // Calls fn(entry) for each entry present now, in id order, skipping those removed meanwhile.
    template <class Fn>
    void ForEach(Fn&& fn) {
        Hold hold(*this, true);
        for (auto& [id, e] : entries_)
            if (!e.removed && e.joinedAt != pass_) fn(e);
    }

    // Keeps removed entries allocated while hooks run outside a pass.
    class Hold {
    public:
        explicit Hold(ObjectTable& table, bool newPass = false);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ObjectTable& table_;
        bool startedPass_ = false;
    };

private:
    void Detach(ObjectEntry& entry);
    void Compact();

    std::map<NetworkId, ObjectEntry> entries_;  // node-based: entries never move
    int holds_ = 0;
    std::uint64_t pass_ = 0;    // the outermost pass running, 0 when none
    std::uint64_t passes_ = 0;  // passes started so far
    std::size_t removed_ = 0;
};

}  // namespace hw
