#pragma once
// Shared by the voice reader fuzz targets: a private folder for the whole-file conversions and the checks
// that every conversion must pass, whatever the input.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sources/ios/Recorder/VoiceFileCodec.h"

namespace voicefuzz {

inline const std::string& folder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/voice-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::abort();
        }
        return std::string(tmpl);
    }();
    return dir;
}

inline void writeInput(const std::string& path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::abort();
    }
}

inline long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// A failed conversion leaves nothing under the target name (the encoder may leave a header-only file for a
// well-formed WAV too short for one frame); a good one leaves exactly what it counted; nothing else remains.
inline void checkOutput(const std::string& target, int frames, long long bytesPerFrame, long long headerBytes,
                        bool headerOnlyAllowed) {
    const long long size = fileSize(target);
    if (frames == 0 && size != -1 && !(headerOnlyAllowed && size == headerBytes)) {
        std::abort();
    }
    if (frames > 0 && size != headerBytes + frames * bytesPerFrame) {
        std::abort();
    }
    ::unlink(target.c_str());
    int entries = 0;
    if (DIR* d = ::opendir(folder().c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            entries += name != "." && name != "..";  // temporary files start with "." too
        }
        ::closedir(d);
    }
    if (entries != 1) {  // only the input remains
        std::abort();
    }
}

}  // namespace voicefuzz
