#pragma once
// A behaviour with networked state and RPCs, on an object that carries a NetworkObject.
//
//   class GameManager : public NetworkBehaviour {
//       HW_NETWORK_BEHAVIOUR(GameManager)
//   public:
//       static constexpr RpcDecl kRpcs[] = {
//           {"RPC_SelectTeam", RpcSources::All, RpcTargets::StateAuthority},
//           {"RPC_KickOff", RpcSources::StateAuthority, RpcTargets::All},
//       };
//       Networked<int> ScoreBlue{this};             // words in declaration order
//       GameManager() { BindRpc(1, &GameManager::RPC_SelectTeam); }
//       void RPC_SelectTeam(bool wantsBlue, RpcInfo info = {}) {
//           if (!Rpc(1, info, wantsBlue)) return;  // sent; true when it runs here too
//           ... info.Source is the caller
//       }
//   };
//
// Sections: [rpc info] [the behaviour] [rpc templates]
#include <cstdint>
#include <functional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetValues.h"

namespace hw {

class NetworkObject;
class NetworkRunner;

// ------------------------------------------------------------------------------------[rpc info]
struct RpcInfo {
    PlayerRef Source;            // the client that made the call
    bool IsInvokeLocal = false;  // the caller's own run of its call
    bool delivered = false;      // set by the kit: the body is running now, not being asked for
};

// Names a network behaviour type for the schema (kNetTypeName) and the runtime (NetTypeName).
#define HW_NETWORK_BEHAVIOUR(Class)                     \
public:                                                 \
    static constexpr const char* kNetTypeName = #Class; \
    const char* NetTypeName() const override {          \
        return kNetTypeName;                            \
    }                                                   \
                                                        \
private:

// -------------------------------------------------------------------------------[the behaviour]
class NetworkBehaviour : public Behaviour {
public:
    virtual const char* NetTypeName() const = 0;

    // Kit hooks: after the object is spawned on this client; before it goes; every network tick
    // (on every client: check the authority where only it may act); every rendered frame after
    // the network simulation; after this object's state authority changed.
    virtual void Spawned() {}
    virtual void Despawned(NetworkRunner& /*runner*/, bool /*hasState*/) {}
    virtual void FixedUpdateNetwork() {}
    virtual void Render() {}
    virtual void StateAuthorityChanged() {}

    NetworkObject* Object() const { return object_; }
    NetworkRunner* Runner() const;
    bool IsSpawned() const;
    bool HasStateAuthority() const;
    bool HasInputAuthority() const;

    // ---- used by Networked<T>
    // Reserves words at construction, in declaration order; returns their offset in this behaviour.
    std::uint32_t DeclareWords(std::span<const std::uint32_t> initial);
    // The words at `offset`, or nullptr (and an error in the log) before the object is spawned.
    const std::uint32_t* ReadWords(std::uint32_t offset) const;
    std::uint32_t* WriteWords(std::uint32_t offset);
    std::uint32_t WordCount() const { return static_cast<std::uint32_t>(initialWords_.size()); }

protected:
    // Registers the handler of RPC `number` (1-based): a method taking the arguments and RpcInfo last.
    template <class T, class... P>
    void BindRpc(std::uint8_t number, void (T::*fn)(P...));

    // The RPC's call site: sends to the remote targets, refusing calls this client may not make
    // (reported in the log), payloads over 512 bytes and any call while re-simulating. True when
    // the body should run here now (the caller is a target and the RPC runs at the sender, or the
    // kit is delivering it); `info` then names the source.
    template <class... A>
    bool Rpc(std::uint8_t number, RpcInfo& info, const A&... args);

private:
    friend class NetworkObject;
    friend class NetworkRunner;
    using Invoker = std::function<bool(std::span<const std::uint8_t>, RpcInfo)>;

    bool SendRpc(std::uint8_t number, RpcInfo& info, std::vector<std::uint8_t> payload);
    // Runs a delivered call; false when its arguments do not decode or nothing is bound.
    bool InvokeRpc(std::uint8_t number, std::span<const std::uint8_t> payload, PlayerRef source);

    NetworkObject* object_ = nullptr;
    std::uint32_t wordBase_ = 0;
    std::uint16_t typeIndex_ = 0;
    std::uint8_t index_ = 0;
    std::vector<std::uint32_t> initialWords_;
    std::vector<Invoker> rpcs_;
};

// -------------------------------------------------------------------------------[rpc templates]
namespace detail {

template <class T, class Fn, class Tuple, std::size_t... I>
bool CallRpc(T* self, Fn fn, RpcReader& r, RpcInfo info, std::index_sequence<I...>) {
    Tuple args;
    const bool ok = (RpcCodec<std::tuple_element_t<I, Tuple>>::Read(r, std::get<I>(args)) && ...);
    if (!ok || !r.AtEnd()) return false;
    (self->*fn)(std::get<I>(args)..., info);
    return true;
}

template <class... P>
struct AllButLast;
template <class Last>
struct AllButLast<Last> {
    using Tuple = std::tuple<>;
    using LastType = Last;
};
template <class First, class... Rest>
struct AllButLast<First, Rest...> {
    using Tuple = decltype(std::tuple_cat(std::declval<std::tuple<std::decay_t<First>>>(),
                                          std::declval<typename AllButLast<Rest...>::Tuple>()));
    using LastType = typename AllButLast<Rest...>::LastType;
};

}  // namespace detail

template <class T, class... P>
void NetworkBehaviour::BindRpc(std::uint8_t number, void (T::*fn)(P...)) {
    static_assert(sizeof...(P) >= 1, "an RPC handler takes RpcInfo as its last parameter");
    using Split = detail::AllButLast<P...>;
    static_assert(std::is_same_v<std::decay_t<typename Split::LastType>, RpcInfo>,
                  "an RPC handler takes RpcInfo as its last parameter");
    if (number == 0) return;
    if (rpcs_.size() < number) rpcs_.resize(number);
    T* self = static_cast<T*>(this);
    rpcs_[number - 1] = [self, fn](std::span<const std::uint8_t> payload, RpcInfo info) {
        RpcReader r(payload, self->Runner());
        return detail::CallRpc<T, decltype(fn), typename Split::Tuple>(
            self, fn, r, info, std::make_index_sequence<std::tuple_size_v<typename Split::Tuple>>{});
    };
}

template <class... A>
bool NetworkBehaviour::Rpc(std::uint8_t number, RpcInfo& info, const A&... args) {
    if (info.delivered) return true;
    RpcWriter w;
    (WriteRpcArg(w, args), ...);
    return SendRpc(number, info, w.Take());
}

}  // namespace hw
