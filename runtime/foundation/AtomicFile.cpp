/*
 * Replaces a file by filling a temporary neighbour and renaming it over the target, and sets a
 * file aside by renaming it.
 */
#include "runtime/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    std::error_code ec;
    std::filesystem::path target(path);
    // The error is not examined here: if the folder is still missing, the open below fails.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());  // a leftover may carry other permissions
    // O_EXCL makes the open fail if something has reappeared under the name.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    // The umask may have cleared bits of the mode given to open.
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so the new name never points at unwritten data.
    ok = ok && ::fsync(fd) == 0;
    // Closes first, whatever ok holds, so the descriptor is not leaked.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void moveFileAside(const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(path, path + ".bad", ec);
}
