#pragma once
// Persistent integers and strings in one SQLite file (WAL journal).
//
// Durability: sets are collected in an open transaction and become durable at
// flush() (and at close()). A process killed before a flush loses the writes
// since the last flush and nothing else; the file is never left half-written.
// Reads see the unflushed writes of this store at once. Thread-safe.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Velm::Platform {

class KeyValueStore {
public:
    // The engine's store: "velm_store.sqlite" in the writable directory, opened on first use.
    static KeyValueStore& getInstance();

    KeyValueStore() = default;
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creating when missing) the store at path, closing any open one first.
    // A file that is not a usable store (not a database, or one whose pages fail
    // SQLite's quick check) is left untouched and false is returned.
    bool open(const std::string& path);
    // Flushes and closes.
    void close();
    bool isOpen() const;
    std::string getPath() const;

    std::string getString(const std::string& key, const std::string& defaultValue = {});
    bool setString(const std::string& key, const std::string& value);
    // A stored string that is not a whole decimal integer reads as the default.
    std::int64_t getInteger(const std::string& key, std::int64_t defaultValue = 0);
    bool setInteger(const std::string& key, std::int64_t value);
    bool contains(const std::string& key);
    bool remove(const std::string& key);
    // Commits the writes made since the last flush; true when they are on disk.
    bool flush();
    // How long a write waits for another connection's transaction before it is
    // refused (false and a log line). Applies to the open store and later opens.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    void setBusyTimeout(int milliseconds);

private:
    bool ensureOpenLocked();
    bool checkLocked();
    bool beginLocked();
    bool setLocked(const std::string& key, const std::string* text, std::int64_t number);
    std::optional<std::string> readLocked(const std::string& key, bool& isInteger, std::int64_t& number);
    void closeLocked();
    void logError(const char* what) const;

    mutable std::recursive_mutex mutex_;
    std::string path_;
    bool lazyDefault_ = false; // getInstance(): open at first use
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    bool inTransaction_ = false;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};

} // namespace Velm::Platform
