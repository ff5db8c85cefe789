/*
 * Runs the HTTP client with its curl backend against a small server on the loopback address, and
 * once with no backend. A Get returns a task at once, the transfer runs outside the world's frame,
 * and the answer is handed over only while the world steps a frame. The tests therefore wait for a
 * result first and then call Frame, which completes tasks and resumes routines. The server counts
 * requests by path, so a test can tell when a request has really arrived.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/http/CurlHttpBackend.h"
#include "platform/http/Http.h"
#include "support/Program.h"

namespace hw {
namespace {

// A tiny HTTP server on 127.0.0.1 with canned answers, served by one thread. "/hang" reads the
// request and never answers, holding the connection until the server stops.
class CannedServer {
public:
    // Binding with port 0 lets the system pick a free port, which getsockname then reads back for
    // Url. The thread starts last because Serve uses listen_ and wake_ as soon as it runs.
    CannedServer() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listen_, 16), 0);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        wake_ = eventfd(0, 0);
        thread_ = std::thread([this] { Serve(); });
    }
    // The write makes wake_ readable, and since nobody reads it back it stays so, which ends the
    // wait in Serve as well as one in ReadRequestPath. The join comes before the closes because
    // the server thread uses these descriptors and adds to held_ without a lock.
    ~CannedServer() {
        const std::uint64_t one = 1;
        EXPECT_EQ(write(wake_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        thread_.join();
        for (int fd : held_) close(fd);
        close(listen_);
        close(wake_);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Blocks until `n` requests for `path` have arrived (bounded by a few seconds).
    bool WaitForRequests(const std::string& path, int n) {
        // The predicate runs with mutex_ held, as Answer changes the same map from the server
        // thread. Looking up a path that was not requested yet inserts a zero, which simply counts
        // as none. The result is false if the time runs out.
        std::unique_lock lock(mutex_);
        return seen_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_[path] >= n; });
    }

private:
    static constexpr int kMaxConnections = 64;

    // Waits without a time limit for either descriptor. A signalled wake_ wins even when fd has
    // data, so stopping is never delayed by a client. POLLHUP counts as readable so that the
    // caller goes on to recv and sees the end of the connection.
    bool Readable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        poll(fds, 2, -1);
        return !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP));
    }

    // Connections are handled one after the other, so a reply must be sent before the next client
    // is accepted. The loop ends when wake_ is signalled or after kMaxConnections rounds.
    void Serve() {
        for (int served = 0; served < kMaxConnections && Readable(listen_); ++served) {
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd >= 0) Answer(fd);
        }
    }

    // Reads until the blank line that ends the headers and takes what stands between the first two
    // spaces. For "GET /sheet HTTP/1.1" the spaces are at 3 and 10, so 6 characters from position
    // 4 give "/sheet". Input without a space gives an empty path.
    std::string ReadRequestPath(int fd) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192 && Readable(fd)) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        const auto start = request.find(' ');
        const auto end = request.find(' ', start + 1);
        return start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    }

    static std::string Response(const std::string& path) {
        const std::string sheet = "code,expired,coins\r\nWELCOME,No,100\n";
        // extra has to bring its own line ending for each header, because the blank line that
        // closes the headers follows it directly.
        auto reply = [](const char* status, const std::string& body, const std::string& extra = "") {
            return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n" + extra + "\r\n" + body;
        };
        if (path == "/sheet") return reply("200 OK", sheet, "Content-Type: text/csv\r\n");
        if (path == "/moved") return reply("302 Found", "", "Location: /sheet\r\n");
        if (path == "/to-file") return reply("302 Found", "", "Location: file:///etc/passwd\r\n");
        if (path == "/big") return reply("200 OK", std::string(4096, 'x'));
        // No length: the body runs to the close, so only the running count can stop it.
        if (path == "/big-unsized")
            return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4096, 'y');
        return reply("404 Not Found", "no such sheet");
    }

    // The request is counted before any reply is sent, so WaitForRequests also works for "/hang".
    // That path keeps its descriptor in held_ and returns, which leaves the thread free to serve
    // others.
    void Answer(int fd) {
        const std::string path = ReadRequestPath(fd);
        {
            std::lock_guard lock(mutex_);
            ++requests_[path];
        }
        seen_.notify_all();
        if (path == "/hang") {
            held_.push_back(fd);
            return;
        }
        const std::string out = Response(path);
        // send may take only part of the data, so the loop goes on from what was sent. With
        // MSG_NOSIGNAL a client that hung up early, as one refusing a long body may, gives an
        // error here and not a SIGPIPE that would end the test process.
        for (std::size_t sent = 0; sent < out.size();) {
            const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
    }

    int listen_ = -1;
    int wake_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> held_;
    std::mutex mutex_;
    std::condition_variable seen_;
    std::map<std::string, int> requests_;
};

// A port on 127.0.0.1 that nothing listens on.
int RefusingPort() {
    return test::FreeTcpPort();
}

// Members are destroyed in reverse order, so the world goes before the server its requests talk
// to. The client lives in the world and takes bodies of up to 1024 bytes.
class Http : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CurlGlobalInit(); }

    // Steps frames until every request is answered; the worker wakes us, no polling.
    void FrameUntilAnswered() {
        for (int i = 0; i < 64 && client.InFlight() > 0; ++i) {
            ASSERT_TRUE(client.WaitForResult(10.0));
            world.Frame(1.f / 60.f);
        }
        ASSERT_EQ(client.InFlight(), 0u);
    }

    CannedServer server;
    World world;
    HttpClient& client = HttpClient::Install(world, MakeCurlHttpBackend(), HttpOptions{1024});
};

class Fetcher : public Behaviour {
public:
    // url is taken by value so that the coroutine owns its text while it is suspended; http is a
    // reference and must outlive the wait. The frame count is read after the co_await, so it names
    // the frame that resumed the routine.
    Routine Fetch(HttpClient& http, std::string url) {
        HttpResult r = co_await http.Get(url, 5.f);
        resumedAtFrame = time().frameCount;
        body = r.body;
    }
    std::uint64_t resumedAtFrame = 0;
    std::string body;
};

TEST_F(Http, AnswerReachesARoutineDuringTheWorldsFrame) {
    auto* fetcher = world.CreateObject("menu")->AddComponent<Fetcher>();
    world.Frame(1.f / 60.f);
    fetcher->StartCoroutine(fetcher->Fetch(client, server.Url("/sheet")));
    Task<HttpResult> direct = client.Get(server.Url("/sheet"), 5.f);

    ASSERT_TRUE(client.WaitForResult(10.0));
    ASSERT_TRUE(server.WaitForRequests("/sheet", 2));
    EXPECT_FALSE(direct.done()) << "answers wait for the world's frame";
    EXPECT_TRUE(fetcher->body.empty());

    FrameUntilAnswered();
    ASSERT_TRUE(direct.done());
    EXPECT_TRUE(direct.value().ok);
    EXPECT_EQ(direct.value().status, 200);
    EXPECT_EQ(direct.value().body, "code,expired,coins\r\nWELCOME,No,100\n");
    EXPECT_EQ(fetcher->body, direct.value().body);
    EXPECT_GT(fetcher->resumedAtFrame, 1u);
}

TEST_F(Http, OutcomesOfGets) {
    struct Case {
        std::string url;
        float timeout;
        bool ok;
        long status;
        std::string body;
        // A part of the expected message, looked for only when ok is false; a successful get must
        // leave the error empty. "imed out" drops its first letter so that either case of it
        // matches.
        std::string errorHas;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/sheet";
    const std::vector<Case> cases = {
        {server.Url("/sheet"), 5.f, true, 200, "code,expired,coins\r\nWELCOME,No,100\n", ""},
        {server.Url("/missing"), 5.f, false, 404, "no such sheet", "HTTP 404"},
        {server.Url("/moved"), 5.f, true, 200, "code,expired,coins\r\nWELCOME,No,100\n", ""},
        {server.Url("/to-file"), 5.f, false, 302, "", "file"},
        {server.Url("/big"), 5.f, false, 200, "", "longer than 1024 bytes"},
        {server.Url("/big-unsized"), 5.f, false, 200, "", "longer than 1024 bytes"},
        {server.Url("/hang"), 0.5f, false, 0, "", "imed out"},
        {refused, 5.f, false, 0, "", "connect"},
        {"file:///etc/passwd", 5.f, false, 0, "", "scheme 'file' is not allowed"},
        {"FTP://127.0.0.1/x", 5.f, false, 0, "", "scheme 'ftp' is not allowed"},
        {"127.0.0.1/sheet", 5.f, false, 0, "", "without a scheme"},
        {"", 5.f, false, 0, "", "empty address"},
    };
    std::vector<Task<HttpResult>> tasks;
    // All gets are started before any frame runs, so they are in flight together and the
    // unanswered "/hang" must not hold up the rest.
    for (const Case& c : cases) tasks.push_back(client.Get(c.url, c.timeout));
    FrameUntilAnswered();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(tasks[i].done()) << c.url;
        const HttpResult& r = tasks[i].value();
        EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_EQ(r.body, c.body) << c.url;
        if (c.ok) {
            EXPECT_TRUE(r.error.empty()) << c.url;
        } else {
            EXPECT_NE(r.error.find(c.errorHas), std::string::npos) << c.url << ": " << r.error;
        }
    }
    // The first address was really fetched, so the refusal came from the redirect's target.
    EXPECT_EQ(server.WaitForRequests("/to-file", 1), true);
}

// The task is declared outside the block and outlives the world. Waiting for both "/hang" requests
// to arrive makes sure that the world is destroyed during live transfers. The second task is
// dropped at once, yet its request still counts as in flight.
TEST(HttpTeardown, WorldDestroyedWithRequestsInFlight) {
    CurlGlobalInit();
    CannedServer server;
    Task<HttpResult> pending;
    {
        World world;
        auto& client = HttpClient::Install(world, MakeCurlHttpBackend());
        EXPECT_EQ(&client, &HttpClient::Of(world));
        pending = client.Get(server.Url("/hang"), 60.f);
        client.Get(server.Url("/hang"), 60.f);
        ASSERT_TRUE(server.WaitForRequests("/hang", 2));
        world.Frame(1.f / 60.f);
        EXPECT_EQ(client.InFlight(), 2u);
    }
    EXPECT_FALSE(pending.done()) << "a torn-down world answers nothing";
}

// A headless world has no backend: a GET is refused at the next frame with a logged reason, and
// a bad address still gets its own refusal.
TEST(HttpHeadless, WithoutABackendAGetIsRefusedAndLogged) {
    World world;
    world.log().SetEchoLevel(LogLevel::Off);
    HttpClient& client = HttpClient::Of(world);
    EXPECT_FALSE(client.hasBackend());
    Task<HttpResult> sheet = client.Get("https://example.org/sheet.csv", 5.f);
    Task<HttpResult> bad = client.Get("file:///etc/passwd", 5.f);
    EXPECT_FALSE(sheet.done()) << "answered at the next frame, never inside Get";
    world.Frame(1.f / 60.f);
    ASSERT_TRUE(sheet.done());
    EXPECT_FALSE(sheet.value().ok);
    EXPECT_NE(sheet.value().error.find("no HTTP backend"), std::string::npos) << sheet.value().error;
    EXPECT_EQ(world.log().Count("HTTP GET https://example.org/sheet.csv refused"), 1u);
    ASSERT_TRUE(bad.done());
    EXPECT_NE(bad.value().error.find("scheme 'file' is not allowed"), std::string::npos) << bad.value().error;
    EXPECT_EQ(client.InFlight(), 0u);
}

}  // namespace
}  // namespace hw
