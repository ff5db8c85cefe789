// Sections: [connection] opening and checking a file, [aside] moving a broken file out of the way,
// [open] the fallback chain, [values] typed reads and writes.
#include "platform/store/Store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/Log.h"

namespace hw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMemory = ":memory:";
constexpr int kFormatVersion = 1;  // PRAGMA user_version of a store this code wrote

// CheckLayout accepts a non-empty file only with exactly this table, these columns in this order
// and this version, so a change here must be matched there or existing profiles are moved aside.
// The value column has no declared type, so SQLite keeps the storage class that was bound: a float
// 2.0 stays a REAL, which Find relies on.
std::string CreateSql() {
    return fmt::format(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
        "PRAGMA user_version = {};",
        kFormatVersion);
}

// The order matters: Find uses the enumerator's number as an index into kColumnType.
enum class ValueType { Int, Float, String };

// These names are saved in the type column and compared by Find, so renaming one makes values
// already stored under it read as the caller's default.
const char* TypeName(ValueType t) {
    switch (t) {
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
    }
    return "?";
}

// --- [connection] ------------------------------------------------------------------------------

// What went wrong with a file: either it is not ours to use (move it aside) or it cannot be
// reached at all (leave it alone).
enum class OpenFailure { None, NotAStore, CannotOpen };

// On success db is an open connection the receiver must close; on failure it is null and reason
// says why.
struct OpenResult {
    sqlite3* db = nullptr;
    OpenFailure failure = OpenFailure::None;
    std::string reason;
};

// OpenFile switches extended codes on, so the primary code is taken from the low byte: 779
// (SQLITE_CORRUPT_INDEX) & 0xff is 11, SQLITE_CORRUPT. Codes such as SQLITE_BUSY say nothing about
// the content and give false.
bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Runs `sql` and collects the first column of every row as text.
int QueryText(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(stmt);
    // SQLITE_DONE is the normal end of stepping; mapping it to SQLITE_OK gives callers one success
    // code to test.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Checks a readable database is an empty file or a store in our layout, without changing it.
// Returns an empty string when fine, else why not; sets `fresh` when it holds nothing yet.
std::string CheckLayout(sqlite3* db, bool& fresh, int& rc) {
    // rc is a second result: a failed query leaves its SQLite error there, while a rejected layout
    // leaves SQLITE_OK. OpenFile depends on that difference.
    std::vector<std::string> rows;
    if ((rc = QueryText(db, "PRAGMA quick_check", rows)) != SQLITE_OK) return sqlite3_errmsg(db);
    if (rows.empty() || rows.front() != "ok") return "damaged: " + (rows.empty() ? "" : rows.front());
    rows.clear();
    // SQLite's own entries are left out because the text primary key brings an index named
    // sqlite_autoindex_prefs_1, which would make a proper store fail the comparison with the
    // single name "prefs".
    if ((rc = QueryText(db, "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'", rows)) !=
        SQLITE_OK)
        return sqlite3_errmsg(db);
    std::vector<std::string> version;
    if ((rc = QueryText(db, "PRAGMA user_version", version)) != SQLITE_OK) return sqlite3_errmsg(db);
    // A file that opening has just created has no tables and version 0, so it counts as fresh;
    // PrepareFile makes the table later.
    fresh = rows.empty() && version.size() == 1 && version.front() == "0";
    if (fresh) return {};
    if (rows != std::vector<std::string>{"prefs"}) return "a database with other tables";
    if (version.size() != 1 || version.front() != std::to_string(kFormatVersion))
        return "an unknown store version " + (version.empty() ? "" : version.front());
    std::vector<std::string> columns;
    if ((rc = QueryText(db, "SELECT name FROM pragma_table_info('prefs')", columns)) != SQLITE_OK)
        return sqlite3_errmsg(db);
    if (columns != std::vector<std::string>{"key", "type", "value"}) return "a prefs table of another layout";
    return {};
}

// SQLite allocates message, so it is copied and then freed here. It can be null on failure, and
// the general text for rc is used instead.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
}

// Switches a checked file to WAL with commits that survive a crash of the process.
bool PrepareFile(sqlite3* db, bool fresh, std::string& error) {
    std::vector<std::string> mode;
    int rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK || mode.empty() || mode.front() != "wal") {
        error = rc != SQLITE_OK ? sqlite3_errmsg(db) : "the file cannot use a write-ahead log";
        return false;
    }
    // In WAL mode NORMAL skips the disk sync on each commit: commits outlive the process, but a
    // power cut can lose the latest ones.
    if (!Exec(db, "PRAGMA synchronous=NORMAL", error)) return false;
    return !fresh || Exec(db, CreateSql().c_str(), error);
}

