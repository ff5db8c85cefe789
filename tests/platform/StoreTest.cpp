/*
 * Exercises a typed key-value store kept in a SQLite file: values across reopening, defaults, odd
 * keys, killed writers, damaged files, unusable paths and locked databases. The fixture gives a
 * test its own temporary folder, a quiet log and a path. Open works on that path, so calling it
 * again once the first store is gone shows what reached the disk. Outcomes are read both from
 * returned values and from the entries in log_, so the wording of some log messages is part of
 * what is checked.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "platform/engine/Log.h"
#include "platform/store/Store.h"

namespace hw {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged for exact comparison. A file that can't be opened reads as
// an empty string rather than an error.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// The ASSERT macros need a void function and leave this helper alone, not the test that called it.
void MakeSqlite(const fs::path& p, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// 2024-03-05 14:07:09 UTC, the moment a broken profile is found.
constexpr std::time_t kFoundAt = 1709647629;

// Stores are opened by the tests, not by SetUp, so a test can first plant a file at path_ or point
// path_ elsewhere.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.SetEchoLevel(LogLevel::Off);
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/hw-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "profile.sqlite3").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The fixed time makes the names of set-aside files predictable. The timeout is how long a
    // write waits for a lock held by another connection.
    std::unique_ptr<Store> Open(int busyTimeoutMs = 1000) {
        return Store::Open(path_, log_, StoreOptions{kFoundAt, busyTimeoutMs});
    }

    Log log_;
    fs::path dir_;
    std::string path_;
};

TEST_F(StoreTest, ValuesOfEachTypeSurviveReopening) {
    // The length is passed because a plain C string would end at the NUL and leave just "a".
    const std::string withNul("a\0b", 3);
    {
        // The inner block destroys this store before the next Open, so the values below come from
        // the file and not from a live object.
        auto store = Open();
        ASSERT_TRUE(store->persistent());
        EXPECT_TRUE(store->SetInt("min", INT_MIN));
        EXPECT_TRUE(store->SetInt("max", INT_MAX));
        EXPECT_TRUE(store->SetFloat("pi", 3.14159274f));
        EXPECT_TRUE(store->SetFloat("tiny", 1e-38f));
        EXPECT_TRUE(store->SetFloat("inf", std::numeric_limits<float>::infinity()));
        EXPECT_TRUE(store->SetString("name", "Zoë 🏀"));
        EXPECT_TRUE(store->SetString("empty", ""));
        EXPECT_TRUE(store->SetString("nul", withNul));
    }
    auto store = Open();
    EXPECT_EQ(store->GetInt("min"), INT_MIN);
    EXPECT_EQ(store->GetInt("max"), INT_MAX);
    EXPECT_EQ(store->GetFloat("pi"), 3.14159274f);
    EXPECT_EQ(store->GetFloat("tiny"), 1e-38f);
    EXPECT_EQ(store->GetFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetString("name"), "Zoë 🏀");
    EXPECT_EQ(store->GetString("empty", "default"), "");
    EXPECT_EQ(store->GetString("nul"), withNul);
    EXPECT_TRUE(store->HasKey("empty"));
    EXPECT_FALSE(log_.Contains("Store"));
}

TEST_F(StoreTest, MissingKeysAndOtherTypesGiveTheDefault) {
    auto store = Store::Open(":memory:", log_);
    EXPECT_FALSE(store->persistent());
    EXPECT_EQ(store->GetInt("PlayerMoney", 100), 100);
    EXPECT_EQ(store->GetFloat("SensX"), 0.0f);
    EXPECT_EQ(store->GetString("CurrentStyle", "None"), "None");
    EXPECT_FALSE(store->HasKey("PlayerMoney"));

    store->SetFloat("k", 2.5f);
    // There is no conversion between types: 2.5 stored as a float gives the int default 7, not 2.
    // Likewise the string "12" below is not read as a number.
    EXPECT_EQ(store->GetInt("k", 7), 7);
    EXPECT_EQ(store->GetString("k", "d"), "d");
    EXPECT_TRUE(store->HasKey("k"));
    store->SetString("k", "12");  // a new type replaces the old value
    EXPECT_EQ(store->GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("k"), "12");

    store->SetInt("a", 1);
    store->SetInt("b", 2);
    EXPECT_TRUE(store->DeleteKey("a"));
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("b"), 2);
    // Deleting an absent key counts as success; the result tells whether the store did its work,
    // not whether something was there.
    EXPECT_TRUE(store->DeleteKey("never there"));
    EXPECT_TRUE(store->DeleteAll());
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_FALSE(store->HasKey("k"));
}

TEST_F(StoreTest, NanIsRefusedAndTheOldValueKept) {
    auto store = Store::Open(":memory:", log_);
    store->SetFloat("Gradient", 0.4f);
    // The refusal comes before the stored value is touched, so 0.4 is still there afterwards.
    EXPECT_FALSE(store->SetFloat("Gradient", std::nanf("")));
    EXPECT_EQ(store->GetFloat("Gradient"), 0.4f);
    EXPECT_TRUE(log_.Contains("NaN"));
}

TEST_F(StoreTest, KeysFullOfQuotesAndSqlAreOnlyKeys) {
    // Reward codes are stored under the text a player typed.
    const std::vector<std::string> keys = {
        "Robert'); DROP TABLE prefs;--", "a\"b'c", "%", "_", "", "key with spaces", "ключ", "x' OR '1'='1",
    };
    auto store = Open();
    store->SetString("PlayerName", "kept");
    // The eight keys get distinct values, 10 to 17, so two keys treated as one would show up as a
    // wrong number.
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(store->SetInt(keys[i], static_cast<int>(i) + 10));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 10) << keys[i];
    EXPECT_FALSE(store->HasKey("anything"));  // "%" and "_" match only themselves
    // If the key were used as a pattern, this call would wipe the rest of the table, including the
    // two keys checked next.
    EXPECT_TRUE(store->DeleteKey("%"));
    EXPECT_TRUE(store->HasKey("_"));
    EXPECT_EQ(store->GetString("PlayerName"), "kept");
}

// The child writes, tells the parent which write returned, and is killed mid-stream; every write
// it reported must be there, several kills in a row.
TEST_F(StoreTest, ReturnedWritesSurviveKill9) {
    constexpr int kWritesPerRound = 400;
    int next = 0;
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child opens its own log and store because a SQLite connection must not be carried
        // across fork. The parent's store from the round before has already gone out of scope by
        // then.
        if (pid == 0) {
            close(fds[0]);
            Log log;
            log.SetEchoLevel(LogLevel::Off);
            auto store = Store::Open(path_, log);
            for (int i = next;; ++i) {
                // _exit ends the child without running the test framework's or the fixture's
                // cleanup, which belongs to the parent. Codes 2 and 3 tell a failed store write
                // from a failed pipe write.
                if (!store->SetInt("n" + std::to_string(i), i) || !store->SetInt("Counter", i)) _exit(2);
                // The number is sent after both writes have returned, so whatever the parent reads
                // is a promise the store has made.
                if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
            }
        }
        // With the parent's copy of the write end closed, read returns 0 if the child dies early.
        // Left open, it would block for good.
        close(fds[1]);
        int acked = -1;
        int got = 0;
        // The first round stops at acked = 400, after 401 numbers from 0 to 400. Later rounds
        // start from where the counter stood.
        while (acked < next + kWritesPerRound &&
               read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got))
            acked = got;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        ASSERT_EQ(acked, next + kWritesPerRound);

        auto store = Open();
        ASSERT_TRUE(store->persistent());
        // The child keeps writing until the signal lands, so the counter may be ahead of the last
        // number read, but not behind it.
        EXPECT_GE(store->GetInt("Counter", -1), acked);
        for (int i = 0; i <= acked; ++i)
            ASSERT_EQ(store->GetInt("n" + std::to_string(i), -1), i) << "round " << round;
        // Each counter value is written after its own n key, so all numbers up to Counter are
        // present. The child may have stored the following n key as well; writing it again gives
        // the same value.
        next = store->GetInt("Counter") + 1;
    }
    // log_ spans all rounds, so this shows that no kill left a file the store took for broken.
    EXPECT_FALSE(log_.Contains("moved"));
}

// One way to spoil a profile. The lambdas used for make capture nothing, which lets them convert
// to a plain function pointer.
struct BrokenFile {
    const char* what;
    void (*make)(const fs::path&);
};

void PrintTo(const BrokenFile& f, std::ostream* os) {
    *os << f.what;
}

class BrokenStoreTest : public StoreTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenStoreTest, IsMovedAsideIntactAndAFreshStoreStarts) {
    GetParam().make(path_);
    const std::string before = ReadBytes(path_);
    const std::string aside = path_ + ".corrupt-20240305-140709";

    auto store = Open();
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(store->path(), path_);
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadBytes(aside), before);
    ASSERT_EQ(log_.Count("moved it to"), 1u);
    // The count asserted above guarantees a match, so dereferencing the result is valid.
    const LogEntry& warning = *std::find_if(log_.Entries().begin(), log_.Entries().end(), [](auto& e) {
        return e.text.find("moved it to") != std::string::npos;
    });
    EXPECT_EQ(warning.level, LogLevel::Warning);
    // The trailing space matters: the set-aside name begins with path_ too, and without the space
    // it would satisfy this check by itself.
    EXPECT_NE(warning.text.find(path_ + " "), std::string::npos);
    EXPECT_NE(warning.text.find(aside), std::string::npos);

    EXPECT_FALSE(store->HasKey("PlayerMoney"));
    store->SetInt("PlayerMoney", 250);
    store.reset();
    EXPECT_EQ(Open()->GetInt("PlayerMoney"), 250);

    // Broken again within the same second: the first copy is not overwritten.
    store.reset();
    // The side files go as well, since a leftover write-ahead log belongs to the database just
    // removed and not to the broken file planted next.
    fs::remove(path_);
    fs::remove(path_ + "-wal");
    fs::remove(path_ + "-shm");
    GetParam().make(path_);
    Open();
    EXPECT_EQ(ReadBytes(aside), before);
    EXPECT_TRUE(fs::exists(aside + "-2"));
}

// The samples range from plain noise to well-formed databases. TruncatedHeader has 15 bytes, one
// short of SQLite's 16-byte signature, which ends in a NUL. The what strings become test names, so
// they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenStoreTest,
    ::testing::Values(
        BrokenFile{"Garbage",
                   [](const fs::path& p) { WriteBytes(p, std::string(5000, '\x5a') + "not a database"); }},
        BrokenFile{"TruncatedHeader", [](const fs::path& p) { WriteBytes(p, "SQLite format 3"); }},
        BrokenFile{"ForeignDatabase",
                   [](const fs::path& p) {
                       // This is a valid SQLite file, yet it is set aside like the damaged ones:
                       // the store asks for its own table layout, not just a readable database.
                       MakeSqlite(p,
                                  "CREATE TABLE scores(player TEXT, points INT);"
                                  "INSERT INTO scores VALUES('ann', 3);");
                   }},
        BrokenFile{"PrefsOfAnotherLayout",
                   [](const fs::path& p) { MakeSqlite(p, "CREATE TABLE prefs(k TEXT, v TEXT);"); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StoreTest, AnEmptyFileIsSimplyANewStore) {
    // SQLite accepts a zero-length file as an empty database, so nothing has to be moved.
    WriteBytes(path_, "");
    auto store = Open();
    EXPECT_TRUE(store->SetInt("Goals", 3));
    EXPECT_EQ(store->GetInt("Goals"), 3);
    EXPECT_FALSE(log_.Contains("moved"));
}

TEST_F(StoreTest, UnusablePlaceFallsBackToMemoryWithAnError) {
    // Using a regular file as a folder fails for each user, root included, which a permission bit
    // would not ensure.
    WriteBytes(dir_ / "file", "a file, not a folder");
    path_ = (dir_ / "file" / "profile.sqlite3").string();
    auto store = Open();
    EXPECT_FALSE(store->persistent());
    ASSERT_FALSE(log_.Entries().empty());
    EXPECT_EQ(log_.Entries().back().level, LogLevel::Error);
    EXPECT_NE(log_.Entries().back().text.find(path_), std::string::npos);
    EXPECT_TRUE(store->SetString("PlayerName", "still works"));
    EXPECT_EQ(store->GetString("PlayerName"), "still works");
    EXPECT_EQ(ReadBytes(dir_ / "file"), "a file, not a folder");

    // Clearing first makes sure the entry checked below comes from the second failure.
    log_.Clear();
    EXPECT_FALSE(Store::Open("", log_)->persistent());
    EXPECT_EQ(log_.Entries().back().level, LogLevel::Error);
}

TEST_F(StoreTest, AFailedWriteIsLoggedAndTheStoreCarriesOn) {
    // With no waiting time the blocked write fails at once instead of after the default second.
    auto store = Open(/*busyTimeoutMs=*/0);
    store->SetInt("PlayerMoney", 100);

    // Another process holding the write lock makes our write fail, as a full disk would.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock without changing data. Reading stays possible, so the
    // old 100 can still be fetched while the lock is held.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->SetInt("PlayerMoney", 150));
    EXPECT_EQ(log_.Entries().back().level, LogLevel::Error);
    EXPECT_NE(log_.Entries().back().text.find("PlayerMoney"), std::string::npos);
    EXPECT_EQ(store->GetInt("PlayerMoney"), 100);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(store->SetInt("PlayerMoney", 150));
    EXPECT_EQ(store->GetInt("PlayerMoney"), 150);
}

