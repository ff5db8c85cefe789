// HttpClient: one libcurl multi handle driven by a worker thread; requests go in through a queue,
// answers come back through another and reach their tasks in DeliverResults on the main thread.
//
// Sections: [Global init] [Address checks] [Transfers] [Worker] [Client]
#include "platform/http/HttpClient.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hoopwire/Version.h"

namespace hw {

// ---- [Global init] -----------------------------------------------------------------------------
void HttpGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// ---- [Address checks] --------------------------------------------------------------------------
// Only plain web addresses: the game fetches a published sheet and nothing else (no file://).
std::string CheckUrl(std::string_view url) {
    if (url.empty()) return "empty address";
    const auto sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return fmt::format("address without a scheme: '{}'", url);
    std::string scheme(url.substr(0, sep));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https")
        return fmt::format("scheme '{}' is not allowed (only http and https)", scheme);
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "address holds a space or control character";
    return {};
}

long TimeoutMs(float seconds, float fallback) {
    if (!std::isfinite(seconds) || seconds <= 0.f) seconds = fallback;
    seconds = std::clamp(seconds, 0.001f, 600.f);
    return std::max(1L, static_cast<long>(std::lround(seconds * 1000.0)));
}

// ---- [Transfers] -------------------------------------------------------------------------------
struct Request {
    std::uint64_t id;
    std::string url;
    long timeoutMs;
};

struct Finished {
    std::uint64_t id;
    HttpResult result;
};

struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->overCap = true;
        return 0;  // anything short of n aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

std::unique_ptr<Transfer> StartTransfer(const Request& r, const HttpOptions& options) {
    auto t = std::make_unique<Transfer>();
    t->id = r.id;
    t->cap = options.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return t;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    const std::string agent = std::string("hoopwire/") + kVersion;  // libcurl copies it
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // A world torn down mid-lookup must not wait for the resolver thread.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    return t;
}

HttpResult ResultOf(Transfer& t, CURLcode code) {
    HttpResult r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = fmt::format("answer longer than {} bytes", t.cap);
    } else if (code != CURLE_OK) {
        r.error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
    } else if (r.status < 200 || r.status >= 300) {
        r.error = fmt::format("HTTP {}", r.status);
        r.body = std::move(t.body);
    } else {
        r.ok = true;
        r.body = std::move(t.body);
    }
    return r;
}

}  // namespace

// ---- [Worker] ----------------------------------------------------------------------------------
struct HttpClient::Impl {
    World& world;
    HttpOptions options;

    // Shared with the worker, under `mutex`.
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<Request> pending;
    std::vector<Finished> finished;
    bool stop = false;

    // Owned by the main thread. The multi handle is used by the worker alone, except for
    // curl_multi_wakeup, which libcurl allows from any thread.
    CURLM* multi = nullptr;
    std::thread worker;
    std::unordered_map<std::uint64_t, Task<HttpResult>> tasks;
    std::uint64_t nextId = 1;

    Impl(World& w, HttpOptions o) : world(w), options(o) {}
    ~Impl();
    bool EnsureWorker();
    void Run();
    void Publish(Finished f);
    void StartQueued(std::unordered_map<CURL*, std::unique_ptr<Transfer>>& active);
    void CollectDone(std::unordered_map<CURL*, std::unique_ptr<Transfer>>& active);
};

HttpClient::Impl::~Impl() {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    if (multi) curl_multi_wakeup(multi);
    if (worker.joinable()) worker.join();
    if (multi) curl_multi_cleanup(multi);
}

bool HttpClient::Impl::EnsureWorker() {
    if (worker.joinable()) return true;
    if (!multi) multi = curl_multi_init();
    if (!multi) return false;
    try {
        worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void HttpClient::Impl::Publish(Finished f) {
    {
        std::lock_guard lock(mutex);
        finished.push_back(std::move(f));
    }
    answered.notify_all();
}

void HttpClient::Impl::StartQueued(std::unordered_map<CURL*, std::unique_ptr<Transfer>>& active) {
    std::deque<Request> batch;
    {
        std::lock_guard lock(mutex);
        batch.swap(pending);
    }
    for (const Request& r : batch) {
        auto t = StartTransfer(r, options);
        if (!t->easy || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
            if (t->easy) curl_easy_cleanup(t->easy);
            Publish({r.id, HttpResult{false, 0, {}, "could not start the request"}});
            continue;
        }
        CURL* e = t->easy;
        active.emplace(e, std::move(t));
    }
}

void HttpClient::Impl::CollectDone(std::unordered_map<CURL*, std::unique_ptr<Transfer>>& active) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        Transfer& t = *it->second;
        HttpResult r = ResultOf(t, msg->data.result);
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        const std::uint64_t id = t.id;
        active.erase(it);
        Publish({id, std::move(r)});
    }
}

void HttpClient::Impl::Run() {
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stop) break;
        }
        StartQueued(active);
        int running = 0;
        curl_multi_perform(multi, &running);
        CollectDone(active);
        // Returns early when a transfer needs attention or Get/teardown wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
}

// ---- [Client] ----------------------------------------------------------------------------------
HttpClient::HttpClient(World& world, HttpOptions options) : impl_(std::make_unique<Impl>(world, options)) {
    HttpGlobalInit();  // a no-op when main() has done it, as it should
}

HttpClient::~HttpClient() = default;

Task<HttpResult> HttpClient::Get(const std::string& url, float timeoutSeconds) {
    Task<HttpResult> task;
    const std::uint64_t id = impl_->nextId++;
    impl_->tasks.emplace(id, task);
    std::string refusal = CheckUrl(url);
    if (refusal.empty() && !impl_->EnsureWorker()) refusal = "could not start the HTTP worker";
    if (!refusal.empty()) {
        impl_->Publish({id, HttpResult{false, 0, {}, std::move(refusal)}});
        return task;
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->pending.push_back({id, url, TimeoutMs(timeoutSeconds, impl_->options.defaultTimeoutSeconds)});
    }
    curl_multi_wakeup(impl_->multi);
    return task;
}

std::size_t HttpClient::InFlight() const {
    return impl_->tasks.size();
}

bool HttpClient::WaitForResult(double maxSeconds) {
    if (impl_->tasks.empty()) return true;
    std::unique_lock lock(impl_->mutex);
    const auto limit = std::chrono::duration<double>(std::max(0.0, maxSeconds));
    return impl_->answered.wait_for(lock, limit, [this] { return !impl_->finished.empty(); });
}

void HttpClient::DeliverResults() {
    std::vector<Finished> done;
    {
        std::lock_guard lock(impl_->mutex);
        done.swap(impl_->finished);
    }
    for (Finished& f : done) {
        auto it = impl_->tasks.find(f.id);
        if (it == impl_->tasks.end()) continue;
        Task<HttpResult> task = it->second;
        impl_->tasks.erase(it);
        if (!f.result.ok) impl_->world.log().Debug(fmt::format("HTTP GET failed: {}", f.result.error));
        task.Complete(std::move(f.result));
    }
}

HttpClient& HttpClient::Of(World& world) {
    if (auto* c = world.GetSystem<HttpClient>()) return *c;
    return world.AddSystem(std::make_unique<HttpClient>(world));
}

}  // namespace hw
