#include "platform/sdk/Sdks.h"

#include <cstdlib>

#include "platform/sdk/AbsentAdMediation.h"
#include "platform/sdk/AbsentPortal.h"

namespace hw {

namespace {

std::unique_ptr<Portal> DefaultPortal(World& world, const SdkOptions& options) {
    InviteParams invite;
    if (options.invite) {
        invite = AbsentPortal::InviteFromText(world.log(), *options.invite, "the command line");
    } else if (const char* env = std::getenv(Sdks::kInviteVariable)) {
        invite = AbsentPortal::InviteFromText(world.log(), env, Sdks::kInviteVariable);
    }
    return std::make_unique<AbsentPortal>(world.log(), std::move(invite), options.instantMultiplayer);
}

}  // namespace

Sdks::Sdks(World& world, const SdkOptions& options)
    : portal_(DefaultPortal(world, options)), ads_(std::make_unique<AbsentAdMediation>()) {}

void Sdks::SetPortal(std::unique_ptr<Portal> portal) {
    if (portal) portal_ = std::move(portal);
}

void Sdks::SetAds(std::unique_ptr<AdMediation> ads) {
    if (ads) ads_ = std::move(ads);
}

Sdks& Sdks::Install(World& world, const SdkOptions& options) {
    if (auto* s = world.GetSystem<Sdks>()) return *s;
    return world.AddSystem(std::make_unique<Sdks>(world, options));
}

}  // namespace hw
