#pragma once
// Shared by the fuzz targets: a private scratch folder, whole-file writes, and a cursor that turns the
// fuzzer's bytes into choices and pieces. A target reports a broken promise with abort(), so libFuzzer and
// the corpus replay test both stop at it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace qzfuzz {

inline void require(bool promise) {
    if (!promise) std::abort();
}

// Created once per process, under TMPDIR when set.
inline const std::string& scratch() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qz-fuzz-XXXXXX";
        require(mkdtemp(tmpl.data()) != nullptr);
        return tmpl;
    }();
    return dir;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0);
}

// Empties `dir` (which must lie inside the scratch folder) without following links.
inline void clearFolder(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
}

// Reads the fuzzer's bytes front to back; past the end everything is zero or empty.
class Cursor {
  public:
    Cursor(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    bool empty() const { return n_ == 0; }
    size_t left() const { return n_; }
    uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    double f64() {
        uint64_t bits = uint64_t(u32()) | uint64_t(u32()) << 32;
        double d;
        static_assert(sizeof d == sizeof bits);
        __builtin_memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string_view take(size_t count) {
        if (count > n_) count = n_;
        std::string_view s(reinterpret_cast<const char*>(p_), count);
        p_ += count;
        n_ -= count;
        return s;
    }
    std::string_view rest() { return take(n_); }

  private:
    const uint8_t* p_;
    size_t n_;
};

}  // namespace qzfuzz
