/*
 * Builds the pair of SDK backends a world uses and replaces either on request. Install creates the
 * system once per world, the constructor fills both slots with placeholders, and each frame end
 * passes its time step to both.
 */
#include "platform/sdk/Sdks.h"

#include <cstdlib>

#include "platform/sdk/AbsentPortal.h"
#include "platform/sdk/PlaceholderAdMediation.h"
#include "platform/sdk/PlaceholderPortal.h"

namespace hw {

namespace {

std::unique_ptr<Portal> DefaultPortal(World& world, const SdkOptions& options) {
    InviteParams invite;
    std::string problem;
    // A given option wins over the environment variable, even if its text turns out to be
    // unusable.
    if (options.invite) {
        invite = AbsentPortal::InviteFromText(world.log(), *options.invite, "the command line", &problem);
    } else if (const char* env = std::getenv(Sdks::kInviteVariable)) {
        invite = AbsentPortal::InviteFromText(world.log(), env, Sdks::kInviteVariable, &problem);
    }
    return std::make_unique<PlaceholderPortal>(std::move(invite), std::move(problem),
                                               options.instantMultiplayer);
}

}  // namespace

Sdks::Sdks(World& world, const SdkOptions& options)
    : portal_(DefaultPortal(world, options)), ads_(std::make_unique<PlaceholderAdMediation>()) {}

// Null is ignored, so portal() can dereference its pointer without a check.
void Sdks::SetPortal(std::unique_ptr<Portal> portal) {
    if (portal) portal_ = std::move(portal);
}

void Sdks::SetAds(std::unique_ptr<AdMediation> ads) {
    if (ads) ads_ = std::move(ads);
}

AdScreen* Sdks::ShowingAd() {
    // A backend that is not an AdScreen casts to null and is skipped.
    for (AdScreen* s : {dynamic_cast<AdScreen*>(portal_.get()), dynamic_cast<AdScreen*>(ads_.get())})
        if (s && s->showing()) return s;
    return nullptr;
}

void Sdks::OnFrameEnd(float dt) {
    portal_->Advance(dt);
    ads_->Advance(dt);
}

Sdks& Sdks::Install(World& world, const SdkOptions& options) {
    // When already installed, the options passed now have no effect.
    if (auto* s = world.GetSystem<Sdks>()) return *s;
    return world.AddSystem(std::make_unique<Sdks>(world, options));
}

}  // namespace hw
