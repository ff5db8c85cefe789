#pragma once
// A networked sign of a skill move that others must see: the blink smoke and the zone marker.
// It carries no state of its own (the object's transform is synced); every client writes an
// `effect` line to its event log when one appears and when it goes.
#include <string>

#include "netdecl/GameDecl.h"
#include "platform/net/Net.h"

namespace hw {

class SkillEffect : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(SkillEffect)
public:
    std::string kind;  // the template's name, set by the template

    void Spawned() override;
    void Despawned(NetworkRunner& runner, bool hasState) override;

private:
    void Report(std::string_view state);
};

static_assert(std::string_view(SkillEffect::kNetTypeName) == decl::kSkillEffect.name);

}  // namespace hw
