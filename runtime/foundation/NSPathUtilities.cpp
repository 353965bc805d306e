/*
 * Holds the home folder and the main bundle path for the process and derives the standard folders
 * from the home on each call. Setting a new home therefore changes later answers, but not paths
 * already handed out, and its folders need another NSCreateHomeLayout.
 */
#include "runtime/foundation/NSPathUtilities.h"

#include <filesystem>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_home = "/tmp/qzhost-home";
std::string g_bundle = ".";

// "/data//" becomes "/data", while "/" stays, so appending "/tmp" gives no doubled slash in the
// first case.
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string home() {
    std::lock_guard lock(g_mutex);
    return g_home;
}

}  // namespace

void NSSetHomeDirectory(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_home = trimmed(path);
}

std::string NSHomeDirectory() { return home(); }
std::string NSTemporaryDirectory() { return home() + "/tmp"; }
std::string NSDocumentsDirectory() { return home() + "/Documents"; }
std::string NSLibraryDirectory() { return home() + "/Library"; }
std::string NSCachesDirectory() { return home() + "/Library/Caches"; }
std::string NSPreferencesDirectory() { return home() + "/Library/Preferences"; }

void NSSetMainBundlePath(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_bundle = trimmed(path);
}

std::string NSMainBundlePath() {
    std::lock_guard lock(g_mutex);
    return g_bundle;
}

bool NSCreateHomeLayout() {
    std::error_code ec;
    for (const auto& dir : {NSDocumentsDirectory(), NSCachesDirectory(), NSPreferencesDirectory(),
                            NSTemporaryDirectory()}) {
        // Also makes missing parents, such as Library for Caches; folders that already exist are
        // no error.
        std::filesystem::create_directories(dir, ec);
        if (ec) return false;
    }
    return true;
}
