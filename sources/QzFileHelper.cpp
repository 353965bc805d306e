/*
 * Offers scripts static operations on search paths and files. The search path calls go straight to
 * the engine. Renaming and removing first resolve the path with SandboxPath and pass the result
 * through allowed(), so that only a resolved path inside the permitted folders reaches the file
 * system.
 */
#include "sources/QzFileHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"
#include "runtime/lua/CCLuaEngine.h"
#include "sources/SandboxPath.h"

using qz::SandboxPath;

namespace {

// The resolved path when the operation may touch it; else logs why not and answers nothing.
std::optional<std::string> allowed(const char* operation, const std::string& path,
                                   const SandboxPath::Resolved& r) {
    // Callers have to work with this returned path, not with the text they were given, so that the
    // path touched is the one that was checked.
    if (r.place == SandboxPath::Place::Inside) return r.path;
    cocos2d::CCLog("QzFileHelper: %s refused for \"%s\": %s", operation, path.c_str(),
                   SandboxPath::describe(r.place));
    return std::nullopt;
}

}  // namespace

void QzFileHelper::removeAllSearchPath() {
    cocos2d::CCFileUtils::sharedFileUtils()->removeSearchPaths();
}

void QzFileHelper::addScriptsSearchPath(std::string dir) {
    cocos2d::CCLuaEngine::defaultEngine()->addSearchPath(dir.c_str());
}

int QzFileHelper::renameFile(std::string from, std::string to) {
    auto source = allowed("renameFile", from, SandboxPath::resolve(from));
    if (!source) return -1;
    auto target = allowed("renameFile", to, SandboxPath::resolve(to));
    if (!target) return -1;
    // On POSIX systems rename() replaces an existing file at the target without asking.
    if (std::rename(source->c_str(), target->c_str()) != 0) {
        cocos2d::CCLog("QzFileHelper: renameFile \"%s\" to \"%s\" failed: %s", from.c_str(), to.c_str(),
                       std::strerror(errno));
        return -1;
    }
    return 0;
}

int QzFileHelper::removeFile(std::string path) {
    const SandboxPath::Resolved r = SandboxPath::resolve(path);
    // Tested before allowed(), which accepts only Inside and would log a refusal for a path that
    // simply does not exist.
    if (r.place == SandboxPath::Place::Missing) return 0;  // nothing there to remove
    auto target = allowed("removeFile", path, r);
    if (!target) return 0;
    std::error_code error;
    // remove_all removes links, never what they point to.
    std::filesystem::remove_all(*target, error);
    if (error)
        cocos2d::CCLog("QzFileHelper: removeFile \"%s\" failed: %s", path.c_str(), error.message().c_str());
    return 0;
}
