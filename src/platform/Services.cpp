#include "platform/Services.h"

namespace hw {

Services::Services(World& world, ServiceOptions options)
    : store_(Store::Open(options.storePath.empty() ? Store::DefaultPath() : options.storePath, world.log())),
      audio_(AudioSystem::Create(world.log(), options.audioDevice)),
      config_(std::move(options.config)),
      events_(std::make_unique<EventLog>()) {}

Services& Services::Install(World& world, ServiceOptions options) {
    if (auto* s = world.GetSystem<Services>()) return *s;
    return world.AddSystem(std::make_unique<Services>(world, std::move(options)));
}

Services& Services::Of(World& world) {
    // Asked many times a frame: the installed services answer without building default options.
    if (auto* s = world.GetSystem<Services>()) return *s;
    return Install(world);
}

}  // namespace hw
