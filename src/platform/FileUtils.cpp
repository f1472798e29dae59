/*
 * Finds, reads and writes files for the engine through one shared object. Reads resolve a relative
 * name first: it is refused if it has a ".." part, then tried in each search path in order and
 * last in the working directory. Writes, removals and directory calls take their path as given.
 * The mutex guards just the writable path and the search list; both are copied out or swapped in
 * under it, so disk access happens with the lock released.
 */
#include "platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Log.h"

namespace Velm::Platform {
namespace {

constexpr const char* kTag = "FileUtils";
namespace fs = std::filesystem;

// An empty string stays empty: adding a slash would turn "no directory" into "/", the root.
std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

// Why `dir` cannot serve as this user's own directory; empty when it can. The
// directory is looked at itself: a symbolic link in its place is refused, not followed.
std::string notPrivate(const std::string& dir) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a directory";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    // 022 is the write bit of group and others: mode 0775 is refused here, while 0755 passes and
    // is closed to 0700 below.
    if (st.st_mode & 022) return "others may write to it";
    // Ours, but readable by others (made by hand, or under another umask): closed.
    if ((st.st_mode & 077) && ::chmod(dir.c_str(), 0700) != 0) return std::strerror(errno);
    return {};
}

// In a shared temporary directory: "velm/" when it is (or can be made) ours alone,
// else a fresh private directory beside it; empty when neither can be had.
std::string privateTemporaryDirectory() {
    // With an error code the lookup does not throw when TMPDIR names no directory; "/tmp" is used
    // instead.
    std::error_code ec;
    auto tmp = fs::temp_directory_path(ec);
    const std::string base = withSlash(ec ? std::string("/tmp") : tmp.string());
    const std::string dir = base + "velm";
    // EEXIST is no failure here: a directory from an earlier run, or whatever else holds the name,
    // goes through notPrivate just as a new one does.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        Log::write(LogPriority::Warn, kTag, "cannot create writable directory %s/: %s", dir.c_str(),
                   std::strerror(errno));
    } else if (const std::string why = notPrivate(dir); why.empty()) {
        return dir + "/";
    } else {
        Log::write(LogPriority::Warn, kTag,
                   "refusing writable directory %s/: %s; using a new private one (set VELM_WRITABLE_DIR to choose)",
                   dir.c_str(), why.c_str());
    }
    // mkdtemp replaces the six X's in place, so after the call tmpl holds the real name; the
    // directory is created with mode 0700.
    std::string tmpl = base + "velm-XXXXXX";
    if (::mkdtemp(tmpl.data())) return tmpl + "/";
    Log::write(LogPriority::Error, kTag,
               "no private writable directory under %s: %s; nothing will be stored (set VELM_WRITABLE_DIR)",
               base.c_str(), std::strerror(errno));
    return {};
}

// A variable that is set but empty counts as unset. The first three choices just build a name, as
// HOME=/home/u gives "/home/u/.local/share/velm/"; the last one touches the disk and may return an
// empty string.
std::string defaultWritablePath() {
    if (const char* v = std::getenv("VELM_WRITABLE_DIR"); v && *v) return withSlash(v);
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v) return withSlash(v) + "velm/";
    if (const char* v = std::getenv("HOME"); v && *v) return withSlash(v) + ".local/share/velm/";
    return privateTemporaryDirectory();
}

// stat follows links, so a link to a regular file counts. Directories, devices and pipes do not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// write may take fewer bytes than asked: if it takes 4 of 10, the loop goes on with the other 6. A
// signal before any byte is written (EINTR) means try again. With size 0 data is not touched, so
// it may be null.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

FileUtils& FileUtils::getInstance() {
    static FileUtils instance;
    return instance;
}

