#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

class CCDictionary;

// Finds resource files. A relative name is looked up in each search path in order (relative search paths
// are taken under the resource root, which always comes last when it is not listed), and in each of them
// under each resolution directory in order. Found full paths are cached; the cache is cleared whenever the
// search paths, the resolution order or the resource root change. Main thread only.
class CCFileUtils {
  public:
    static CCFileUtils* sharedFileUtils();

    // The application's read-only resources (the bundle); stored with a trailing '/'.
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return m_strDefaultResRootPath; }
    // The writable folder (home/Documents/); stored with a trailing '/'. Created on first use when missing.
    void setWritablePath(const std::string& dir);
    std::string getWritablePath();

    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const char* path);
    // Empties the search paths (the resource root included) and the cache of resolved full paths; the
    // resolution order stays. Defined with the engine additions.
    void removeSearchPaths();
    const std::vector<std::string>& getSearchPaths() const { return m_searchPathArray; }
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    void addSearchResolutionsOrder(const char* order);
    const std::vector<std::string>& getSearchResolutionsOrder() const {
        return m_searchResolutionsOrderArray;
    }

    // The full path of the first existing match; an absolute name is returned as it is; a name found
    // nowhere is returned unchanged (and every reader here refuses it: names never resolve against the
    // process's current folder).
    std::string fullPathForFilename(const char* filename);
    // `filename` beside `relativeFile`.
    std::string fullPathFromRelativeFile(const char* filename, const char* relativeFile);
    bool isFileExist(const std::string& path) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    void purgeCachedEntries() { m_fullPathCache.clear(); }

    // The whole file (resolved with fullPathForFilename), owned by the caller; null when it cannot be read.
    // `size` (may be null) receives the length, 0 on failure. `mode` is accepted for the engine's callers;
    // files are always read as bytes.
    std::unique_ptr<unsigned char[]> getFileData(const char* filename, const char* mode, unsigned long* size);
    // The same into a vector; false when the file cannot be read.
    bool getFileBytes(const std::string& filename, std::vector<unsigned char>& out);

    // A property list file (read through the resource reader, so it may be enciphered) as a dictionary
    // whose containers are mutable and whose leaves are CCString; autoreleased, or null when the file
    // cannot be read or is not a property list with a dictionary at its top. Defined with the engine
    // additions.
    CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);

  protected:
    CCFileUtils();

    std::string m_strDefaultResRootPath;
    std::string m_strWritablePath;
    std::vector<std::string> m_searchPathArray;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::map<std::string, std::string> m_fullPathCache;
};

NS_CC_END
