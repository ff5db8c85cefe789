// The HTTP module's entry (libhoopwire_http.so): the libcurl backend for a headless run that
// fetches the remote sheet. The program and the module must come from one build.
#include <cstring>

#include "app/HttpModule.h"
#include "hoopwire/Version.h"
#include "platform/http/CurlHttpBackend.h"

extern "C" __attribute__((visibility("default"))) hw::HttpBackend* hoopwire_http_backend(int abi,
                                                                                        const char* version) {
    if (abi != hw::app::kHttpAbi || !version || std::strcmp(version, hw::kVersion) != 0) return nullptr;
    hw::CurlGlobalInit();
    return hw::MakeCurlHttpBackend().release();
}
