/*
 * Finds files inside one folder and gives its Info.plist as JSON. A lookup joins folder, name and
 * type, refuses parts that could climb out, then checks the resolved location on disk. The
 * dictionary goes through the same lookup, so the same limits hold for it, and its result is kept
 * in the object.
 */
#include "runtime/foundation/NSBundle.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// A relative path of plain parts only.
bool isPlainRelative(const std::string& path) {
    // Empty passes because an omitted folder is allowed; an absolute part must not, since joining
    // it with / would replace the bundle path.
    if (path.empty()) return true;
    fs::path p(path);
    if (p.is_absolute() || path.find('\0') != std::string::npos) return false;
    for (const auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

// True when `inner` (existing) lies inside the folder `outer` once links are resolved.
bool staysInside(const fs::path& outer, const fs::path& inner) {
    std::error_code ec;
    fs::path root = fs::canonical(outer, ec);
    if (ec) return false;
    fs::path real = fs::canonical(inner, ec);
    if (ec) return false;
    // Compares whole components, not characters, so /app/res does not count as holding
    // /app/res2/a.png.
    auto r = root.begin(), i = real.begin();
    for (; r != root.end(); ++r, ++i)
        if (i == real.end() || *r != *i) return false;
    return true;
}

}  // namespace

NSBundle::NSBundle(std::string path) : path_(std::move(path)) {}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    // One object per main-bundle path, so the information is read once.
    static std::mutex mutex;
    static auto* bundles = new std::map<std::string, std::shared_ptr<NSBundle>>();
    std::string path = NSMainBundlePath();
    std::lock_guard lock(mutex);
    auto& bundle = (*bundles)[path];
    if (!bundle) bundle = std::make_shared<NSBundle>(path);
    return bundle;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return nullptr;
    return std::make_shared<NSBundle>(path);
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type,
                                      const std::string& folder) const {
    if (name.empty() || path_.empty()) return "";
    // "Info" with "plist" gives "Info.plist".
    std::string file = type.empty() ? name : name + "." + type;
    if (!isPlainRelative(folder) || !isPlainRelative(file)) return "";
    fs::path full = fs::path(path_);
    if (!folder.empty()) full /= folder;
    full /= file;
    std::error_code ec;
    if (!fs::exists(full, ec) || !staysInside(path_, full)) return "";
    return full.string();
}

Json::Value NSBundle::infoDictionary() const {
    // A missing or unparsable file also counts as read: the empty object stays for this bundle's
    // life, even if the file appears later.
    std::call_once(infoOnce_, [this] {
        info_ = Json::Value(Json::objectValue);
        std::string file = pathForResource("Info", "plist");
        if (file.empty()) return;
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Json::Value list;
        if (PropertyList::parse(text.str(), list) && list.isObject()) info_ = list;
    });
    return info_;
}

Json::Value NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    // The temporary dictionary lives until the return value has been copied from the member
    // reference.
    return qz::json::member(infoDictionary(), key);
}
