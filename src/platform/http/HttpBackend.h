#pragma once
// What carries an HTTP GET for the client. The window library lends a world its libcurl backend;
// a headless run has none, and every fetch there is refused with a logged reason. The client
// checks addresses and hands answers to the game; a backend only moves bytes.
#include <cstddef>
#include <functional>
#include <string>

namespace hw {

struct HttpResult {
    bool ok = false;    // the transfer finished and the status is 2xx
    long status = 0;    // HTTP status of the last response; 0 when none came
    std::string body;   // the response body (kept for error statuses too); empty on transport errors
    std::string error;  // empty when ok; otherwise why, in words ("HTTP 404", "Connection refused")
};

// One checked GET: an http:// or https:// address, redirects to those schemes only. The client
// fills the limits from its HttpOptions.
struct HttpRequest {
    std::string url;
    long timeoutMs = 0;  // the whole request, connection included
    std::size_t maxBodyBytes = 0;  // a longer answer fails with an error, nothing is kept
    long maxRedirects = 0;
};

using HttpAnswer = std::function<void(HttpResult)>;

class HttpBackend {
public:
    // Stops every transfer; once it returns no answer is given any more.
    virtual ~HttpBackend() = default;
    // Starts a GET. `answer` is called exactly once, from any thread (a refused start answers too),
    // unless the backend is destroyed first.
    virtual void Get(HttpRequest request, HttpAnswer answer) = 0;
};

}  // namespace hw
