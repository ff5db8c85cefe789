#pragma once
// Persistent key-value store for the profile and settings: ints, floats and strings under text
// keys, in one SQLite table in WAL mode.
//
// - Every write is committed before it returns, so a value the game has set survives the process
//   being killed right after. Flush() checkpoints the WAL into the main file.
// - Reading a key stored with another type gives the caller's default.
// - A file that is damaged or belongs to something else is moved aside as
//   "<path>.corrupt-YYYYMMDD-HHMMSS" (UTC) and a fresh store is started; nothing is wiped. When no
//   file can be used at all the store lives in memory for this run.
// - Every failure is logged and the game goes on; no call throws.
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace hw {

class Log;

struct StoreOptions {
    // Wall-clock seconds used to name a moved-aside file; 0 reads the clock.
    std::time_t now = 0;
    // How long a write waits while another process holds the file's write lock, milliseconds.
    int busyTimeoutMs = 1000;
};

class Store {
public:
    // `path` is a file (its folders are created) or ":memory:". Never returns null.
    static std::unique_ptr<Store> Open(const std::string& path, Log& log, const StoreOptions& options = {});
    // $XDG_DATA_HOME/hoopwire/profile.sqlite3, else ~/.local/share/hoopwire/profile.sqlite3; the
    // folders are created.
    static std::string DefaultPath();

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Setters return false (and log an Error) when the value could not be saved.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Copies the WAL into the main file and truncates it.
    bool Flush();

    // The file in use, or ":memory:" when nothing outlives the run.
    const std::string& path() const;
    bool persistent() const;

private:
    struct Impl;
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
