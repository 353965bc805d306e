#pragma once

#include <json/json.h>

#include <mutex>
#include <string>

// The application's user defaults. Values are JSON values (text, numbers, booleans, arrays, dictionaries).
// A read looks in the application's own domain, then in the device's global domain (settings such as
// "AppleLanguages", which the device owns), then in the registered defaults. The application's domain is
// kept in one file under home/Library/Preferences/ (mode 0600, replaced atomically) and written through on every change, so nothing is lost
// when the process ends; it is read again when the home changes. Safe from any thread.
class NSUserDefaults {
  public:
    static constexpr const char* kStoreFileName = "standardUserDefaults.json";

    static NSUserDefaults& standardUserDefaults();
    // home/Library/Preferences/standardUserDefaults.json of the current home.
    static std::string storePath();

    // Null when absent.
    Json::Value objectForKey(const std::string& key);
    // A null value removes the key.
    void setObject(const Json::Value& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Removes the key only while the application's domain holds exactly `ifEqualTo` under it, in one step, so a
    // value stored meanwhile by another thread survives. True when it was removed.
    bool removeObjectForKey(const std::string& key, const Json::Value& ifEqualTo);

    // Loose reads (runtime/foundation/JsonValue.h): stringValue, longLongValue, doubleValue, boolValue.
    std::string stringForKey(const std::string& key);
    long long integerForKey(const std::string& key);
    double doubleForKey(const std::string& key);
    bool boolForKey(const std::string& key);
    // Null unless the value is of that kind.
    Json::Value arrayForKey(const std::string& key);
    Json::Value dictionaryForKey(const std::string& key);

    // Values used when no domain holds the key; never stored.
    void registerDefaults(const Json::Value& dictionary);
    // The device's setting `key` (for example "AppleLanguages"); a null value removes it. Not stored in the
    // application's file. "AppleLanguages" is ["en"] until set.
    void setGlobalDomainValue(const Json::Value& value, const std::string& key);

    // Writes the application's domain again; false when the file cannot be written.
    bool synchronize();
    // Every key visible to reads, with its value.
    Json::Value dictionaryRepresentation();

  private:
    NSUserDefaults();
    // With mutex_ held: makes sure the application's domain of the current home is loaded.
    void loadIfNeeded();
    bool persist();
    Json::Value lookup(const std::string& key);

    std::mutex mutex_;
    std::string loadedPath_;
    Json::Value app_{Json::objectValue};
    Json::Value global_{Json::objectValue};
    Json::Value registered_{Json::objectValue};
};
