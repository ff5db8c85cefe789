#pragma once
// The libcurl backend of the HTTP client: one multi handle driven by its own worker thread. Part of
// the window library, so a headless run never loads libcurl.
#include <memory>

#include "platform/http/HttpBackend.h"

namespace hw {

// Once per program, before any thread starts (the window library's entry does it). Safe to call
// again (tests do).
void CurlGlobalInit();

std::unique_ptr<HttpBackend> MakeCurlHttpBackend();

}  // namespace hw
