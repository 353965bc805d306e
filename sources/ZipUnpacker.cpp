#include "sources/ZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "minizip/unzip.h"

namespace qz {

namespace {

using Result = ZipUnpacker::Result;
using Outcome = ZipUnpacker::Outcome;

constexpr std::size_t kCopyBuffer = 64 * 1024;

std::atomic<unsigned> g_tempCounter{0};

Outcome fail(Result result, const std::string& entry, const std::string& cause) {
    Outcome out;
    out.result = result;
    out.entry = entry;
    out.error = entry.empty() ? cause : "entry \"" + entry + "\": " + cause;
    return out;
}

std::string errnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

class FdGuard {
  public:
    explicit FdGuard(int fd = -1) : fd_(fd) {}
    ~FdGuard() { reset(); }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

class ArchiveGuard {
  public:
    explicit ArchiveGuard(unzFile f) : f_(f) {}
    ~ArchiveGuard() {
        if (f_) unzClose(f_);
    }
    ArchiveGuard(const ArchiveGuard&) = delete;
    ArchiveGuard& operator=(const ArchiveGuard&) = delete;
    unzFile get() const { return f_; }

  private:
    unzFile f_;
};

struct ParsedName {
    std::vector<std::string> folders;  // folders to walk, "." and empty parts dropped
    std::string leaf;                  // file name; empty for a directory entry
    bool isDirectory = false;
};

// Splits an entry name into safe parts, or explains why it is refused. Backslashes count as separators
// because archives made on some systems use them and "..\\x" must not slip through.
bool parseName(const std::string& raw, ParsedName& out, std::string& why) {
    if (raw.empty()) {
        why = "empty name";
        return false;
    }
    if (raw.find('\0') != std::string::npos) {
        why = "name contains a NUL byte";
        return false;
    }
    if (raw.front() == '/' || raw.front() == '\\') {
        why = "absolute name";
        return false;
    }
    if (raw.size() >= 2 && raw[1] == ':' &&
        ((raw[0] >= 'A' && raw[0] <= 'Z') || (raw[0] >= 'a' && raw[0] <= 'z'))) {
        why = "name starts with a drive prefix";
        return false;
    }
    out.isDirectory = raw.back() == '/' || raw.back() == '\\';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t end = raw.find_first_of("/\\", start);
        if (end == std::string::npos) end = raw.size();
        parts.emplace_back(raw, start, end - start);
        start = end + 1;
    }
    for (const std::string& p : parts) {
        if (p == "..") {
            why = "name has a \"..\" component";
            return false;
        }
    }
    if (!out.isDirectory) {
        out.leaf = parts.back();
        parts.pop_back();
        if (out.leaf == ".") {
            why = "file name is \".\"";
            return false;
        }
    }
    for (std::string& p : parts) {
        if (p.empty() || p == ".") continue;
        out.folders.push_back(std::move(p));
    }
    return true;
}

// Opens (and optionally creates) a chain of folders below root without following any symbolic link.
// Keeps the last folder open because archives list the files of one folder together.
class FolderWalker {
  public:
    explicit FolderWalker(int root) : root_(root) {}
    ~FolderWalker() { cached_.reset(); }

    // Returns a descriptor owned by the walker, or -1 with outcome filled.
    int open(const std::vector<std::string>& folders, bool create, const std::string& entry,
             Outcome& outcome) {
        std::string key;
        for (const std::string& f : folders) {
            key += f;
            key += '/';
        }
        if (cached_.get() >= 0 && key == cachedKey_) return cached_.get();
        if (folders.empty()) return root_;

        int current = root_;
        FdGuard owned;
        std::string walked;
        for (const std::string& name : folders) {
            walked += walked.empty() ? name : "/" + name;
            if (create && ::mkdirat(current, name.c_str(), 0777) != 0 && errno != EEXIST) {
                outcome = fail(Result::FolderError, entry,
                               "cannot create folder \"" + walked + "\": " + errnoText(errno));
                return -1;
            }
            int next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                const int err = errno;
                struct stat st;
                if (::fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                    outcome = fail(Result::SymbolicLink, entry,
                                   "folder \"" + walked + "\" is a symbolic link; refusing to follow it");
                } else if (err == ENOENT && !create) {
                    outcome = fail(Result::MissingFolder, entry, "folder \"" + walked + "\" does not exist");
                } else {
                    outcome = fail(Result::FolderError, entry,
                                   "cannot open folder \"" + walked + "\": " + errnoText(err));
                }
                return -1;
            }
            owned.reset(next);
            current = next;
        }
        cached_.reset(owned.release());
        cachedKey_ = key;
        return cached_.get();
    }

  private:
    int root_;
    FdGuard cached_;
    std::string cachedKey_;
};

// minizip refuses an archive that is nothing but its end record; such an archive is valid and empty.
bool isEmptyArchive(const std::string& path) {
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 22 || st.st_size > 22 + 0xffff) return false;
    unsigned char end[22];
    if (::pread(fd.get(), end, sizeof end, 0) != static_cast<ssize_t>(sizeof end)) return false;
    static const unsigned char kEndRecord[4] = {'P', 'K', 5, 6};
    if (std::memcmp(end, kEndRecord, 4) != 0) return false;
    const unsigned comment = end[20] | (end[21] << 8);
    if (static_cast<off_t>(22 + comment) != st.st_size) return false;
    for (int i = 4; i < 20; ++i)
        if (end[i] != 0) return false;
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the current entry into folder/leaf through a temporary file that is renamed into place only when
// the whole entry was read and its CRC matched.
Outcome extractFile(unzFile zip, int folder, const std::string& leaf, const std::string& entry,
                    std::vector<char>& buffer) {
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return fail(Result::CorruptEntry, entry, "cannot open the entry (unknown method or damaged header)");

    std::string temp;
    FdGuard out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temp = ".qz-unpack-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter.fetch_add(1));
        out.reset(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0 && errno != EEXIST) break;
    }
    if (out.get() < 0) {
        const int err = errno;
        unzCloseCurrentFile(zip);
        return fail(Result::FileError, entry, "cannot create the output file: " + errnoText(err));
    }

