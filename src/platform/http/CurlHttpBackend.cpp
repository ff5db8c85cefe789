// CurlHttpBackend: one libcurl multi handle driven by a worker thread; requests go in through a
// queue, and each answer goes back through the callback it came with.
//
// Sections: [Global init] [Transfers] [Worker]
#include "platform/http/CurlHttpBackend.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "hoopwire/Version.h"

namespace hw {

// ---- [Global init] -----------------------------------------------------------------------------
void CurlGlobalInit() {
    static std::once_flag once;
    // Callers that arrive during the first call wait until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// ---- [Transfers] -------------------------------------------------------------------------------
struct Queued {
    HttpRequest request;
    HttpAnswer answer;
};

// libcurl keeps raw pointers to this object (write target, error buffer, private data), so it must
// stay at one address while the easy handle lives. That is why it is held by unique_ptr, also
// inside the map of active transfers.
struct Transfer {
    HttpAnswer answer;
    CURL* easy = nullptr;
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Called once for each piece of the body. The cap is tested before appending, so `body` stays
// within it: with a cap of 100 and 90 bytes held, a piece of 20 is dropped whole. The flag lets
// ResultOf tell this abort from other write errors.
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

std::unique_ptr<Transfer> StartTransfer(Queued& q) {
    auto t = std::make_unique<Transfer>();
    const HttpRequest& r = q.request;
    // Moved before anything can fail, so the caller can still answer through the transfer when
    // `easy` is null.
    t->answer = std::move(q.answer);
    t->cap = r.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return t;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // Transfers run on a worker thread, where signal-based timeouts would be unsafe for the
    // process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, r.maxRedirects);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.timeoutMs);
    // Stops early when the server announces too large a size; WriteBody catches the answers that
    // announce none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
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

// Needs the easy handle still alive, since the status is read from it. The cap is tested first
// because an abort by WriteBody would otherwise show as a plain write error. A 404 keeps its body,
// while a transport error leaves it empty.
HttpResult ResultOf(Transfer& t, CURLcode code) {
    HttpResult r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = fmt::format("answer longer than {} bytes", t.cap);
    } else if (code != CURLE_OK) {
        // libcurl does not fill the buffer for every error, so the general text for the code
        // stands in.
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

// ---- [Worker] ----------------------------------------------------------------------------------
class CurlHttpBackend final : public HttpBackend {
public:
    CurlHttpBackend() { CurlGlobalInit(); }  // a no-op when the entry has done it, as it should
    ~CurlHttpBackend() override;
    void Get(HttpRequest request, HttpAnswer answer) override;

private:
    using Active = std::unordered_map<CURL*, std::unique_ptr<Transfer>>;
    bool EnsureWorker();
    void Run();
    void StartQueued(Active& active);
    void CollectDone(Active& active);

    // Shared with the worker, under `mutex_`.
    std::mutex mutex_;
    std::deque<Queued> pending_;
    bool stop_ = false;

    // The multi handle is used by the worker alone, except for curl_multi_wakeup, which libcurl
    // allows from any thread.
    CURLM* multi_ = nullptr;
    std::thread worker_;
};

CurlHttpBackend::~CurlHttpBackend() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Cuts short a poll that could last a second. `stop_` is already set, so the woken worker sees
    // it on its next pass.
    if (multi_) curl_multi_wakeup(multi_);
    if (worker_.joinable()) worker_.join();
    // Only after the join, as the worker uses the multi handle and detaches its transfers on the
    // way out.
    if (multi_) curl_multi_cleanup(multi_);
}

void CurlHttpBackend::Get(HttpRequest request, HttpAnswer answer) {
    if (!EnsureWorker()) {
        // This answer comes on the caller's own thread, before Get returns.
        answer(HttpResult{false, 0, {}, "could not start the HTTP worker"});
        return;
    }
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(request), std::move(answer)});
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so a
    // request queued in between is not left waiting.
    curl_multi_wakeup(multi_);
}

// Starts the worker at the first Get. `multi_` is set before the thread that reads it exists, and
// is kept for the next attempt if the thread cannot start. Neither member is locked here, so calls
// to Get must not overlap.
bool CurlHttpBackend::EnsureWorker() {
    if (worker_.joinable()) return true;
    if (!multi_) multi_ = curl_multi_init();
    if (!multi_) return false;
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CurlHttpBackend::StartQueued(Active& active) {
    std::deque<Queued> batch;
    {
        std::lock_guard lock(mutex_);
        // Takes the whole queue at once, so the lock is not held during curl setup or while a
        // failed start is answered.
        batch.swap(pending_);
    }
    for (Queued& q : batch) {
        auto t = StartTransfer(q);
        if (!t->easy || curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
            if (t->easy) curl_easy_cleanup(t->easy);
            t->answer(HttpResult{false, 0, {}, "could not start the request"});
            continue;
        }
        CURL* e = t->easy;
        active.emplace(e, std::move(t));
    }
}

void CurlHttpBackend::CollectDone(Active& active) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        Transfer& t = *it->second;
        // The message is read before the handle is removed, because removal invalidates it.
        HttpResult r = ResultOf(t, msg->data.result);
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        // Runs on the worker thread without `mutex_`, so a slow callback holds up the other
        // transfers. The entry is erased afterwards because `t` refers into it.
        t.answer(std::move(r));
        active.erase(it);
    }
}

void CurlHttpBackend::Run() {
    Active active;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        StartQueued(active);
        int running = 0;
        curl_multi_perform(multi_, &running);
        CollectDone(active);
        // Returns early when a transfer needs attention or Get/teardown wakes it.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by teardown are released without an answer, and so are requests still
    // queued.
    for (auto& [easy, t] : active) {
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
    }
}

}  // namespace

std::unique_ptr<HttpBackend> MakeCurlHttpBackend() {
    return std::make_unique<CurlHttpBackend>();
}

}  // namespace hw
