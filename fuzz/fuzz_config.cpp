// The configuration file (hoopwire.json) and relay addresses: a broken file is reported and ignored.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/config/Config.h"
#include "platform/engine/Log.h"

// The bytes go through two parsers: first as a file that Config::Load reads, then directly as host
// and port text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    struct TempFile {
        std::string path = "/tmp/hoopwire-fuzz-config-" + std::to_string(getpid()) + ".json";
        ~TempFile() { std::remove(path.c_str()); }
    };
    // Static, so the process reuses one path and removes the file at normal exit; the process id
    // in the name keeps parallel runs from overwriting each other.
    static const TempFile temp;
    const std::string& path = temp.path;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        // An empty input still leaves an empty file to load.
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    hw::Log log;
    log.SetEchoLevel(hw::LogLevel::Off);
    const hw::Config config = hw::Config::Load(path, log);
    for (const char* region : {"", "eu", "us", "asia", "sa", "xx"}) (void)config.RelayFor(region);
    hw::RelayAddress address;
    (void)hw::Config::ParseHostPort(std::string(reinterpret_cast<const char*>(data), size), address);
    return 0;
}
