#pragma once

#include <json/value.h>

#include <memory>
#include <mutex>
#include <string>

// A folder of read-only resources. Lookups never leave the bundle: names with absolute paths or ".." parts,
// and files reached through links that point outside, are not found. Safe from any thread.
class NSBundle {
  public:
    static constexpr const char* kInfoPlist = "Info.plist";

    // The application's bundle (NSMainBundlePath()).
    static std::shared_ptr<NSBundle> mainBundle();
    // Null when `path` is no folder.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

    const std::string& bundlePath() const { return path_; }
    // The file name + "." + type (just the name when the type is empty), in `folder` of the bundle when given;
    // "" when absent or outside the bundle.
    std::string pathForResource(const std::string& name, const std::string& type,
                                const std::string& folder = "") const;
    // Info.plist as a JSON object (typed leaves), read once; an empty object when missing or unreadable.
    Json::Value infoDictionary() const;
    // Null when absent.
    Json::Value objectForInfoDictionaryKey(const std::string& key) const;

    explicit NSBundle(std::string path);

  private:
    std::string path_;
    mutable std::once_flag infoOnce_;
    mutable Json::Value info_;
};
