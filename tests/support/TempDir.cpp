/*
 * Creates a uniquely named folder for a test, offers file access relative to it and clears it away
 * in the destructor. The relative helpers build full paths with file() and pass them to the static
 * functions. Only the constructor throws; later failures come back as false or an empty optional,
 * or are ignored during removal.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qz::test {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would land in the root directory.
    std::string pattern = (base && *base) ? base : "/tmp";
    pattern += "/";
    pattern += prefix;
    pattern += "-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("TempDir: mkdtemp failed for " + pattern);
    std::error_code ec;
    // Resolves links in the base folder, so path() compares equal to paths the system reports; if
    // that fails, the name from mkdtemp stands.
    fs::path canonical = fs::canonical(buffer.data(), ec);
    path_ = ec ? std::string(buffer.data()) : canonical.string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory and permissions follow links, so without the link test a folder outside
        // could be changed. Rights are added before the increment, which is what descends into the
        // folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    ec.clear();
    fs::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view relative) const {
    std::string out = path_;
    out += "/";
    out += relative;
    return out;
}

bool TempDir::write(std::string_view relative, std::string_view bytes) const {
    const std::string target = file(relative);
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    // Tests the error code, since create_directories also returns false when the folder already
    // exists.
    if (ec) return false;
    return writeFile(target, bytes);
}

std::optional<std::string> TempDir::read(std::string_view relative) const {
    return readFile(file(relative));
}

bool TempDir::exists(std::string_view relative) const {
    std::error_code ec;
    // Looks at the link itself, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(file(relative), ec));
}

bool TempDir::makeFolder(std::string_view relative) const {
    std::error_code ec;
    fs::create_directories(file(relative), ec);
    return !ec;
}

std::optional<std::string> TempDir::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

// Replaces existing content but creates no folders; write() does that first.
bool TempDir::writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace qz::test
