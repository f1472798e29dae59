/*
 * Keeps string and integer values in one SQLite table and gathers writes in an open transaction.
 * The public operations take the recursive mutex and pass on to helpers ending in Locked, which
 * expect it to be held. Reads and writes first make sure a database is open, which on the shared
 * instance may open the default file. The first write begins a transaction that later writes join,
 * and flush() or closing commits it. The connection, its prepared statements and the transaction
 * flag are torn down together by closeLocked().
 */
#include "platform/KeyValueStore.h"

#include <algorithm>

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>

#include "platform/FileUtils.h"
#include "platform/Log.h"

namespace Velm::Platform {
namespace {

constexpr const char* kTag = "KeyValueStore";
// Appended to the writable directory as it stands, so that directory string has to end with its
// separator.
constexpr const char* kFileName = "velm_store.sqlite";

// Accepts text only when strtoll uses all of it: "42" gives 42, while "42x" stops at the x and
// fails. A number beyond 64 bits fails through errno. On failure out is left untouched.
bool parseInteger(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    // strtoll does not clear errno on success, so an old error would otherwise look like an
    // overflow.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

} // namespace

KeyValueStore& KeyValueStore::getInstance() {
    // The initialiser runs once even when threads race here. It only marks the store for lazy
    // opening; the file is opened by the first read or write.
    static KeyValueStore* store = [] {
        auto* s = new KeyValueStore();
        s->lazyDefault_ = true;
        return s;
    }();
    // Flushed at exit; deliberately never destroyed so late users at shutdown stay safe.
    static const int atExit = std::atexit([] { store->close(); });
    (void)atExit;
    return *store;
}

KeyValueStore::~KeyValueStore() { close(); }

// Reports the connection's latest error, so call it before another SQLite call replaces that
// message.
void KeyValueStore::logError(const char* what) const {
    Log::write(LogPriority::Warn, kTag, "%s failed for %s: %s", what, path_.c_str(),
               db_ ? sqlite3_errmsg(db_) : "no database");
}

// Each step after the file is opened needs the one before it, and a failure at any of them goes
// through closeLocked(), leaving the store closed. ensureOpenLocked() calls this with the mutex
// already held, which is why the mutex is recursive.
bool KeyValueStore::open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    closeLocked();
    // An explicit open ends lazy opening, so if it fails, later calls do not fall back to the
    // default file.
    lazyDefault_ = false;
    path_ = path;
    if (path.empty()) {
        Log::write(LogPriority::Warn, kTag, "cannot open a store without a path");
        return false;
    }
    // Creates only the parent: "a/b/s.db" makes "a/b", while "s.db" and "/s.db" need nothing.
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) FileUtils::getInstance().createDirectory(path.substr(0, slash));

    // NOMUTEX leaves SQLite's own locking of the connection off, so every use of db_ must be under
    // mutex_. A failed open can still hand back a handle, which supplies the error text and must
    // be closed.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        logError("open");
        closeLocked();
        return false;
    }
    // Set before the check and the setup, so that they too wait for a lock held by another
    // connection.
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    // Read-only first: a file that is not a database, or one with damaged pages,
    // is refused here before anything is written to it.
    if (!checkLocked()) {
        closeLocked();
        return false;
    }
    // In WAL mode, FULL syncs the log at each commit, which flush() relies on for durability. The
    // value column has no declared type, so integers and text keep their own storage class and
    // readLocked() can tell them apart.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS velm_kv(key TEXT PRIMARY KEY NOT NULL, value);";
    char* err = nullptr;
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::write(LogPriority::Warn, kTag, "cannot open store %s: %s", path.c_str(), err ? err : "unknown error");
        sqlite3_free(err);
        closeLocked();
        return false;
    }
    // Comes after the setup because SQLite can compile these only once the table exists.
    if (sqlite3_prepare_v2(db_, "SELECT value FROM velm_kv WHERE key = ?1", -1, &select_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO velm_kv(key, value) VALUES(?1, ?2)", -1, &upsert_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM velm_kv WHERE key = ?1", -1, &delete_, nullptr) != SQLITE_OK) {
        logError("prepare");
        closeLocked();
        return false;
    }
    return true;
}

// quick_check(1) stops at the first problem and gives one row, "ok" for a sound file. A file that
// is no database fails in prepare or step instead, and SQLite's message becomes the verdict.
bool KeyValueStore::checkLocked() {
    sqlite3_stmt* check = nullptr;
    std::string verdict;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            verdict = text ? text : "";
            // From here rc says only whether the check ran; verdict says what it found.
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) verdict = sqlite3_errmsg(db_);
    sqlite3_finalize(check);
    if (rc == SQLITE_OK && verdict == "ok") return true;
    Log::write(LogPriority::Warn, kTag, "cannot open store %s: %s; the file is left as it is", path_.c_str(),
               verdict.c_str());
    return false;
}

