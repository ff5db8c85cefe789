#pragma once
// A behaviour with networked state and RPCs, on an object that carries a NetworkObject.
//
//   class GameManager : public NetworkBehaviour {
//       HW_NETWORK_BEHAVIOUR(GameManager)
//   public:
//       Networked<int> ScoreBlue{this};             // words in declaration order
//       void RPC_SelectTeam(bool wantsBlue, RpcInfo info = {}) {
//           if (!Rpc<&GameManager::RPC_SelectTeam>(info, wantsBlue)) return;  // true: run it here
//           ... info.Source is the caller
//       }
//       void RPC_KickOff(float delay, RpcInfo info = {});
//       // Each RPC once: its handler, wire name and rules; numbered by position from 1.
//       static constexpr RpcTable kRpcs{
//           RpcBind<&GameManager::RPC_SelectTeam>("RPC_SelectTeam", RpcSources::All, RpcTargets::StateAuthority),
//           RpcBind<&GameManager::RPC_KickOff>("RPC_KickOff", RpcSources::StateAuthority, RpcTargets::All),
//       };
//   };
//   static_assert(SameRpcDecls(GameManager::kRpcs.decls, decl::kGameManagerRpcs));  // the relay's rows
//
// Calling the handler is sending it: Rpc<&T::Handler>(info, args...) takes exactly the handler's
// parameter types (no conversions), encodes them with the handler's own codecs, and the receiver
// decodes with the same ones. Argument kinds come from the signature into the binding's row.
//
// Sections: [rpc info] [the behaviour] [rpc bindings] [rpc templates]
#include <cstdint>
#include <type_traits>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetValues.h"
#include "platform/net/ObjectTable.h"

namespace hw {

class NetworkObject;
class NetworkRunner;

// ------------------------------------------------------------------------------------[rpc info]
struct RpcInfo {
    PlayerRef Source;            // the client that made the call
    bool IsInvokeLocal = false;  // the caller's own run of its call
    bool delivered = false;      // set by the kit: the body is running now, not being asked for
};

// Names a network behaviour type for the schema (kNetTypeName) and the runtime (NetTypeName), and
// routes delivered RPCs to the handlers of its kRpcs (a class without kRpcs has none).
#define HW_NETWORK_BEHAVIOUR(Class)                                                              \
public:                                                                                          \
    static constexpr const char* kNetTypeName = #Class;                                          \
    const char* NetTypeName() const override {                                                   \
        return kNetTypeName;                                                                     \
    }                                                                                            \
    bool DispatchRpc(std::uint8_t number, std::span<const std::uint8_t> payload, ::hw::RpcInfo info) \
        override {                                                                               \
        return ::hw::detail::DispatchRpcOf<Class>(*this, number, payload, info);                 \
    }                                                                                            \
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
    const std::uint32_t* ReadWords(std::uint32_t offset) const { return object_ ? words_ + offset : Unbound("read"); }
    std::uint32_t* WriteWords(std::uint32_t offset) { return object_ ? words_ + offset : Unbound("written"); }
    std::uint32_t WordCount() const { return static_cast<std::uint32_t>(initialWords_.size()); }
    std::span<const std::uint32_t> InitialWords() const { return initialWords_; }

    // ---- the kit's: the session's table binds it as behaviour `index` (wire order) of `object`
    void Attach(KitKey, NetworkObject& object, std::uint8_t index);
    void Detach(KitKey);
    std::uint8_t WireIndex() const { return index_; }
    // Delivers a received call of RPC `number` from `source`; false when it does not decode.
    bool InvokeRpc(KitKey, std::uint8_t number, std::span<const std::uint8_t> payload, PlayerRef source);

    // Runs a delivered call of RPC `number` (1-based) through the class's kRpcs; false when its
    // arguments do not decode or the class binds no such RPC. HW_NETWORK_BEHAVIOUR defines it.
    virtual bool DispatchRpc(std::uint8_t /*number*/, std::span<const std::uint8_t> /*payload*/, RpcInfo /*info*/) {
        return false;
    }

protected:
    // The RPC's call site, from inside its handler: sends to the remote targets, refusing calls
    // this client may not make (reported in the log), payloads over 512 bytes and any call while
    // re-simulating. True when the body should run here now (the caller is a target and the RPC
    // runs at the sender, or the kit is delivering it); `info` then names the source. `Fn` must be
    // bound in its class's kRpcs and the arguments must have exactly its parameter types.
    template <auto Fn, class... A>
    bool Rpc(RpcInfo& info, const A&... args);

private:
    bool SendRpc(std::uint8_t number, RpcInfo& info, std::vector<std::uint8_t> payload);
    // Reports a property used while unbound; nullptr.
    std::uint32_t* Unbound(const char* what) const;

    NetworkObject* object_ = nullptr;
    // This behaviour's first word in its object's entry while bound: the entry's words keep their
    // size (and so their storage) from the binding on.
    std::uint32_t* words_ = nullptr;
    std::uint8_t index_ = 0;
    std::vector<std::uint32_t> initialWords_;
};

// --------------------------------------------------------------------------------[rpc bindings]
namespace detail {

// The parts of a handler's type: its class and its wire arguments (every parameter but the
// trailing RpcInfo).
template <class Fn>
struct RpcHandler;
template <class T, class... P>
struct RpcHandler<void (T::*)(P...)> {
    using Class = T;
    using Params = std::tuple<P...>;
    static_assert(sizeof...(P) >= 1 && std::is_same_v<std::remove_cvref_t<std::tuple_element_t<sizeof...(P) - 1, Params>>, RpcInfo>,
                  "an RPC handler takes RpcInfo as its last parameter");
    static constexpr std::size_t kArity = sizeof...(P) - 1;
    template <std::size_t I>
    using Arg = std::remove_cvref_t<std::tuple_element_t<I, Params>>;
};

template <class Fn, std::size_t... I>
constexpr RpcArgs HandlerArgs(std::index_sequence<I...>) {
    return RpcArgs{RpcArgKind<typename RpcHandler<Fn>::template Arg<I>>()...};
}

template <auto A, auto B>
constexpr bool SameHandler() {
    if constexpr (std::is_same_v<decltype(A), decltype(B)>)
        return A == B;
    else
        return false;
}

}  // namespace detail