TEST_F(StoreTest, FlushPutsEverythingIntoTheMainFile) {
    auto store = Open();
    store->SetInt("PlayerMoney", 420);
    store->SetString("UnlockedItems", "Dab,Shades");
    // The store must stay open here: closing the last connection would make SQLite fold the log
    // into the main file, and the test would prove nothing about Flush.
    ASSERT_GT(fs::file_size(path_ + "-wal"), 0u);
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u);

    // The main file alone, without its log, holds the values.
    const fs::path copy = dir_ / "copy.sqlite3";
    // The copy has a new name, so SQLite finds no log beside it and has to rely on the main file.
    fs::copy_file(path_, copy);
    auto reopened = Store::Open(copy.string(), log_);
    EXPECT_EQ(reopened->GetInt("PlayerMoney"), 420);
    EXPECT_EQ(reopened->GetString("UnlockedItems"), "Dab,Shades");
}

// Environment variables belong to the whole process, so this fixture saves the two it changes and
// puts them back for the tests that follow.
class DefaultPathTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            if (const char* v = std::getenv(name)) saved_[name] = v;
    }
    void TearDown() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            // A name missing from saved_ was not set before, and is unset again rather than left
            // as an empty value.
            if (saved_.count(name))
                setenv(name, saved_[name].c_str(), 1);
            else
                unsetenv(name);
        }
        StoreTest::TearDown();
    }
    std::map<std::string, std::string> saved_;
};

TEST_F(DefaultPathTest, FollowsXdgDataHomeElseHomeAndMakesTheFolder) {
    const std::string home = (dir_ / "home").string();
    const std::string xdg = (dir_ / "xdg").string();
    setenv("HOME", home.c_str(), 1);

    // The optional tells an unset variable from one set to an empty string; both lead to the HOME
    // path.
    struct Case {
        std::optional<std::string> xdgValue;
        std::string expected;
    };
    const Case cases[] = {
        {xdg, xdg + "/hoopwire/profile.sqlite3"},
        {std::nullopt, home + "/.local/share/hoopwire/profile.sqlite3"},
        {std::string(""), home + "/.local/share/hoopwire/profile.sqlite3"},
        {std::string("relative/dir"), home + "/.local/share/hoopwire/profile.sqlite3"},
    };
    for (const Case& c : cases) {
        if (c.xdgValue)
            setenv("XDG_DATA_HOME", c.xdgValue->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Neither home nor xdg exists yet, so DefaultPath has to create the whole chain of folders
        // and not just the last one.
        std::string path = Store::DefaultPath();
        EXPECT_EQ(path, c.expected) << (c.xdgValue ? *c.xdgValue : "unset");
        EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
    }
    EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
}  // namespace hw
