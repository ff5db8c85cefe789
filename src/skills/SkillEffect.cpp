/*
 * Both lifecycle callbacks feed one reporter, which writes a single "effect" event with the
 * template's kind, the object's id and input authority, and the position at that moment. Without a
 * network object there is nothing to identify, so no event is written.
 */
#include "skills/SkillEffect.h"

#include "platform/Services.h"
#include "platform/engine/World.h"

namespace hw {

void SkillEffect::Spawned() {
    Report("spawned");
}

void SkillEffect::Despawned(NetworkRunner& /*runner*/, bool /*hasState*/) {
    Report("despawned");
}

void SkillEffect::Report(std::string_view state) {
    const NetworkObject* o = Object();
    if (!o) return;
    const Vec3 at = transform().position();
    Services::Of(world())
        .events()
        .Make(time().time, "effect")
        .Add("name", kind)
        .Add("state", std::string(state))
        .Add("id", static_cast<std::int64_t>(o->Id().raw))
        .Add("player", static_cast<std::int64_t>(o->InputAuthority().raw))
        .Add("x", at.x)
        .Add("y", at.y)
        .Add("z", at.z)
        .Emit();
}

}  // namespace hw
