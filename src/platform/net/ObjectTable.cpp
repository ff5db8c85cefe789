/*
 * Binds objects to entries in an id-ordered map and delays freeing them while anyone may be
 * iterating. Add builds the words and attaches the object; Remove detaches it and marks the entry.
 * Compact erases marked entries once the last Hold ends, or at once when there is none.
 */
#include "platform/net/ObjectTable.h"

#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"

namespace hw {

ObjectTable::~ObjectTable() {
    for (auto& [id, e] : entries_)
        if (!e.removed) Detach(e);
}

ObjectEntry* ObjectTable::Add(NetworkRunner& runner, NetworkId id, NetworkObject& object,
                              std::uint16_t templateIndex, std::vector<NetworkBehaviour*> behaviours,
                              std::span<const std::uint16_t> types, NetworkTransform* transformSync) {
    auto [it, added] = entries_.try_emplace(id);
    ObjectEntry& e = it->second;
    if (!added) {
        if (!e.removed) return nullptr;
        // Assigning in place keeps the entry's address, and it no longer counts as removed.
        e = ObjectEntry{};  // a removed entry of the same id, not yet freed, is reused
        --removed_;
    }
    e.id = id;
    e.object = Ref<NetworkObject>(&object);
    e.templateIndex = templateIndex;
    e.behaviours = std::move(behaviours);
    e.transformSync = transformSync;
    // ForEach skips entries whose joinedAt equals the running pass.
    e.joinedAt = pass_;
    e.slots.reserve(e.behaviours.size());
    for (std::size_t i = 0; i < e.behaviours.size(); ++i) {
        const std::span<const std::uint32_t> initial = e.behaviours[i]->InitialWords();
        // The base is the word count so far: behaviours of 3, 1 and 2 words start at 0, 3 and 4.
        e.slots.push_back({i < types.size() ? types[i] : std::uint16_t(0), static_cast<std::uint32_t>(e.words.size())});
        e.words.insert(e.words.end(), initial.begin(), initial.end());
    }
    object.Attach(KitKey{}, runner, e);
    for (std::size_t i = 0; i < e.behaviours.size(); ++i)
        e.behaviours[i]->Attach(KitKey{}, object, static_cast<std::uint8_t>(i));
    return &e;
}

void ObjectTable::Detach(ObjectEntry& e) {
    NetworkObject* o = e.object.get();
    if (!o) return;  // destroyed with its behaviours
    for (NetworkBehaviour* b : e.behaviours) b->Detach(KitKey{});
    o->Detach(KitKey{});
}

void ObjectTable::Remove(ObjectEntry& e) {
    if (e.removed) return;
    Detach(e);
    e.removed = true;
    e.spawned = false;
    ++removed_;
    // With no hold, this frees e, so the caller must not touch it afterwards.
    if (holds_ == 0) Compact();
}

void ObjectTable::Clear() {
    // Without the hold, Remove would erase the entry the loop stands on.
    Hold hold(*this);
    for (auto& [id, e] : entries_) Remove(e);
}

void ObjectTable::PruneDestroyed() {
    Hold hold(*this);
    for (auto& [id, e] : entries_)
        if (!e.removed && !e.object) Remove(e);
}

void ObjectTable::Compact() {
    if (removed_ == 0) return;
    std::erase_if(entries_, [](const auto& kv) { return kv.second.removed; });
    removed_ = 0;
}

// Marked entries stay in the map for a while but are not found.
ObjectEntry* ObjectTable::Find(NetworkId id) {
    auto it = entries_.find(id);
    return it == entries_.end() || it->second.removed ? nullptr : &it->second;
}

const ObjectEntry* ObjectTable::Find(NetworkId id) const {
    auto it = entries_.find(id);
    return it == entries_.end() || it->second.removed ? nullptr : &it->second;
}

std::size_t ObjectTable::size() const {
    return entries_.size() - removed_;
}

std::vector<NetworkObject*> ObjectTable::Objects() const {
    std::vector<NetworkObject*> out;
    for (const auto& [id, e] : entries_)
        if (NetworkObject* o = e.removed ? nullptr : e.object.get()) out.push_back(o);
    return out;
}

// A nested pass keeps the outer pass's number, so entries added during the outer one are skipped
// there too. Numbers start at 1, as 0 means no pass.
ObjectTable::Hold::Hold(ObjectTable& table, bool newPass) : table_(table) {
    ++table_.holds_;
    if (newPass && table_.pass_ == 0) {
        table_.pass_ = ++table_.passes_;
        startedPass_ = true;
    }
}

ObjectTable::Hold::~Hold() {
    if (startedPass_) table_.pass_ = 0;
    if (--table_.holds_ == 0) table_.Compact();
}

}  // namespace hw
