// The remote sheet on real client worlds of the game: fetched over libcurl from a real HTTP server
// on the loopback, its version notice, the reward codes paid through the wallet, and every way a
// sheet or its server can be broken.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "economy/CurrencyManager.h"
#include "frontend/RemoteSheet.h"
#include "frontend/UIGameMenu.h"
#include "hoopwire/Version.h"
#include "platform/Services.h"
#include "platform/http/CurlHttpBackend.h"
#include "platform/http/Http.h"
#include "platform/ui/Ui.h"
#include "support/GameRig.h"
#include "support/Program.h"

namespace hw::test {
namespace {

// ------------------------------------------------------------------------------- the server
// Serves sheets set by the test under their paths, plus the broken answers: a 500, a redirect
// loop, a body past the fetch's cap, a binary body, and "/slow", which holds the request until
// the server goes.
class SheetServer {
public:
    SheetServer() {
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/sheet/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            Count();
            std::lock_guard lock(mutex_);
            auto it = sheets_.find(req.matches[1]);
            if (it == sheets_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "text/csv");
        });
        server_.Get("/fail", [this](const httplib::Request&, httplib::Response& res) {
            Count();
            res.status = 500;
            res.set_content("internal error", "text/plain");
        });
        server_.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            Count();
            res.set_redirect("/loop");
        });
        server_.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            Count();
            res.set_content(std::string(5u << 20, 'x'), "text/csv");
        });
        server_.Get("/binary", [this](const httplib::Request&, httplib::Response& res) {
            Count();
            std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
            for (int row = 0; row < 12; ++row) png += "\n\x01\x02,\xff,3";
            res.set_content(png, "image/png");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            Count();
            std::unique_lock lock(mutex_);
            release_.wait(lock, [this] { return released_; });
            res.set_content("too late", "text/csv");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~SheetServer() {
        // A stop before the server runs would be lost.
        while (!server_.is_running()) std::this_thread::yield();
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        release_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Serves `text` at /sheet/NAME.
    std::string Serve(const std::string& name, std::string text) {
        std::lock_guard lock(mutex_);
        sheets_[name] = std::move(text);
        return Url("/sheet/" + name);
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Blocks until `n` requests have arrived (bounded by a few seconds).
    bool WaitForRequests(int n) {
        std::unique_lock lock(mutex_);
        return seen_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_ >= n; });
    }

private:
    void Count() {
        {
            std::lock_guard lock(mutex_);
            ++requests_;
        }
        seen_.notify_all();
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable release_;
    std::condition_variable seen_;
    bool released_ = false;
    std::map<std::string, std::string> sheets_;
    int requests_ = 0;
};

// A loopback port nothing listens on.
std::string RefusingUrl() {
    return "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/sheet";
}

// Nine rows, so a tenth (the version row) comes next.
const std::string kNineRows =
    "code,expired,coins\n"
    "ABOVE,No,50\n"
    "OLD,Yes,70\n"
    "LOWER,yes,30\n"
    "MINUS,No,-40\n"
    "\"A,B\",No,5\n"
    "ragged\n"
    "HUGE,No,2147483647\n"
    "DUP,No,10\n";

// ------------------------------------------------------------------------------ the client
// A phone build's client whose menu fetches `url` through libcurl when it starts.
class PhoneGame {
public:
    explicit PhoneGame(const std::string& url, bool desktop = false, float timeout = 10.0f)
        : game(Build(desktop), 7, ":memory:", WithSheet(url)) {
        // Before the menu's first frame asks for the world's client.
        CurlGlobalInit();
        HttpClient::Install(*game.world, MakeCurlHttpBackend());
        EXPECT_EQ(menu().sheetURL, url);
        menu().sheetTimeoutSeconds = timeout;
        game.Step();  // the menu's first frame starts the fetch
    }

    static Config WithSheet(const std::string& url) {
        Config c;
        c.sheetUrl = url;
        return c;
    }
    static GameOptions Build(bool desktop) {
        GameOptions o;
        o.desktopBuild = desktop;
        return o;
    }
    UIGameMenu& menu() { return MenuOf(*GameManagerIn(*game.world)); }
    CurrencyManager& wallet() { return *CurrencyManager::Instance(*game.world); }
    Store& store() { return Services::Of(*game.world).store(); }
    Log& log() { return game.world->log(); }
    HttpClient& http() { return HttpClient::Of(*game.world); }
    bool noticeShown() { return menu().changeVersionPanel->activeSelf(); }

    // Steps frames until the fetch is answered and the menu has read it.
    void FinishFetch() {
        for (int i = 0; i < 64 && http().InFlight() > 0; ++i) {
            ASSERT_TRUE(http().WaitForResult(10.0));
            game.Step();
        }
        ASSERT_EQ(http().InFlight(), 0u);
        game.Step();
    }

    // Types a code and confirms it, as the player does.
    void Redeem(const std::string& code) {
        menu().inputFieldCode->SetText(code);
        menu().InputFieldConfirm();
    }

    SoloGame game;
};

// --------------------------------------------------------------------------------- the tests
TEST(RemoteSheet, CodesPayOncePerDeviceThroughTheWallet) {
    SheetServer server;
    const std::string url = server.Serve("codes", kNineRows + std::string(kVersion) + ",,\nBELOW,No,60\nDUP,No,999\nPlayerMoney,No,5\n");
    PhoneGame phone(url);
    phone.FinishFetch();
    ASSERT_FALSE(phone.menu().sheetData.empty());
    EXPECT_TRUE(phone.log().Contains("Version OK, continue..."));
    EXPECT_FALSE(phone.noticeShown());

    struct Case {
        std::string typed;
        int gain;          // what the balance moves by
        const char* said;  // the line it logs, or nullptr for silence
        bool popup;        // "Earned N coins!" shows
    };
    const Case cases[] = {
        {"ABOVE", 50, nullptr, true},  // above the version row
        {"BELOW", 60, nullptr, true},  // below it
        {"ABOVE", 0, nullptr, false},  // redeemed already: silent
        {"OLD", 0, "This code is no longer active.", false},
        {"LOWER", 30, nullptr, true},  // only "Yes" expires a code
        {"MINUS", -40, nullptr, false},
        {"A,B", 5, nullptr, true},     // a quoted cell keeps its comma
        {"DUP", 10, nullptr, true},    // the first row listing a code wins
        {"DUP", 0, nullptr, false},
        {"ABOVE ", 0, "Invalid redemption code.", false},  // the typed code is not trimmed
        {"above", 0, "Invalid redemption code.", false},
        {"code", 0, "Invalid redemption code.", false},    // the header's coins cell is no number
        {"ragged", 0, "Invalid redemption code.", false},
        {"", 0, "Invalid redemption code.", false},        // matches no blank code cell
        // Listed, but a redeemed code is stored under its own text and this is the balance's key.
        {"PlayerMoney", 0, "Reward code 'PlayerMoney' is the name of a stored setting; not redeemed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code '" + c.typed + "'");
        phone.wallet().EarnedPrompt->SetActive(false);
        const int before = phone.wallet().currentMoney;
        const std::size_t lines = phone.log().Entries().size();
        phone.Redeem(c.typed);
        EXPECT_EQ(phone.wallet().currentMoney - before, c.gain);
        EXPECT_EQ(phone.store().GetInt("PlayerMoney", 0), phone.wallet().currentMoney);
        EXPECT_EQ(phone.wallet().EarnedPrompt->activeSelf(), c.popup);
        if (c.popup) {
            EXPECT_EQ(phone.wallet().earned->text, "Earned " + std::to_string(c.gain) + " coins!");
        }
        std::vector<std::string> said;
        for (std::size_t i = lines; i < phone.log().Entries().size(); ++i)
            if (phone.log().Entries()[i].level >= LogLevel::Info) said.push_back(phone.log().Entries()[i].text);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front(), "Code Entered: " + c.typed);
        EXPECT_EQ(said.size(), c.said ? 2u : 1u) << said.back();
        if (c.said) {
            EXPECT_EQ(said.back(), c.said);
        }
    }
    for (const char* code : {"ABOVE", "BELOW", "LOWER", "MINUS", "A,B", "DUP"}) EXPECT_EQ(phone.store().GetInt(code), 1) << code;
    EXPECT_FALSE(phone.store().HasKey("OLD"));

    // A code that would run the balance past the int range stops it at the end.
    phone.Redeem("HUGE");
    EXPECT_EQ(phone.wallet().currentMoney, std::numeric_limits<int>::max());

    // Every return to the menu fetches again; what this device redeemed stays redeemed.
    const UIGameMenu* first = &phone.menu();
    phone.game.world->ReloadScene();
    for (int i = 0; i < 10 && (&phone.menu() == first || phone.menu().sheetFetches() == 0); ++i) phone.game.Step();
    ASSERT_EQ(phone.menu().sheetFetches(), 1);
    phone.FinishFetch();
    EXPECT_EQ(server.requests(), 2);
    const int balance = phone.wallet().currentMoney;
    phone.Redeem("BELOW");
    EXPECT_EQ(phone.wallet().currentMoney, balance);
}

TEST(RemoteSheet, VersionNotice) {
    struct Case {
        const char* what;
        std::string sheet;
        bool notice;
        std::string change;  // the notice's line
        std::string said;
    };
    const std::string v = kVersion;
    const Case cases[] = {
        {"an empty tenth row (a ninth row's line feed)", kNineRows, true, v + " > ",
         "Version mismatch! Sheet: , Current: " + v},
        {"another version", kNineRows + "2.0, ignored\n", true, v + " > 2.0", "Version mismatch! Sheet: 2.0, Current: " + v},
        {"our version in spaces and a carriage return", kNineRows + "  " + v + " \r\n", false, "", "Version OK, continue..."},
        {"our version quoted", kNineRows + "\"" + v + "\",x\n", false, "", "Version OK, continue..."},
        {"the sheet's text shown as written", kNineRows + "<b>9</b>\n", true, v + " > <b>9</b>", "Version mismatch! Sheet: <b>9</b>"},
        {"five rows", "a\nb\nABOVE,No,50\nd\ne", false, "", "Sheet has fewer than 10 rows"},
        {"an empty sheet", "", false, "", "Sheet has fewer than 10 rows"},
    };
    SheetServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhoneGame phone(server.Serve("v" + std::to_string(&c - cases), c.sheet));
        phone.FinishFetch();
        EXPECT_EQ(phone.menu().sheetData, c.sheet);
        EXPECT_EQ(phone.noticeShown(), c.notice);
        if (c.notice) {
            EXPECT_EQ(phone.menu().versionChange->PlainText(), c.change);
        }
        EXPECT_EQ(phone.log().Count(c.said), 1u);
    }
    // A short sheet still pays the codes it has.
    PhoneGame phone(server.Serve("short", "a\nb\nABOVE,No,50\n"));
    phone.FinishFetch();
    const int before = phone.wallet().currentMoney;
    phone.Redeem("ABOVE");
    EXPECT_EQ(phone.wallet().currentMoney, before + 50);
}