// The order is open, check, prepare, so a foreign file is refused before PrepareFile writes to it.
OpenResult OpenFile(const std::string& path, int busyTimeoutMs) {
    OpenResult result;
    int rc = sqlite3_open_v2(path.c_str(), &result.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Taking reason by value copies text from sqlite3_errmsg before the close frees the connection
    // that owns it. Closing here also means Open can rename the file without this connection still
    // on it.
    auto fail = [&](OpenFailure failure, std::string reason) {
        sqlite3_close_v2(result.db);
        result.db = nullptr;
        result.failure = failure;
        result.reason = std::move(reason);
        return result;
    };
    if (rc != SQLITE_OK)
        return fail(OpenFailure::CannotOpen, result.db ? sqlite3_errmsg(result.db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(result.db, 1);
    // Set before CheckLayout, whose queries are the first to need the file's locks and may have to
    // wait for another process.
    sqlite3_busy_timeout(result.db, busyTimeoutMs);
    // SQLite can fall back to read-only access on a write-protected file and still report a
    // successful open.
    if (sqlite3_db_readonly(result.db, "main") == 1)
        return fail(OpenFailure::CannotOpen, "the file is read-only");
    bool fresh = false;
    std::string problem = CheckLayout(result.db, fresh, rc);
    if (!problem.empty()) {
        // With rc at SQLITE_OK the content itself was rejected. A prefs table with version 2 gives
        // NotAStore and is moved aside; a file locked past the timeout gives SQLITE_BUSY, hence
        // CannotOpen, and stays where it is.
        bool damaged = rc == SQLITE_OK || IsDamageCode(rc);
        return fail(damaged ? OpenFailure::NotAStore : OpenFailure::CannotOpen, problem);
    }
    std::string error;
    if (!PrepareFile(result.db, fresh, error)) return fail(OpenFailure::CannotOpen, error);
    return result;
}

// --- [aside] -----------------------------------------------------------------------------------

std::string Timestamp(std::time_t now) {
    // tm_year counts from 1900 and tm_mon from 0, hence the additions: 86400 gives
    // "19700102-000000".
    std::tm tm{};
    gmtime_r(&now, &tm);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// "<path>.corrupt-<stamp>", or with "-2", "-3"... when an earlier one has that name.
std::string AsideName(const std::string& path, std::time_t now) {
    std::string base = path + ".corrupt-" + Timestamp(now);
    std::string name = base;
    std::error_code ec;
    // The WAL name is tested too, so that the renames in MoveAside do not replace an earlier
    // file's log. With the plain name and "-2" both taken, the result ends in "-3".
    for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Moves the file and its WAL companions; returns the new name, or nothing when the move failed.
std::optional<std::string> MoveAside(const std::string& path, std::time_t now, std::string& error) {
    std::string aside = AsideName(path, now);
    std::error_code ec;
    // The main file goes first: if this fails, its companions are untouched and the set stays
    // together under the old name.
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    // The log may hold commits not yet copied into the main file, and SQLite pairs the two by
    // name, so it has to follow the rename instead of staying beside the fresh store.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
    }
    return aside;
}

}  // namespace

// --- [open] ------------------------------------------------------------------------------------

struct Store::Impl {
    // Held by reference, so the Log must outlive the store.
    Log& log;
    std::string path;
    // Owned. Null when even a database in memory could not be opened; the statements are then null
    // as well.
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;

    Impl(Log& l, std::string p, sqlite3* d) : log(l), path(std::move(p)), db(d) {}
    ~Impl() {
        // Statements go before their connection. Both SQLite calls accept null, which covers a
        // store whose opening or preparing failed.
        for (sqlite3_stmt* s : {upsert, select, remove, removeAll}) sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    bool PrepareStatements();
    sqlite3_stmt* Bind(sqlite3_stmt* stmt, std::string_view key) const;
    bool Write(std::string_view key, ValueType type, auto bindValue);
    bool Run(sqlite3_stmt* stmt, std::string_view what);
    // Steps the select for `key`; true with the row ready when the key holds a `type` value.
    bool Find(std::string_view key, std::optional<ValueType> type) const;
    // Has to follow each use of a statement: its parameters cannot be bound again until it is
    // reset, and a select left on its row keeps a read transaction open.
    void Done(sqlite3_stmt* stmt) const {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

bool Store::Impl::PrepareStatements() {
    auto prepare = [&](const char* sql, sqlite3_stmt*& stmt) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK;
    };
    // Stops at the first failure, leaving later handles null. Preparing looks up the table, so
    // PrepareFile or OpenMemory must have created it by now.
    return db &&
           prepare(
               "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
               "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
               upsert) &&
           prepare("SELECT type, value FROM prefs WHERE key = ?1", select) &&
           prepare("DELETE FROM prefs WHERE key = ?1", remove) && prepare("DELETE FROM prefs", removeAll);
}

namespace {

sqlite3* OpenMemory(std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open(kMemory, &db) == SQLITE_OK && Exec(db, CreateSql().c_str(), error)) return db;
    // A failed Exec has already filled error; after a failed open it is still empty and the text
    // comes from the connection.
    if (error.empty()) error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
}

std::string CurrentHome() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to destroy it.
Store::~Store() = default;

std::string Store::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base-directory rules say a relative XDG path is to be ignored.
    fs::path base =
        xdg && fs::path(xdg).is_absolute() ? fs::path(xdg) : fs::path(CurrentHome()) / ".local/share";
    fs::path dir = base / "hoopwire";
    std::error_code ec;
    // An error is ignored because Open tries to create the folders again and falls back to memory
    // if the file cannot be opened.
    fs::create_directories(dir, ec);
    return (dir / "profile.sqlite3").string();
}

std::unique_ptr<Store> Store::Open(const std::string& path, Log& log, const StoreOptions& options) {
    // Gives a store even without a database: its statements are null, so reads return defaults and
    // writes return false.
    auto memoryStore = [&log]() {
        std::string error;
        sqlite3* db = OpenMemory(error);
        if (!db) log.Error("Store: cannot even open a store in memory (" + error + "); nothing will be kept");
        auto impl = std::make_unique<Impl>(log, kMemory, db);
        if (db && !impl->PrepareStatements()) log.Error(std::string("Store: ") + sqlite3_errmsg(db));
        return std::unique_ptr<Store>(new Store(std::move(impl)));
    };
    if (path == kMemory) return memoryStore();
    auto fallBack = [&](const std::string& reason) {
        log.Error("Store: cannot use " + path + " (" + reason + "); settings last only for this run");
        return memoryStore();
    };
    if (path.empty()) return fallBack("no file named");

    std::error_code ec;
    // ec is not examined, as a folder that is still missing shows up as a failed open below.
    if (fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);

    OpenResult opened = OpenFile(path, options.busyTimeoutMs);
    if (opened.failure == OpenFailure::NotAStore) {
        std::string error;
        std::optional<std::string> aside =
            MoveAside(path, options.now ? options.now : std::time(nullptr), error);
        if (!aside) return fallBack(opened.reason + ", and it could not be moved aside: " + error);
        log.Warning("Store: " + path + " was not a usable profile (" + opened.reason + "); moved it to " +
                    *aside + " and started a fresh one");
        // A single retry on the vacated path. If it fails in any way the next check falls back to
        // memory, so one call moves at most one file aside.
        opened = OpenFile(path, options.busyTimeoutMs);
    }
    if (opened.failure != OpenFailure::None) return fallBack(opened.reason);

    // From here impl owns the connection and closes it on either return.
    auto impl = std::make_unique<Impl>(log, path, opened.db);
    if (!impl->PrepareStatements()) return fallBack(sqlite3_errmsg(opened.db));
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

const std::string& Store::path() const {
    return impl_->path;
}
bool Store::persistent() const {
    return impl_->path != kMemory;
}

// --- [values] ----------------------------------------------------------------------------------

sqlite3_stmt* Store::Impl::Bind(sqlite3_stmt* stmt, std::string_view key) const {
    // Passing null on lets DeleteKey hand the result straight to Run, which turns it into false.
    if (!stmt) return nullptr;
    // A string_view need not end in a zero byte, so the length is given, and SQLITE_TRANSIENT
    // makes SQLite copy the text.
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return stmt;
}

bool Store::Impl::Run(sqlite3_stmt* stmt, std::string_view what) {
    if (!stmt) return false;
    // The statements run here return no rows, so one step does all the work, and SQLITE_DONE means
    // the change is committed.
    int rc = sqlite3_step(stmt);
    Done(stmt);
    if (rc == SQLITE_DONE) return true;
    log.Error(fmt::format("Store: could not {} ({})", what, sqlite3_errmsg(db)));
    return false;
}

// The key is parameter 1 and the type name 2; bindValue must fill 3. SQLITE_STATIC needs no copy
// because TypeName returns string literals.
bool Store::Impl::Write(std::string_view key, ValueType type, auto bindValue) {
    sqlite3_stmt* stmt = Bind(upsert, key);
    if (!stmt) return false;
    sqlite3_bind_text(stmt, 2, TypeName(type), -1, SQLITE_STATIC);
    bindValue(stmt);
    return Run(stmt, fmt::format("save \"{}\"", key));
}

// After true the statement stays on its row, and the caller must read what it needs and then call
// Done. After false there is nothing left to reset. Without a type, any row for the key counts, as
// HasKey needs.
bool Store::Impl::Find(std::string_view key, std::optional<ValueType> type) const {
    sqlite3_stmt* stmt = Bind(select, key);
    if (!stmt) return false;
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        // SQLITE_DONE just means the key is absent, which is not logged.
        if (rc != SQLITE_DONE)
            log.Error(fmt::format("Store: could not read \"{}\" ({})", key, sqlite3_errmsg(db)));
        Done(stmt);
        return false;
    }
    if (!type) return true;
    const unsigned char* stored = sqlite3_column_text(stmt, 0);
    bool sameType = stored && std::string_view(reinterpret_cast<const char*>(stored)) == TypeName(*type);
    static constexpr int kColumnType[] = {SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT};
    // The name alone does not prove the value: a hand-edited row of type "int" holding the text
    // "abc" would convert to 0, but its storage class is SQLITE_TEXT, so the caller gets the
    // default.
    if (sameType && sqlite3_column_type(stmt, 1) == kColumnType[static_cast<int>(*type)]) return true;
    Done(stmt);
    return false;
}

bool Store::SetInt(std::string_view key, int value) {
    return impl_->Write(key, ValueType::Int, [value](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

bool Store::SetFloat(std::string_view key, float value) {
    // SQLite turns NaN into NULL, which would read back as a silent default.
    if (std::isnan(value)) {
        impl_->log.Warning(fmt::format("Store: refused to save NaN under \"{}\"", key));
        return false;
    }
    return impl_->Write(key, ValueType::Float,
                        [value](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

bool Store::SetString(std::string_view key, std::string_view value) {
    return impl_->Write(key, ValueType::String, [value](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

int Store::GetInt(std::string_view key, int defaultValue) const {
    if (!impl_->Find(key, ValueType::Int)) return defaultValue;
    // Read at full width so the range test can work: 3000000000 gives the default, where a 32-bit
    // read would wrap to -1294967296.
    sqlite3_int64 v = sqlite3_column_int64(impl_->select, 1);
    impl_->Done(impl_->select);
    // A value written by hand outside the int range is not ours; keep the default.
    bool fits = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    return fits ? static_cast<int>(v) : defaultValue;
}

float Store::GetFloat(std::string_view key, float defaultValue) const {
    if (!impl_->Find(key, ValueType::Float)) return defaultValue;
    double v = sqlite3_column_double(impl_->select, 1);
    impl_->Done(impl_->select);
    // A float converts to double exactly, so a value saved by SetFloat comes back unchanged.
    return static_cast<float>(v);
}

std::string Store::GetString(std::string_view key, std::string_view defaultValue) const {
    if (!impl_->Find(key, ValueType::String)) return std::string(defaultValue);
    // The length comes from the byte count, so embedded zero bytes survive. The pointer is valid
    // only until the reset, hence the copy before Done.
    const auto* text = static_cast<const char*>(sqlite3_column_blob(impl_->select, 1));
    std::string v(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(impl_->select, 1)));
    impl_->Done(impl_->select);
    return v;
}

bool Store::HasKey(std::string_view key) const {
    if (!impl_->Find(key, std::nullopt)) return false;
    impl_->Done(impl_->select);
    return true;
}

// Deleting an absent key also ends in SQLITE_DONE and returns true.
bool Store::DeleteKey(std::string_view key) {
    return impl_->Run(impl_->Bind(impl_->remove, key), fmt::format("delete \"{}\"", key));
}

// The table and version stay, so the file still passes CheckLayout next time.
bool Store::DeleteAll() {
    return impl_->Run(impl_->removeAll, "delete all keys");
}

bool Store::Flush() {
    if (!impl_->db) return false;
    // Saved values are already committed in the log, so a failure here does not lose them. It can
    // mean another connection kept the file busy past the timeout.
    int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    impl_->log.Error(fmt::format("Store: could not flush {} ({})", impl_->path, sqlite3_errmsg(impl_->db)));
    return false;
}

}  // namespace hw
