// Stored values: any file where the profile store lives opens (or is moved aside) and every key the
// game keeps reads back as a value of its type; the touch layout string is parsed as the HUD does.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/PrefKeys.h"
#include "platform/engine/Log.h"
#include "platform/input/TouchControls.h"
#include "platform/store/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    struct TempDir {
        fs::path path = fs::temp_directory_path() / ("hoopwire-fuzz-store-" + std::to_string(getpid()));
        ~TempDir() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const TempDir temp;
    const fs::path& dir = temp.path;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const std::string path = (dir / "profile.sqlite3").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    hw::Log log;
    log.SetEchoLevel(hw::LogLevel::Off);
    hw::StoreOptions options;
    options.now = 1;
    options.busyTimeoutMs = 0;
    auto store = hw::Store::Open(path, log, options);
    for (const char* key : hw::keys::All) {
        (void)store->HasKey(key);
        (void)store->GetInt(key, -1);
        (void)store->GetFloat(key, -1.f);
        (void)store->GetString(key, "x");
    }
    hw::TouchControls touch;
    (void)touch.LoadMarkers(store->GetString(hw::keys::HUDLayout2));
    (void)store->SetInt(hw::keys::Retry, 1);
    (void)store->Flush();
    return 0;
}
