#pragma once
// The HTTP module's public header.
#include "platform/http/HttpClient.h"
