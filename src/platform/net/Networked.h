#pragma once
// A networked property of a NetworkBehaviour: whole 32-bit words of the object's state at a fixed
// offset, in declaration order. Only the state authority's writes reach others; a client that
// writes without authority has its copy replaced by the next state it receives. Reading or
// writing before the object is spawned is reported in the log and yields the default value.
//
//   Networked<int> ScoreBlue{this};
//   Networked<NetworkString<16>> Nickname{this};
//   Networked<int> glassesIndex{this, -1};   // an initial value
#include <array>

#include "platform/net/NetValues.h"
#include "platform/net/NetworkBehaviour.h"

namespace hw {

template <class T>
class Networked {
public:
    using Traits = NetTraits<T>;
    using Value = typename Traits::Value;
    static constexpr std::uint32_t kWords = Traits::kWords;

    explicit Networked(NetworkBehaviour* owner, const Value& initial = Value{}) : owner_(owner) {
        std::array<std::uint32_t, kWords> words{};
        Traits::Write(words.data(), initial);
        offset_ = owner->DeclareWords(words);
    }
    Networked(const Networked&) = delete;
    Networked& operator=(const Networked&) = delete;

    Value Get() const {
        const std::uint32_t* w = owner_->ReadWords(offset_);
        return w ? Traits::Read(w) : Value{};
    }
    void Set(const Value& v) {
        if (std::uint32_t* w = owner_->WriteWords(offset_)) Traits::Write(w, v);
    }
    operator Value() const { return Get(); }
    Networked& operator=(const Value& v) {
        Set(v);
        return *this;
    }
    // The first word's offset within its behaviour's words.
    std::uint32_t Offset() const { return offset_; }

private:
    NetworkBehaviour* owner_;
    std::uint32_t offset_ = 0;
};

}  // namespace hw