    auto discard = [&](Result result, const std::string& cause) {
        out.reset();
        ::unlinkat(folder, temp.c_str(), 0);
        return fail(result, entry, cause);
    };

    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            unzCloseCurrentFile(zip);
            return discard(Result::CorruptEntry, "damaged compressed data (code " + std::to_string(n) + ")");
        }
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            const int err = errno;
            unzCloseCurrentFile(zip);
            return discard(Result::FileError, "cannot write the output file: " + errnoText(err));
        }
    }
    const int closeRc = unzCloseCurrentFile(zip);
    if (closeRc == UNZ_CRCERROR) return discard(Result::CorruptEntry, "CRC mismatch");
    if (closeRc != UNZ_OK)
        return discard(Result::CorruptEntry,
                       "cannot finish the entry (code " + std::to_string(closeRc) + ")");
    if (::close(out.release()) != 0) {
        const int err = errno;
        ::unlinkat(folder, temp.c_str(), 0);
        return fail(Result::FileError, entry, "cannot write the output file: " + errnoText(err));
    }
    // rename replaces an existing link at the leaf itself instead of writing through it.
    if (::renameat(folder, temp.c_str(), folder, leaf.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder, temp.c_str(), 0);
        return fail(Result::FileError, entry, "cannot put the file in place: " + errnoText(err));
    }
    return Outcome{};
}

}  // namespace

ZipUnpacker::Outcome ZipUnpacker::unpack(const std::string& zipPath, const std::string& targetFolder) {
    return unpack(zipPath, targetFolder, Options{});
}

ZipUnpacker::Outcome ZipUnpacker::unpack(const std::string& zipPath, const std::string& targetFolder,
                                         const Options& options) {
    if (targetFolder.empty()) return fail(Result::FolderError, {}, "no target folder given");
    std::error_code ec;
    std::filesystem::create_directories(targetFolder, ec);  // mode 0777 under the umask
    FdGuard root(::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return fail(Result::FolderError, {},
                    "cannot open target folder \"" + targetFolder + "\": " + errnoText(errno));

    ArchiveGuard zip(unzOpen64(zipPath.c_str()));
    if (!zip.get()) {
        if (isEmptyArchive(zipPath)) return Outcome{};
        return fail(Result::NotAnArchive, {}, "\"" + zipPath + "\" cannot be opened as a zip archive");
    }

    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK)
        return fail(Result::BadArchive, {}, "cannot read the archive's directory");

    std::size_t written = 0;
    auto finish = [&written](Outcome o) {
        o.filesWritten = written;
        return o;
    };
    if (global.number_entry == 0) return Outcome{};

    FolderWalker walker(root.get());
    std::vector<char> buffer(kCopyBuffer);
    for (int rc = unzGoToFirstFile(zip.get()); rc != UNZ_END_OF_LIST_OF_FILE;
         rc = unzGoToNextFile(zip.get())) {
        if (rc != UNZ_OK)
            return finish(fail(Result::BadArchive, {}, "cannot read the next entry of the archive"));

        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return finish(fail(Result::BadArchive, {}, "cannot read an entry header"));
        // The name is read with its real length; no fixed-size buffer truncates it.
        std::string name(info.size_filename, '\0');
        if (info.size_filename > 0 &&
            unzGetCurrentFileInfo64(zip.get(), &info, name.data(), static_cast<uLong>(name.size()), nullptr,
                                    0, nullptr, 0) != UNZ_OK)
            return finish(fail(Result::BadArchive, {}, "cannot read an entry name"));

        ParsedName parsed;
        std::string why;
        if (!parseName(name, parsed, why)) return finish(fail(Result::UnsafeName, name, why));

        Outcome problem;
        if (parsed.isDirectory) {
            if (walker.open(parsed.folders, true, name, problem) < 0) return finish(problem);
            continue;
        }
        if (info.flag & 1u)
            return finish(fail(Result::CorruptEntry, name, "encrypted entries are not supported"));

        const int folder = walker.open(parsed.folders, options.createParentFolders, name, problem);
        if (folder < 0) return finish(problem);
        Outcome one = extractFile(zip.get(), folder, parsed.leaf, name, buffer);
        if (!one.ok()) return finish(one);
        ++written;
    }
    return finish(Outcome{});
}

const char* ZipUnpacker::resultName(Result result) {
    switch (result) {
        case Result::Ok:
            return "Ok";
        case Result::NotAnArchive:
            return "NotAnArchive";
        case Result::BadArchive:
            return "BadArchive";
        case Result::UnsafeName:
            return "UnsafeName";
        case Result::SymbolicLink:
            return "SymbolicLink";
        case Result::FolderError:
            return "FolderError";
        case Result::MissingFolder:
            return "MissingFolder";
        case Result::FileError:
            return "FileError";
        case Result::CorruptEntry:
            return "CorruptEntry";
    }
    return "Unknown";
}

}  // namespace qz
