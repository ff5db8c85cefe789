#pragma once
// The services every client world carries (store, UI model, audio), installed once per world.
// Game code reaches them through these look-ups, never through globals.
#include <memory>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/config/Config.h"
#include "platform/engine/World.h"
#include "platform/events/EventLog.h"
#include "platform/store/Store.h"
#include "platform/ui/Ui.h"

namespace hw {

struct ServiceOptions {
    std::string storePath = ":memory:";  // a file, ":memory:", or empty for the default path
    AudioDeviceOpener audioDevice;       // empty: our null output (servers, tests, headless runs)
    Config config;                       // relay addresses, outside pages, build flags
};

class Services : public WorldSystem {
public:
    Services(World& world, ServiceOptions options);

    void OnFrameEnd(float dt) override { audio_->Update(dt); }

    Store& store() { return *store_; }
    UiModel& ui() { return ui_; }
    AudioSystem& audio() { return *audio_; }
    const Config& config() const { return config_; }
    // Events of a headless run; records only, unless the host gave it a sink.
    EventLog& events() { return *events_; }
    void SetEventLog(std::unique_ptr<EventLog> log) { events_ = std::move(log); }

    // Installs the services on a world (once; later calls return the installed ones).
    static Services& Install(World& world, ServiceOptions options = {});
    // The world's services; installs the defaults when a test or tool forgot to.
    static Services& Of(World& world);

private:
    std::unique_ptr<Store> store_;
    UiModel ui_;
    std::unique_ptr<AudioSystem> audio_;
    Config config_;
    std::unique_ptr<EventLog> events_;
};

}  // namespace hw
