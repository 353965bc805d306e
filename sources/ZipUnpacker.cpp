#include "sources/ZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "minizip/unzip.h"

namespace qz {

namespace {

using Result = ZipUnpacker::Result;
using Outcome = ZipUnpacker::Outcome;

constexpr std::size_t kCopyBuffer = 256 * 1024;
constexpr std::size_t kReadWindow = 128 * 1024;
// Folder descriptors kept open during one run. Enough for the folders of a typical package; past it the
// cache starts over, which only costs the walks again.
constexpr std::size_t kMaxCachedFolders = 128;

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

bool outOfDescriptors(int err) {
    return err == EMFILE || err == ENFILE;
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

// Reads the archive with pread through two windows: minizip alternates between the central directory at
// the end and the entries' data at the front, and its stdio reads cost a seek and a read per header.
class ArchiveReader {
  public:
    explicit ArchiveReader(int fd) : fd_(fd) {
        struct stat st;
        if (::fstat(fd, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
        for (Window& w : windows_) w.data = std::make_unique<char[]>(kReadWindow);
    }

    zlib_filefunc64_def functions() {
        zlib_filefunc64_def def{};
        def.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
        def.zread_file = [](voidpf, voidpf stream, void* buf, uLong size) -> uLong {
            return static_cast<ArchiveReader*>(stream)->read(static_cast<char*>(buf), size);
        };
        def.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
        def.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T {
            return static_cast<ArchiveReader*>(stream)->pos_;
        };
        def.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
            return static_cast<ArchiveReader*>(stream)->seek(offset, origin);
        };
        def.zclose_file = [](voidpf, voidpf) -> int { return 0; };  // the descriptor belongs to the caller
        def.zerror_file = [](voidpf, voidpf stream) -> int {
            return static_cast<ArchiveReader*>(stream)->failed_ ? 1 : 0;
        };
        def.opaque = this;
        return def;
    }

  private:
    struct Window {
        std::unique_ptr<char[]> data;
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::uint64_t lastUse = 0;
    };

    uLong read(char* out, uLong size) {
        uLong done = 0;
        while (done < size) {
            const std::size_t want = size - done;
            if (const Window* w = windowAt(pos_)) {
                const std::size_t n = std::min<std::size_t>(want, w->start + w->length - pos_);
                std::memcpy(out + done, w->data.get() + (pos_ - w->start), n);
                done += static_cast<uLong>(n);
                pos_ += n;
                continue;
            }
            if (want >= kReadWindow) {
                const ssize_t n = preadFull(out + done, want);
                if (n <= 0) break;
                done += static_cast<uLong>(n);
                pos_ += static_cast<std::uint64_t>(n);
                continue;
            }
            Window& victim = windows_[0].lastUse <= windows_[1].lastUse ? windows_[0] : windows_[1];
            const ssize_t n = preadFull(victim.data.get(), kReadWindow);
            if (n <= 0) break;
            victim.start = pos_;
            victim.length = static_cast<std::size_t>(n);
        }
        return done;
    }

    const Window* windowAt(std::uint64_t pos) {
        for (Window& w : windows_) {
            if (w.length > 0 && pos >= w.start && pos < w.start + w.length) {
                w.lastUse = ++clock_;
                return &w;
            }
        }
        return nullptr;
    }

    ssize_t preadFull(char* out, std::size_t size) {
        for (;;) {
            const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(pos_));
            if (n >= 0) return n;
            if (errno != EINTR) {
                failed_ = true;
                return n;
            }
        }
    }

    long seek(ZPOS64_T offset, int origin) {
        switch (origin) {
            case ZLIB_FILEFUNC_SEEK_SET:
                pos_ = offset;
                return 0;
            case ZLIB_FILEFUNC_SEEK_CUR:
                pos_ += offset;
                return 0;
            case ZLIB_FILEFUNC_SEEK_END:
                pos_ = size_ + offset;
                return 0;
        }
        return -1;
    }

    int fd_;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    bool failed_ = false;
    Window windows_[2];
    std::uint64_t clock_ = 0;
};

// An entry name split into safe parts. Reused from entry to entry so the run does not allocate per entry.
struct ParsedName {
    std::vector<std::string_view> folders;  // folders to walk, "." and empty parts dropped
    std::vector<std::size_t> keyEnds;       // key.substr(0, keyEnds[i]) names folders[0..i]
    std::string key;                        // folders joined, each followed by '/'
    std::string leaf;                       // file name; empty for a directory entry
    bool isDirectory = false;

    void clear() {
        folders.clear();
        keyEnds.clear();
        key.clear();
        leaf.clear();
        isDirectory = false;
    }
};

// Splits an entry name into safe parts, or explains why it is refused. Backslashes count as separators
// because archives made on some systems use them and "..\\x" must not slip through. The folder parts point
// into raw, which must outlive out.
bool parseName(std::string_view raw, ParsedName& out, const char*& why) {
    out.clear();
    if (raw.empty()) {
        why = "empty name";
        return false;
    }
    if (raw.find('\0') != std::string_view::npos) {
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
    std::size_t start = 0;
    for (;;) {
        std::size_t end = raw.find_first_of("/\\", start);
        const bool last = end == std::string_view::npos;
        if (last) end = raw.size();
        const std::string_view part = raw.substr(start, end - start);
        if (part == "..") {
            why = "name has a \"..\" component";
            return false;
        }
        if (last && !out.isDirectory) {
            if (part == ".") {
                why = "file name is \".\"";
                return false;
            }
            out.leaf.assign(part);
            break;
        }
        if (!part.empty() && part != ".") {
            out.folders.push_back(part);
            out.key.append(part);
            out.key.push_back('/');
            out.keyEnds.push_back(out.key.size());
        }
        if (last) break;
        start = end + 1;
    }
    return true;
}

// Opens (and optionally creates) chains of folders below root without following any symbolic link. Every
// folder opened during the run stays open, so an entry whose folder (or one of its parents) was seen before
// costs no walk at all; archives often spread neighbouring entries over many folders. A cached descriptor
// always came from a no-follow walk below root in this run.
class FolderCache {
  public:
    explicit FolderCache(int root) : root_(root) {}
    ~FolderCache() { clear(); }
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;

    // Returns a descriptor owned by the cache, or -1 with outcome filled.
    int open(const ParsedName& parsed, bool create, const std::string& entry, Outcome& outcome) {
        const std::size_t depth = parsed.folders.size();
        if (depth == 0) return root_;
        const std::string_view key = parsed.key;
        if (auto it = fds_.find(key); it != fds_.end()) return it->second;
        if (fds_.size() + depth > kMaxCachedFolders) clear();

        // Start below the deepest folder on the way that is already open.
        std::size_t done = depth - 1;
        int current = root_;
        for (; done > 0; --done) {
            auto it = fds_.find(key.substr(0, parsed.keyEnds[done - 1]));
            if (it != fds_.end()) {
                current = it->second;
                break;
            }
        }
        for (std::size_t i = done; i < depth; ++i) {
            name_.assign(parsed.folders[i]);
            const std::string_view walked = key.substr(0, parsed.keyEnds[i] - 1);
            const int next = openOne(current, create, walked, entry, outcome);
            if (next < 0) return -1;
            auto [it, added] = fds_.try_emplace(std::string(key.substr(0, parsed.keyEnds[i])), next);
            if (!added) ::close(next);  // never leak a descriptor, whatever the cache already holds
            current = it->second;
        }
        return current;
    }

    // Closes cached folders other than keep, to make room when the process runs out of descriptors.
    bool release(int keep) {
        bool closed = false;
        for (auto it = fds_.begin(); it != fds_.end();) {
            if (it->second == keep) {
                ++it;
                continue;
            }
            ::close(it->second);
            it = fds_.erase(it);
            closed = true;
        }
        return closed;
    }

  private:
    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

    int openAt(int parent, int keep) {
        int fd = ::openat(parent, name_.c_str(), kFolderFlags);
        if (fd < 0 && outOfDescriptors(errno) && release(keep))
            fd = ::openat(parent, name_.c_str(), kFolderFlags);
        return fd;
    }

    // Opens name_ below parent, creating it first when it is missing and create is on.
    int openOne(int parent, bool create, std::string_view walked, const std::string& entry,
                Outcome& outcome) {
        int fd = openAt(parent, parent);
        int err = fd < 0 ? errno : 0;
        if (fd < 0 && err == ENOENT && create) {
            if (::mkdirat(parent, name_.c_str(), 0777) != 0 && errno != EEXIST) {
                outcome = fail(Result::FolderError, entry,
                               "cannot create folder \"" + std::string(walked) + "\": " + errnoText(errno));
                return -1;
            }
            fd = openAt(parent, parent);
            err = fd < 0 ? errno : 0;
        }
        if (fd >= 0) return fd;
        struct stat st;
        if (::fstatat(parent, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            outcome =
                fail(Result::SymbolicLink, entry,
                     "folder \"" + std::string(walked) + "\" is a symbolic link; refusing to follow it");
        } else if (err == ENOENT && !create) {
            outcome =
                fail(Result::MissingFolder, entry, "folder \"" + std::string(walked) + "\" does not exist");
        } else {
            outcome = fail(Result::FolderError, entry,
                           "cannot open folder \"" + std::string(walked) + "\": " + errnoText(err));
        }
        return -1;
    }

    void clear() {
        for (auto& [key, fd] : fds_) ::close(fd);
        fds_.clear();
    }

    int root_;
    std::map<std::string, int, std::less<>> fds_;
    std::string name_;
};

// minizip refuses an archive that is nothing but its end record; such an archive is valid and empty.
bool isEmptyArchive(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 22 || st.st_size > 22 + 0xffff) return false;
    unsigned char end[22];
    if (::pread(fd, end, sizeof end, 0) != static_cast<ssize_t>(sizeof end)) return false;
    static const unsigned char kEndRecord[4] = {'P', 'K', 5, 6};
    if (std::memcmp(end, kEndRecord, 4) != 0) return false;
    const unsigned comment = end[20] | (end[21] << 8);
    if (static_cast<off_t>(22 + comment) != st.st_size) return false;
    for (int i = 4; i < 20; ++i)
        if (end[i] != 0) return false;
    return true;
}

// Whether folder/leaf is the archive file (the same inode, whatever name leads there).
bool isArchiveItself(int folder, const std::string& leaf, const struct stat& archive) {
    struct stat st;
    return ::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == archive.st_dev &&
           st.st_ino == archive.st_ino;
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
// the entry yielded exactly its declared size and its CRC matched.
Outcome extractFile(unzFile zip, const unz_file_info64& info, int folder, FolderCache& folders,
                    const std::string& leaf, const std::string& entry, std::vector<char>& buffer, int pid) {
    // Stored data is the file itself: more of it than declared would be cut off unseen.
    if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size)
        return fail(Result::CorruptEntry, entry,
                    "stored data of " + std::to_string(info.compressed_size) + " bytes, declared size " +
                        std::to_string(info.uncompressed_size));
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return fail(Result::CorruptEntry, entry, "cannot open the entry (unknown method or damaged header)");

    char temp[64];
    FdGuard out;
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        std::snprintf(temp, sizeof temp, ".qz-unpack-%d-%u", pid, g_tempCounter.fetch_add(1));
        out.reset(::openat(folder, temp, kFlags, 0666));
        if (out.get() < 0 && outOfDescriptors(errno) && folders.release(folder))
            out.reset(::openat(folder, temp, kFlags, 0666));
        if (out.get() < 0 && errno != EEXIST) break;
    }
    if (out.get() < 0) {
        const int err = errno;
        unzCloseCurrentFile(zip);
        return fail(Result::FileError, entry, "cannot create the output file: " + errnoText(err));
    }

    auto discard = [&](Result result, const std::string& cause) {
        out.reset();
        ::unlinkat(folder, temp, 0);
        return fail(result, entry, cause);
    };

    // minizip checks the CRC only once the declared size has been produced, and never produces more; an
    // entry that ends early would pass unchecked, so the bytes are counted.
    std::uint64_t produced = 0;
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
        produced += static_cast<std::uint64_t>(n);
    }
    const int closeRc = unzCloseCurrentFile(zip);
    if (produced != info.uncompressed_size)
        return discard(Result::CorruptEntry, "data yields " + std::to_string(produced) +
                                                 " bytes, declared size " +
                                                 std::to_string(info.uncompressed_size));
    if (closeRc == UNZ_CRCERROR) return discard(Result::CorruptEntry, "CRC mismatch");
    if (closeRc != UNZ_OK)
        return discard(Result::CorruptEntry,
                       "cannot finish the entry (code " + std::to_string(closeRc) + ")");
    if (::close(out.release()) != 0) {
        const int err = errno;
        ::unlinkat(folder, temp, 0);
        return fail(Result::FileError, entry, "cannot write the output file: " + errnoText(err));
    }
    // rename replaces an existing link at the leaf itself instead of writing through it.
    if (::renameat(folder, temp, folder, leaf.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder, temp, 0);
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

    const std::string notAnArchive = "\"" + zipPath + "\" cannot be opened as a zip archive";
    FdGuard archiveFd(::open(zipPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (archiveFd.get() < 0) return fail(Result::NotAnArchive, {}, notAnArchive);
    ArchiveReader reader(archiveFd.get());
    zlib_filefunc64_def io = reader.functions();
    ArchiveGuard zip(unzOpen2_64(zipPath.c_str(), &io));
    if (!zip.get()) {
        if (isEmptyArchive(archiveFd.get())) return Outcome{};
        return fail(Result::NotAnArchive, {}, notAnArchive);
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

    struct stat archiveStat {};
    if (options.refuseArchiveItself && ::fstat(archiveFd.get(), &archiveStat) != 0)
        return fail(Result::NotAnArchive, {}, notAnArchive);
    const int pid = static_cast<int>(::getpid());
    FolderCache folders(root.get());
    std::vector<char> buffer(kCopyBuffer);
    std::string name(256, '\0');
    ParsedName parsed;
    for (int rc = unzGoToFirstFile(zip.get()); rc != UNZ_END_OF_LIST_OF_FILE;
         rc = unzGoToNextFile(zip.get())) {
        if (rc != UNZ_OK)
            return finish(fail(Result::BadArchive, {}, "cannot read the next entry of the archive"));

        // The name is read with its real length; no fixed-size buffer truncates it.
        unz_file_info64 info;
        name.resize(name.capacity());
        if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), static_cast<uLong>(name.size()), nullptr,
                                    0, nullptr, 0) != UNZ_OK)
            return finish(fail(Result::BadArchive, {}, "cannot read an entry header"));
        if (info.size_filename > name.size()) {
            name.resize(info.size_filename);
            if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), static_cast<uLong>(name.size()),
                                        nullptr, 0, nullptr, 0) != UNZ_OK)
                return finish(fail(Result::BadArchive, {}, "cannot read an entry name"));
        }
        name.resize(info.size_filename);

        const char* why = nullptr;
        if (!parseName(name, parsed, why)) return finish(fail(Result::UnsafeName, name, why));

        Outcome problem;
        if (parsed.isDirectory) {
            if (folders.open(parsed, true, name, problem) < 0 && !options.ignoreFolderEntryErrors)
                return finish(problem);
            continue;
        }
        if (info.flag & 1u)
            return finish(fail(Result::CorruptEntry, name, "encrypted entries are not supported"));

        const int folder = folders.open(parsed, options.createParentFolders, name, problem);
        if (folder < 0) return finish(problem);
        if (options.refuseArchiveItself && isArchiveItself(folder, parsed.leaf, archiveStat))
            return finish(fail(Result::UnsafeName, name, "entry would replace the archive being unpacked"));
        Outcome one = extractFile(zip.get(), info, folder, folders, parsed.leaf, name, buffer, pid);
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