// One RPC: its handler with the wire name and rules; the argument kinds come from the handler.
template <auto Fn>
struct RpcBind {
    using Handler = detail::RpcHandler<decltype(Fn)>;
    static_assert(Handler::kArity <= RpcArgs::kMax, "too many RPC arguments");
    RpcDecl decl;
    constexpr RpcBind(const char* name, RpcSources sources, RpcTargets targets, bool runsAtSender = true,
                      bool reliable = true)
        : decl{name, sources, targets, runsAtSender, reliable,
               detail::HandlerArgs<decltype(Fn)>(std::make_index_sequence<Handler::kArity>{})} {}
};

// A class's RPCs in wire order: RPC n is the n-th binding.
template <auto... Fns>
struct RpcTable {
    static_assert(sizeof...(Fns) <= 255, "too many RPCs on one behaviour");
    RpcDecl decls[sizeof...(Fns) == 0 ? 1 : sizeof...(Fns)];
    constexpr explicit RpcTable(RpcBind<Fns>... binds) : decls{binds.decl...} {}
    static constexpr std::size_t size() { return sizeof...(Fns); }

    // The 1-based number of handler `Fn`, 0 when it is not bound here.
    template <auto Fn>
    static constexpr std::uint8_t NumberOf() {
        std::uint8_t number = 0, at = 0;
        ((++at, number = number == 0 && detail::SameHandler<Fn, Fns>() ? at : number), ...);
        return number;
    }
};
template <auto... Fns>
RpcTable(RpcBind<Fns>...) -> RpcTable<Fns...>;

// -------------------------------------------------------------------------------[rpc templates]
namespace detail {

template <auto Fn, std::size_t... I>
bool DecodeAndCall(NetworkBehaviour& b, RpcReader& r, RpcInfo info, std::index_sequence<I...>) {
    using H = RpcHandler<decltype(Fn)>;
    std::tuple<typename H::template Arg<I>...> args;
    const bool ok = (RpcCodec<typename H::template Arg<I>>::Read(r, std::get<I>(args)) && ...);
    if (!ok || !r.AtEnd()) return false;
    (static_cast<typename H::Class&>(b).*Fn)(std::get<I>(args)..., info);
    return true;
}

template <auto Fn>
bool DecodeRpc(NetworkBehaviour& b, RpcReader& r, RpcInfo info) {
    return DecodeAndCall<Fn>(b, r, info, std::make_index_sequence<RpcHandler<decltype(Fn)>::kArity>{});
}

template <auto... Fns>
bool DispatchTable(const RpcTable<Fns...>&, NetworkBehaviour& b, std::uint8_t number, RpcReader& r,
                   RpcInfo info) {
    using Decoder = bool (*)(NetworkBehaviour&, RpcReader&, RpcInfo);
    static constexpr Decoder kDecoders[] = {&DecodeRpc<Fns>..., nullptr};
    if (number == 0 || number > sizeof...(Fns)) return false;
    return kDecoders[number - 1](b, r, info);
}

template <class T>
bool DispatchRpcOf(T& self, std::uint8_t number, std::span<const std::uint8_t> payload, RpcInfo info) {
    if constexpr (requires { T::kRpcs.decls; }) {
        RpcReader r(payload, self.Runner());
        return DispatchTable(T::kRpcs, self, number, r, info);
    } else {
        return false;
    }
}

// One argument of a call site against its parameter: the same type, never a conversion (an int
// sent where the handler reads a float would be misread on every receiver).
template <std::size_t Position, class Parameter, class Argument>
constexpr bool RpcArgumentMatches() {
    static_assert(std::is_same_v<Parameter, std::remove_cvref_t<Argument>>,
                  "RPC argument's type differs from the handler's parameter (RPC arguments are never converted)");
    return true;
}

template <auto Fn, class... A, std::size_t... I>
constexpr bool RpcArgumentsMatch(std::index_sequence<I...>) {
    using H = RpcHandler<decltype(Fn)>;
    return (RpcArgumentMatches<I + 1, typename H::template Arg<I>, A>() && ...);
}

}  // namespace detail

template <auto Fn, class... A>
bool NetworkBehaviour::Rpc(RpcInfo& info, const A&... args) {
    using H = detail::RpcHandler<decltype(Fn)>;
    static_assert(std::is_base_of_v<NetworkBehaviour, typename H::Class>, "an RPC handler is a network behaviour's");
    static_assert(sizeof...(A) == H::kArity, "RPC called with a different number of arguments than its handler takes");
    if constexpr (sizeof...(A) == H::kArity) {
        static_assert(detail::RpcArgumentsMatch<Fn, A...>(std::make_index_sequence<sizeof...(A)>{}));
        constexpr std::uint8_t number = H::Class::kRpcs.template NumberOf<Fn>();
        static_assert(number != 0, "this handler is not bound in its class's kRpcs");
        if (info.delivered) return true;
        RpcWriter w;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (RpcCodec<typename H::template Arg<I>>::Write(w, args), ...);
        }(std::make_index_sequence<sizeof...(A)>{});
        return SendRpc(number, info, w.Take());
    } else {
        return false;
    }
}

}  // namespace hw