// A failed fetch logs why, shows no notice, keeps no sheet, and every code stays invalid; no
// frame ever waits for the server.
TEST(RemoteSheet, BrokenServersAndBodies) {
    struct Case {
        std::string path;
        std::string why;
        float timeout = 10.0f;
    };
    SheetServer server;
    const Case cases[] = {
        {server.Url("/fail"), "HTTP 500"},
        {server.Url("/sheet/none"), "HTTP 404"},
        {RefusingUrl(), "onnect"},
        {server.Url("/slow"), "imed out", 0.3f},
        {server.Url("/loop"), "edirect"},
        {server.Url("/huge"), "answer longer than 4194304 bytes"},
        {server.Url("/binary"), "(100 bytes) is no sheet: it is not UTF-8 text (byte 0)"},
        {"file:///etc/passwd", "scheme 'file' is not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PhoneGame phone(c.path, false, c.timeout);
        phone.game.ExpectLoggedError("Error fetching data from Google Sheets: ");
        phone.FinishFetch();
        EXPECT_EQ(phone.log().Count("Error fetching data from Google Sheets: "), 1u);
        EXPECT_TRUE(phone.log().Contains(c.why)) << phone.log().Entries().back().text;
        EXPECT_TRUE(phone.menu().sheetData.empty());
        EXPECT_FALSE(phone.noticeShown());
        phone.Redeem("ABOVE");
        EXPECT_EQ(phone.log().Count("Invalid redemption code."), 1u);
    }
}

// The answer is awaited across frames: the game plays on while the server holds the request, and
// a world that goes meanwhile drops it.
TEST(RemoteSheet, ASlowServerHoldsNoFrame) {
    SheetServer server;
    PhoneGame phone(server.Url("/slow"), false, 60.0f);
    ASSERT_TRUE(server.WaitForRequests(1));
    phone.game.Step(30);
    EXPECT_EQ(phone.http().InFlight(), 1u);
    phone.Redeem("ABOVE");
    EXPECT_TRUE(phone.log().Contains("Invalid redemption code."));
    EXPECT_FALSE(phone.log().Contains("Error fetching data"));
}

// A desktop build never fetches, so no code pays there; a phone build without an address says so
// and fetches nothing.
TEST(RemoteSheet, NoFetchOnDesktopOrWithoutAnAddress) {
    SheetServer server;
    const std::string url = server.Serve("codes", kNineRows + "0.0.1\n");
    for (bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone without an address");
        PhoneGame phone(desktop ? url : "", desktop);
        phone.game.Step(5);
        EXPECT_EQ(phone.menu().sheetFetches(), 0);
        EXPECT_EQ(phone.http().InFlight(), 0u);
        EXPECT_EQ(phone.log().Contains("No remote sheet configured"), !desktop);
        const int before = phone.wallet().currentMoney;
        phone.Redeem("ABOVE");
        EXPECT_EQ(phone.wallet().currentMoney, before);
        EXPECT_TRUE(phone.log().Contains("Invalid redemption code."));
        EXPECT_FALSE(phone.noticeShown());
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST(RemoteSheet, CellsRowsAndNumbers) {
    using sheet::Cells;
    using V = std::vector<std::string>;
    EXPECT_EQ(Cells(""), V{""});
    EXPECT_EQ(Cells("a,,b"), (V{"a", "", "b"}));
    EXPECT_EQ(Cells("\"x,\"\"y\"\"\",2"), (V{"x,\"y\"", "2"}));
    EXPECT_EQ(Cells("  \"q\" ,z"), (V{"q ", "z"}));
    EXPECT_EQ(Cells("\"open,never closed"), V{"open,never closed"});
    EXPECT_EQ(Cells("mid\"quote,b"), (V{"mid\"quote", "b"}));
    EXPECT_EQ(sheet::Rows("a\nb\n").size(), 3u);
    EXPECT_EQ(sheet::Trim(" \t x y\r"), "x y");
    struct Number {
        const char* text;
        std::optional<int> value;
    };
    for (const Number& n : {Number{"40", 40}, Number{"-40", -40}, Number{"0", 0}, Number{"+4", std::nullopt},
                            Number{"4.0", std::nullopt}, Number{"1,000", std::nullopt}, Number{"", std::nullopt},
                            Number{"2147483648", std::nullopt}, Number{"coins", std::nullopt}})
        EXPECT_EQ(sheet::WholeNumber(n.text), n.value) << n.text;
    for (std::string_view text : {std::string_view("plain,text\n"), std::string_view("caf\xc3\xa9,\xe2\x82\xac,\xf0\x9f\x8f\x80")})
        EXPECT_FALSE(sheet::NotText(text)) << text;
    for (std::string_view bad : {std::string_view("a\0b", 3), std::string_view("\xff\xfe"), std::string_view("\xc0\xaf"),
                                 std::string_view("\xe2\x82"), std::string_view("\xf4\x90\x80\x80")})
        EXPECT_TRUE(sheet::NotText(bad));
}

}  // namespace
}  // namespace hw::test
