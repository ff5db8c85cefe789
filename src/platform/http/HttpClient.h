#pragma once
// HTTP GET for the game (the remote sheet): requests go to the world's backend, and answers are
// handed to the game on the main thread during the world's frame, so routines and behaviours never
// see a result arrive between their own steps. Requests still in flight when the world goes are
// dropped unanswered. A world without a backend (headless runs) refuses every GET with a log line.
//
//   auto task = HttpClient::Of(world).Get(url, 10.f);
//   HttpResult r = co_await task;  // resumed by the world, on the main thread
#include <cstddef>
#include <memory>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/World.h"
#include "platform/http/HttpBackend.h"

namespace hw {

struct HttpOptions {
    std::size_t maxBodyBytes = 4u << 20;  // a longer answer fails with an error, nothing is kept
    long maxRedirects = 5;
    float defaultTimeoutSeconds = 10.f;  // used when a request passes no valid timeout
};

class HttpClient : public WorldSystem {
public:
    // `backend` carries the requests; null refuses them all.
    HttpClient(World& world, std::unique_ptr<HttpBackend> backend, HttpOptions options = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET of an http:// or https:// address; redirects are followed (to those schemes
    // only). The whole request, connection included, is bounded by `timeoutSeconds`. The task is
    // never completed inside this call: even a refused address is answered at the next frame.
    Task<HttpResult> Get(const std::string& url, float timeoutSeconds);

    bool hasBackend() const { return backend_ != nullptr; }
    // Requests whose answers the game has not been handed yet.
    std::size_t InFlight() const;

    // Blocks until an answer waits to be handed over at the next frame, or `maxSeconds` have
    // passed. For tools and tests that drive the world themselves; the game never blocks.
    // True when an answer waits, or nothing is in flight.
    bool WaitForResult(double maxSeconds);

    // Hands every finished answer to its task. The world calls it at the start of each frame.
    void DeliverResults();
    void OnInput() override { DeliverResults(); }

    // Gives the world its client with this backend (once; later calls return the installed one).
    static HttpClient& Install(World& world, std::unique_ptr<HttpBackend> backend, HttpOptions options = {});
    // The world's client; one without a backend when none was installed.
    static HttpClient& Of(World& world);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<HttpBackend> backend_;  // destroyed first: it may still be answering into impl_
};

}  // namespace hw
