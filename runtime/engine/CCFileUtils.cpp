/*
 * Turns resource names into absolute paths and reads whole files as bytes. Search paths and
 * resolution directories are stored ready to join, so a lookup is plain concatenation of path,
 * directory and name. The setters that alter either list or the resource root drop the cached
 * results, since an earlier hit may no longer be the first match. Reading is layered: the buffer
 * version calls the vector version, which calls the lookup and then insists on an absolute path to
 * a regular file.
 */
#include "runtime/engine/CCFileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

NS_CC_BEGIN

namespace {

// An empty string stays empty rather than becoming "/", which lets an empty resolution entry mean
// the search path itself.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    static CCFileUtils* utils = new CCFileUtils();
    return utils;
}

CCFileUtils::CCFileUtils() {
    char cwd[4096];
    m_strDefaultResRootPath = withSlash(getcwd(cwd, sizeof cwd) ? cwd : ".");
    const char* home = std::getenv("HOME");
    m_strWritablePath = withSlash(home && *home ? home : ".") + "Documents/";
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    // The empty entry is needed from the start: with no resolution entries the inner loop of the
    // lookup would never run and no relative name could be found.
    m_searchResolutionsOrderArray.push_back("");
}

void CCFileUtils::setResourceRoot(const std::string& dir) {
    std::string root = withSlash(dir.empty() ? std::string("./") : dir);
    // Entries are compared with the old root, so this must run before the member is overwritten.
    // The root keeps its place in the search order; paths already joined to the old root are not
    // rebased.
    for (auto& p : m_searchPathArray)
        if (p == m_strDefaultResRootPath) p = root;
    m_strDefaultResRootPath = root;
    m_fullPathCache.clear();
}

void CCFileUtils::setWritablePath(const std::string& dir) {
    m_strWritablePath = withSlash(dir);
}

std::string CCFileUtils::getWritablePath() {
    std::error_code ec;
    // The error code overload reports failure without throwing, and an existing folder is no
    // error. The path is returned either way.
    std::filesystem::create_directories(m_strWritablePath, ec);
    return m_strWritablePath;
}

void CCFileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_fullPathCache.clear();
    m_searchPathArray.clear();
    bool hasRoot = false;
    for (const auto& p : paths) {
        // With the root "/app/", "img" becomes "/app/img/" and an empty entry becomes "/app/",
        // which counts as listing the root.
        std::string full = withSlash(isAbsolutePath(p) ? p : m_strDefaultResRootPath + p);
        if (full == m_strDefaultResRootPath) hasRoot = true;
        m_searchPathArray.push_back(full);
    }
    // The bundle stays the last resort, so shipped resources are always found.
    if (!hasRoot) m_searchPathArray.push_back(m_strDefaultResRootPath);
}

void CCFileUtils::addSearchPath(const char* path) {
    if (!path) return;
    std::string p = path;
    m_fullPathCache.clear();
    m_searchPathArray.push_back(withSlash(isAbsolutePath(p) ? p : m_strDefaultResRootPath + p));
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (const auto& o : order) {
        if (o.empty()) hasEmpty = true;
        m_searchResolutionsOrderArray.push_back(withSlash(o));
    }
    // An empty entry goes last unless the caller placed one, so files lying directly in a search
    // path are still found after the resolution directories.
    if (!hasEmpty) m_searchResolutionsOrderArray.push_back("");
}

void CCFileUtils::addSearchResolutionsOrder(const char* order) {
    if (!order) return;
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.push_back(withSlash(order));
}

// A relative path is tested under the resource root only, not along the search paths. Directories
// do not count as existing files.
bool CCFileUtils::isFileExist(const std::string& path) const {
    if (path.empty()) return false;
    std::string full = isAbsolutePath(path) ? path : m_strDefaultResRootPath + path;
    struct stat st;
    return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CCFileUtils::fullPathForFilename(const char* filename) {
    if (!filename || !*filename) return "";
    std::string name = filename;
    if (isAbsolutePath(name)) return name;
    auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end()) return cached->second;

    // Search path outranks resolution: with paths A/ and B/ and orders hd/ and empty, the tries
    // are A/hd/x, A/x, B/hd/x, B/x.
    for (const auto& dir : m_searchPathArray) {
        for (const auto& res : m_searchResolutionsOrderArray) {
            std::string full = dir + res + name;
            if (isFileExist(full)) {
                m_fullPathCache[name] = full;
                return full;
            }
        }
    }
    // Misses are not cached, so a file that appears later is found by the next call.
    return name;
}

// Pure string work with no existence check: "bg.png" beside "ui/main.plist" gives "ui/bg.png", and
// without a slash in the second argument the name comes back alone.
std::string CCFileUtils::fullPathFromRelativeFile(const char* filename, const char* relativeFile) {
    std::string name = filename ? filename : "";
    if (isAbsolutePath(name)) return name;
    std::string rel = relativeFile ? relativeFile : "";
    auto slash = rel.rfind('/');
    return (slash == std::string::npos ? std::string() : rel.substr(0, slash + 1)) + name;
}

std::unique_ptr<unsigned char[]> CCFileUtils::getFileData(const char* filename, const char* mode,
                                                          unsigned long* size) {
    if (size) *size = 0;
    std::vector<unsigned char> bytes;
    // Null is tested first because the vector version takes a std::string, which cannot be built
    // from a null pointer.
    if (!filename || !getFileBytes(filename, bytes)) return nullptr;
    // One byte more, so an empty file still gets a buffer (the length says it is empty).
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    buffer[bytes.size()] = 0;
    if (size) *size = bytes.size();
    return buffer;
}

bool CCFileUtils::getFileBytes(const std::string& filename, std::vector<unsigned char>& out) {
    out.clear();
    std::string full = fullPathForFilename(filename.c_str());
    // Not found in the resource roots: the unchanged name must not be opened from the current folder.
    if (!isAbsolutePath(full) || !isFileExist(full)) return false;
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f) return false;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. After an
    // error the partial bytes are dropped.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

NS_CC_END
