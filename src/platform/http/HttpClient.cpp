// HttpClient: checks each address, passes the request to the world's backend, and keeps the answers
// the backend gives (on any thread) until DeliverResults hands them to their tasks on the main thread.
//
// Sections: [Address checks] [Answers] [Client]
#include "platform/http/HttpClient.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hw {

namespace {

// ---- [Address checks] --------------------------------------------------------------------------
// Only plain web addresses: the game fetches a published sheet and nothing else (no file://).
std::string CheckUrl(std::string_view url) {
    if (url.empty()) return "empty address";
    const auto sep = url.find("://");
    // Refuses "example" and "://example" alike. An empty return value means the address is
    // accepted.
    if (sep == std::string_view::npos || sep == 0) return fmt::format("address without a scheme: '{}'", url);
    std::string scheme(url.substr(0, sep));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https")
        return fmt::format("scheme '{}' is not allowed (only http and https)", scheme);
    // Unsigned, since bytes from 0x80 up would be negative where char is signed and would count as
    // control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "address holds a space or control character";
    return {};
}

// NaN, infinity, zero and negatives take the fallback, and the result is kept between 1 ms and 600
// s: 0.25 gives 250, 900 gives 600000. It must not reach 0, which libcurl takes as no limit.
long TimeoutMs(float seconds, float fallback) {
    if (!std::isfinite(seconds) || seconds <= 0.f) seconds = fallback;
    seconds = std::clamp(seconds, 0.001f, 600.f);
    return std::max(1L, static_cast<long>(std::lround(seconds * 1000.0)));
}

// Answers may arrive in another order than the requests, so each carries the id of its task.
struct Finished {
    std::uint64_t id;
    HttpResult result;
};

}  // namespace

// ---- [Answers] ---------------------------------------------------------------------------------
struct HttpClient::Impl {
    World& world;
    HttpOptions options;

    // Filled by the backend from any thread, under `mutex`.
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<Finished> finished;

    // Main thread only.
    std::unordered_map<std::uint64_t, Task<HttpResult>> tasks;
    std::uint64_t nextId = 1;

    Impl(World& w, HttpOptions o) : world(w), options(o) {}

    // Notifies after unlocking, so a thread woken in WaitForResult does not run straight into a
    // held mutex.
    void Publish(Finished f) {
        {
            std::lock_guard lock(mutex);
            finished.push_back(std::move(f));
        }
        answered.notify_all();
    }
};

// ---- [Client] ----------------------------------------------------------------------------------
HttpClient::HttpClient(World& world, std::unique_ptr<HttpBackend> backend, HttpOptions options)
    : impl_(std::make_unique<Impl>(world, options)), backend_(std::move(backend)) {}

HttpClient::~HttpClient() = default;

Task<HttpResult> HttpClient::Get(const std::string& url, float timeoutSeconds) {
    Task<HttpResult> task;
    const std::uint64_t id = impl_->nextId++;
    impl_->tasks.emplace(id, task);
    std::string refusal = CheckUrl(url);
    if (refusal.empty() && !backend_) {
        refusal = "no HTTP backend in this run (headless)";
        impl_->world.log().Warning(fmt::format("HTTP GET {} refused: {}", url, refusal));
    }
    if (!refusal.empty()) {
        // Refusals take the same queue as real answers, so they too count as in flight until the
        // next DeliverResults.
        impl_->Publish({id, HttpResult{false, 0, {}, std::move(refusal)}});
        return task;
    }
    HttpRequest request{url, TimeoutMs(timeoutSeconds, impl_->options.defaultTimeoutSeconds),
                        impl_->options.maxBodyBytes, impl_->options.maxRedirects};
    Impl* impl = impl_.get();
    // May run on another thread, so it touches nothing but Publish. The raw pointer holds because
    // the backend is destroyed before `impl_`.
    backend_->Get(std::move(request), [impl, id](HttpResult r) { impl->Publish({id, std::move(r)}); });
    return task;
}

std::size_t HttpClient::InFlight() const {
    return impl_->tasks.size();
}

bool HttpClient::WaitForResult(double maxSeconds) {
    if (impl_->tasks.empty()) return true;
    std::unique_lock lock(impl_->mutex);
    // A negative time becomes 0, which just checks for an answer without waiting.
    const auto limit = std::chrono::duration<double>(std::max(0.0, maxSeconds));
    // The predicate is tested before sleeping, so an answer published earlier returns at once, and
    // it filters out spurious wakeups.
    return impl_->answered.wait_for(lock, limit, [this] { return !impl_->finished.empty(); });
}

void HttpClient::DeliverResults() {
    std::vector<Finished> done;
    {
        std::lock_guard lock(impl_->mutex);
        // Swapped out so the lock is free while tasks complete: code run by Complete may call Get,
        // and a refusal there locks the same mutex. Answers published meanwhile wait for the next
        // call.
        done.swap(impl_->finished);
    }
    for (Finished& f : done) {
        auto it = impl_->tasks.find(f.id);
        if (it == impl_->tasks.end()) continue;
        // Taken out of the map before completing, so a Get made during Complete can change the map
        // without harm.
        Task<HttpResult> task = it->second;
        impl_->tasks.erase(it);
        if (!f.result.ok) impl_->world.log().Debug(fmt::format("HTTP GET failed: {}", f.result.error));
        task.Complete(std::move(f.result));
    }
}

HttpClient& HttpClient::Install(World& world, std::unique_ptr<HttpBackend> backend, HttpOptions options) {
    // The backend passed in is dropped when a client already exists.
    if (auto* c = world.GetSystem<HttpClient>()) return *c;
    return world.AddSystem(std::make_unique<HttpClient>(world, std::move(backend), options));
}

HttpClient& HttpClient::Of(World& world) {
    // Creates a client without a backend if there is none, and a later Install returns that one.
    // Install with a backend must therefore come before the first use of Of.
    return Install(world, nullptr);
}

}  // namespace hw