void KeyValueStore::setBusyTimeout(int milliseconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    busyTimeoutMs_ = std::max(0, milliseconds);
    if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

// Works on a store that is closed or only partly opened, since finalizing a null statement does
// nothing. The commit must come before the connection is closed; if it fails, that is logged and
// closing goes on.
void KeyValueStore::closeLocked() {
    if (db_ && inTransaction_) {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) logError("commit at close");
    }
    inTransaction_ = false;
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    select_ = upsert_ = delete_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void KeyValueStore::close() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    closeLocked();
}

bool KeyValueStore::isOpen() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ != nullptr;
}

std::string KeyValueStore::getPath() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return path_;
}

// A store constructed directly never opens by itself: it returns false here until open() succeeds.
bool KeyValueStore::ensureOpenLocked() {
    if (db_) return true;
    if (lazyDefault_) {
        lazyDefault_ = false; // one attempt; a failure is logged once, not on every call
        const std::string dir = FileUtils::getInstance().getWritablePath();
        if (dir.empty()) {
            Log::write(LogPriority::Warn, kTag, "no writable directory; values are not stored");
            return false;
        }
        if (open(dir + kFileName)) return true;
    }
    return false;
}

// Needs an open database. IMMEDIATE takes the write lock now, so waiting for another connection
// happens here and not in the middle of a batch. The lock is then held until the commit.
bool KeyValueStore::beginLocked() {
    if (inTransaction_) return true;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        logError("begin");
        return false;
    }
    inTransaction_ = true;
    return true;
}

// A non-null text is stored as a string; a null one means number is stored.
bool KeyValueStore::setLocked(const std::string& key, const std::string* text, std::int64_t number) {
    if (!ensureOpenLocked()) {
        Log::write(LogPriority::Warn, kTag, "store not open; dropped the value of %s", key.c_str());
        return false;
    }
    if (!beginLocked()) {
        Log::write(LogPriority::Warn, kTag, "could not store the value of %s", key.c_str());
        return false;
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement keeps no pointer into the
    // caller's string.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (text)
        sqlite3_bind_text(upsert_, 2, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_int64(upsert_, 2, number);
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc != SQLITE_DONE) {
        logError("write");
        Log::write(LogPriority::Warn, kTag, "could not store the value of %s", key.c_str());
        // Autocommit is on again only when no transaction is open. With a stale flag,
        // beginLocked() would skip BEGIN and later writes would each commit on their own.
        if (sqlite3_get_autocommit(db_)) inTransaction_ = false; // rolled back by SQLite
        return false;
    }
    return true;
}

// Gives nullopt for a missing key, a foreign type or a failed read. An integer is returned both as
// number and as decimal text, so getString() yields "42" for a stored 42.
std::optional<std::string> KeyValueStore::readLocked(const std::string& key, bool& isInteger, std::int64_t& number) {
    isInteger = false;
    number = 0;
    if (!ensureOpenLocked()) return std::nullopt;
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<std::string> result;
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(select_, 0)) {
        case SQLITE_INTEGER:
            isInteger = true;
            number = sqlite3_column_int64(select_, 0);
            result = std::to_string(number);
            break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
            result = std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
            break;
        }
        default:
            break; // a foreign value type reads as absent
        }
    } else if (rc != SQLITE_DONE) {
        logError("read");
    }
    // Ends the read, so the idle statement does not keep a snapshot of the database open.
    sqlite3_reset(select_);
    return result;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool isInteger;
    std::int64_t number;
    auto v = readLocked(key, isInteger, number);
    return v ? *v : defaultValue;
}

bool KeyValueStore::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return setLocked(key, &value, 0);
}

// A stored integer is returned directly, and stored text is parsed: "12" reads as 12, "12 apples"
// as the default.
std::int64_t KeyValueStore::getInteger(const std::string& key, std::int64_t defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool isInteger;
    std::int64_t number;
    auto v = readLocked(key, isInteger, number);
    if (!v) return defaultValue;
    if (isInteger) return number;
    std::int64_t parsed;
    return parseInteger(*v, parsed) ? parsed : defaultValue;
}

bool KeyValueStore::setInteger(const std::string& key, std::int64_t value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return setLocked(key, nullptr, value);
}

bool KeyValueStore::contains(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool isInteger;
    std::int64_t number;
    return readLocked(key, isInteger, number).has_value();
}

// Also returns true when the key was absent, because a DELETE that matches no row still finishes
// normally. The removal joins the open transaction like any write.
bool KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!ensureOpenLocked() || !beginLocked()) return false;
    sqlite3_reset(delete_);
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    if (rc != SQLITE_DONE) {
        logError("remove");
        if (sqlite3_get_autocommit(db_)) inTransaction_ = false;
        return false;
    }
    return true;
}

// Does not trigger lazy opening: with no database it returns false, and with nothing pending it
// returns true at once.
bool KeyValueStore::flush() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_) return false;
    if (!inTransaction_) return true;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        logError("flush");
        // A busy commit keeps the transaction for the next flush; any other failure rolled it back.
        inTransaction_ = !sqlite3_get_autocommit(db_);
        return false;
    }
    inTransaction_ = false;
    return true;
}

} // namespace Velm::Platform
