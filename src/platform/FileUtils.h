#pragma once
// Files for the engine: a configurable writable directory (downloaded tiles,
// the key/value store), search paths for bundled assets, and atomic writes so a
// crash never leaves half a file behind. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velm::Platform {

class FileUtils {
public:
    static FileUtils& getInstance();

    // Ends with '/'. Defaults to $VELM_WRITABLE_DIR, else $XDG_DATA_HOME/velm/,
    // else $HOME/.local/share/velm/, else the temporary directory + "velm/" when that
    // is a directory of this user's alone (created 0700; a symbolic link there is
    // not followed), else a new private directory beside it. Empty (with a log line)
    // only when no private directory can be made: nothing is then written.
    std::string getWritablePath() const;
    // An empty path restores the default. The directory is created when missing.
    void setWritablePath(const std::string& path);

    // Relative names are looked up in these directories, in order (each stored with a trailing '/').
    std::vector<std::string> getSearchPaths() const;
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);

    // An absolute path is returned as is when the file exists; a relative name is
    // resolved through the search paths. Empty when not found, and for a relative
    // name with a ".." part: such a name could climb out of the directory it is
    // looked up in (a line is logged).
    std::string fullPathForFilename(const std::string& filename) const;

    // True when `part` (one piece of a file name taken from outside text: a venue id,
    // a version, a tile index) can safely become one path component: 1 to 255 of
    // [A-Za-z0-9._-], and not "." or "..". Anything else must not reach a file name.
    static bool isSafePathPart(std::string_view part);
    // True when a relative name has a ".." component (or is absolute): it could
    // point outside the directory it is joined to.
    static bool climbsOut(std::string_view relative);

    static bool isAbsolutePath(const std::string& path);
    bool isFileExist(const std::string& path) const; // regular files; relative names through search paths
    bool isDirectoryExist(const std::string& path) const; // as given
    // Creates the directory and every missing parent; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;
    // Removes the directory and everything under it (symbolic links are removed, not followed).
    bool removeDirectory(const std::string& path) const;

    // Writes to a temporary file in the same directory, syncs it, then renames it
    // over the target. The parent directory must exist. On failure the previous
    // file is untouched and a line is logged.
    bool writeDataToFile(const void* data, std::size_t size, const std::string& path) const;
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& path) const {
        return writeDataToFile(data.data(), data.size(), path);
    }
    bool writeStringToFile(const std::string& text, const std::string& path) const {
        return writeDataToFile(text.data(), text.size(), path);
    }

    // Reads a whole file (relative names through the search paths); nullopt when it cannot be read.
    std::optional<std::vector<std::uint8_t>> getDataFromFile(const std::string& path) const;
    std::optional<std::string> getStringFromFile(const std::string& path) const;

private:
    FileUtils();
    std::string resolve(const std::string& path) const;

    mutable std::mutex mutex_;
    std::string writablePath_;
    std::vector<std::string> searchPaths_;
};

} // namespace Velm::Platform
