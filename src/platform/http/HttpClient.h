#pragma once
// HTTP GET for the game (the remote sheet): libcurl on one worker thread per world, answers handed
// to the game on the main thread during the world's frame, so routines and behaviours never see a
// result arrive between their own steps. Requests still in flight when the world goes are dropped
// unanswered (the worker is stopped and joined at once).
//
//   auto task = HttpClient::Of(world).Get(url, 10.f);
//   HttpResult r = co_await task;  // resumed by the world, on the main thread
#include <cstddef>
#include <memory>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/World.h"

namespace hw {

struct HttpResult {
    bool ok = false;    // the transfer finished and the status is 2xx
    long status = 0;    // HTTP status of the last response; 0 when none came
    std::string body;   // the response body (kept for error statuses too); empty on transport errors
    std::string error;  // empty when ok; otherwise why, in words ("HTTP 404", "Connection refused")
};

struct HttpOptions {
    std::size_t maxBodyBytes = 4u << 20;  // a longer answer fails with an error, nothing is kept
    long maxRedirects = 5;
    float defaultTimeoutSeconds = 10.f;  // used when a request passes no valid timeout
};

// Once per program, in main() before any thread starts. Safe to call again (tests do).
void HttpGlobalInit();

class HttpClient : public WorldSystem {
public:
    explicit HttpClient(World& world, HttpOptions options = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET of an http:// or https:// address; redirects are followed (to those schemes
    // only). The whole request, connection included, is bounded by `timeoutSeconds`. The task is
    // never completed inside this call: even a refused address is answered at the next frame.
    Task<HttpResult> Get(const std::string& url, float timeoutSeconds);

    // Requests whose answers the game has not been handed yet.
    std::size_t InFlight() const;

    // Blocks until an answer waits to be handed over at the next frame, or `maxSeconds` have
    // passed. For tools and tests that drive the world themselves; the game never blocks.
    // True when an answer waits, or nothing is in flight.
    bool WaitForResult(double maxSeconds);

    // Hands every finished answer to its task. The world calls it at the start of each frame.
    void DeliverResults();
    void OnInput() override { DeliverResults(); }

    // The world's client, added on first use.
    static HttpClient& Of(World& world);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
