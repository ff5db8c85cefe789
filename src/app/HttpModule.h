#pragma once
// The seam between the program and its HTTP module (libhoopwire_http.so, which alone links
// libcurl besides the window module): one C entry point that hands out a libcurl backend. A
// headless run loads it only when it will fetch (a phone build with a remote sheet configured),
// so every other headless run keeps libcurl out of its address space.
#include <memory>
#include <string>

#include "platform/http/HttpBackend.h"

extern "C" {
// A new backend, owned by the caller; null when the program is of another build.
hw::HttpBackend* hoopwire_http_backend(int abi, const char* version);
}

namespace hw::app {

inline constexpr int kHttpAbi = 1;
inline constexpr const char* kHttpModuleFile = "libhoopwire_http.so";
inline constexpr const char* kHttpEntry = "hoopwire_http_backend";

// Loads the module (where the window module is looked for) and returns its backend, or null with
// the reason in `why`. The module stays loaded to the end of the process.
std::unique_ptr<HttpBackend> LoadHttpModule(std::string* why);

}  // namespace hw::app