// The environment is read when the instance is first used; a later change to it counts only after
// setWritablePath("").
FileUtils::FileUtils() : writablePath_(defaultWritablePath()) {}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    // Worked out before locking, since the default may create a directory and write to the log.
    const std::string p = path.empty() ? defaultWritablePath() : withSlash(path);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writablePath_ = p;
    }
    if (p.empty()) return; // refused, and said why
    if (!createDirectory(p)) Log::write(LogPriority::Warn, kTag, "cannot create writable directory %s", p.c_str());
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> normalised;
    for (const auto& p : paths)
        if (!p.empty()) normalised.push_back(withSlash(p));
    // Declared after normalised, so the lock is released first and the old list is freed outside
    // it.
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.swap(normalised);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    // The slash is added before comparing, so "data" and "data/" are one entry.
    const std::string p = withSlash(path);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = searchPaths_.begin(); it != searchPaths_.end(); ++it) {
        if (*it != p) continue;
        // An entry already present keeps its place unless the front is asked for: with a/, b/, c/
        // in the list, adding c at the front gives c/, a/, b/.
        if (!front) return;
        // erase invalidates the iterator, so the loop must end right after it.
        searchPaths_.erase(it); // moved to the front below
        break;
    }
    if (front)
        searchPaths_.insert(searchPaths_.begin(), p);
    else
        searchPaths_.push_back(p);
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool FileUtils::isSafePathPart(std::string_view part) {
    if (part.empty() || part.size() > 255 || part == "." || part == "..") return false;
    // Spelled-out ranges keep the answer independent of the locale, which isalnum would not.
    for (const char c : part) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool FileUtils::climbsOut(std::string_view relative) {
    if (!relative.empty() && relative.front() == '/') return true;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
        // Whole parts are compared, so "tiles/../x" is caught at its second part while "a..b" and
        // "..." pass.
        if (relative.substr(start, end - start) == "..") return true;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    // An absolute path skips both the search paths and the ".." check.
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : std::string();
    // System calls stop at a zero byte but std::string does not, so the name checked and the name
    // opened could differ.
    if (filename.find('\0') != std::string::npos || climbsOut(filename)) {
        Log::write(LogPriority::Warn, kTag, "refusing file name that leaves its directory: %s", filename.c_str());
        return {};
    }
    // Works on a copy, so other threads can change the list while the disk is searched.
    const auto paths = getSearchPaths();
    for (const auto& dir : paths) {
        const std::string candidate = dir + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    // With no search paths, or none holding it, a name relative to the working directory still counts.
    return isRegularFile(filename) ? filename : std::string();
}

std::string FileUtils::resolve(const std::string& path) const {
    if (isAbsolutePath(path)) return path;
    if (path.find('\0') != std::string::npos || climbsOut(path)) return fullPathForFilename(path); // refused, logged
    std::string full = fullPathForFilename(path);
    // A name that is not found comes back unchanged rather than empty; getDataFromFile then
    // rejects it with its own regular-file test.
    return full.empty() ? path : full;
}

bool FileUtils::isFileExist(const std::string& path) const { return !fullPathForFilename(path).empty(); }

bool FileUtils::isDirectoryExist(const std::string& path) const {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The directory's presence decides, not the error code, so it still succeeds if another
    // process created it in the meantime.
    if (isDirectoryExist(path)) return true;
    Log::write(LogPriority::Warn, kTag, "cannot create directory %s: %s", path.c_str(),
               ec ? ec.message().c_str() : "not a directory");
    return false;
}

bool FileUtils::removeFile(const std::string& path) const {
    if (path.empty()) return false;
    return ::unlink(path.c_str()) == 0;
}

bool FileUtils::removeDirectory(const std::string& path) const {
    if (path.empty() || !isDirectoryExist(path)) return false;
    std::error_code ec;
    // This is not all or nothing: after a failure part of the tree may already be gone.
    fs::remove_all(path, ec);
    if (ec) Log::write(LogPriority::Warn, kTag, "cannot remove directory %s: %s", path.c_str(), ec.message().c_str());
    return !ec;
}

bool FileUtils::writeDataToFile(const void* data, std::size_t size, const std::string& path) const {
    if (path.empty() || path.back() == '/' || (size > 0 && !data)) {
        Log::write(LogPriority::Warn, kTag, "cannot write file: invalid path '%s'", path.c_str());
        return false;
    }
    const auto slash = path.find_last_of('/');
    // "a/b.txt" gives directory "a", "b.txt" gives ".", and "/b.txt" keeps its slash and gives
    // "/".
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // "a/b.txt" becomes "a/.b.txt.tmp-XXXXXX". It has to sit beside the target because rename
    // cannot cross file systems.
    std::string tmpl =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + base + ".tmp-XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable buffer ending in
    // zero; rename and unlink use that same buffer later.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Log::write(LogPriority::Warn, kTag, "cannot write file %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp makes the file 0600; give it the usual mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Holds the first error, so a later step cannot hide the cause. close runs in either case, to
    // give the descriptor back.
    int error = 0;
    // Data is synced before the rename; otherwise a crash could leave the new name on incomplete
    // contents. EIO stands in so that a failure is never stored as 0.
    if (!writeAll(fd, static_cast<const char*>(data), size) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    // rename replaces the target in one step, so a reader opens either the old file or the new
    // one.
    if (error == 0 && ::rename(name.data(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        Log::write(LogPriority::Warn, kTag, "cannot write file %s: %s", path.c_str(), std::strerror(error));
        ::unlink(name.data());
        return false;
    }
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // A failure here is not reported: the new file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> FileUtils::getDataFromFile(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    const std::string full = resolve(path);
    if (!isRegularFile(full)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(0, std::ios::beg);
    // The size is just a hint for memory; the loop reads to the real end, and a failed tellg (-1)
    // reserves nothing.
    if (end > 0) bytes.reserve(static_cast<std::size_t>(end));
    char buffer[65536];
    // The last block is usually short, which makes read fail though bytes arrived; gcount keeps
    // them. 70000 bytes come as 65536 and then 4464. An empty file gives an empty vector, not
    // nullopt.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (in.eof()) break;
    }
    // Reaching the end also sets the fail flag, so bad() alone marks a true read error.
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& path) const {
    auto bytes = getDataFromFile(path);
    if (!bytes) return std::nullopt;
    // Bytes are copied unchanged, zero bytes and line endings included.
    return std::string(bytes->begin(), bytes->end());
}

} // namespace Velm::Platform
