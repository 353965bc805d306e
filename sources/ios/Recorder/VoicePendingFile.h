#pragma once
// A voice file being written: it lives beside its target under a short temporary name and is renamed over
// the target only once complete, so a failed conversion or download never leaves a partial file (nor removes
// an older one) under the target name. The temporary name has a fixed form whatever the target is called,
// so a target name of the file system's full length (255 bytes) still gets one. Header-only: the codec is
// also built on its own (fuzz targets).

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

class VoicePendingFile {
  public:
    // Every temporary name starts with this, in the target's folder.
    static constexpr const char* kPrefix = ".voicepart-";

    // Creates the temporary file (mode 0666 less the umask, like any other file of the process); get() is
    // null when it cannot be created.
    explicit VoicePendingFile(std::string target) : target_(std::move(target)) {
        const size_t slash = target_.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
        for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
            std::string name = folder + kPrefix + std::to_string(::getpid()) + "-" +
                               std::to_string(serial().fetch_add(1, std::memory_order_relaxed));
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return;
            }
            file_ = ::fdopen(fd, "wb");
            if (!file_) {
                ::close(fd);
                ::unlink(name.c_str());
                return;
            }
            temp_ = std::move(name);
        }
    }
    ~VoicePendingFile() {
        if (file_) {
            std::fclose(file_);
        }
        if (!temp_.empty()) {
            ::unlink(temp_.c_str());
        }
    }
    VoicePendingFile(const VoicePendingFile&) = delete;
    VoicePendingFile& operator=(const VoicePendingFile&) = delete;

    FILE* get() const { return file_; }

    // Closes the file and puts it under the target name. False (and the temporary file goes) when closing
    // or renaming fails.
    bool commit() {
        FILE* f = file_;
        file_ = nullptr;
        if (!f || std::fclose(f) != 0) {
            return false;
        }
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            return false;
        }
        temp_.clear();
        return true;
    }

    // Whether a file name (without folder) is of the temporary form.
    static bool isTemporaryName(const std::string& name) { return name.rfind(kPrefix, 0) == 0; }

  private:
    static std::atomic<unsigned>& serial() {
        static std::atomic<unsigned> counter{0};
        return counter;
    }

    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
};
