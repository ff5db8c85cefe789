#pragma once
// The HTTP module's public header. The libcurl backend is the window library's
// (platform/http/CurlHttpBackend.h).
#include "platform/http/HttpBackend.h"
#include "platform/http/HttpClient.h"
