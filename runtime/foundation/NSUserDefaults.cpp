#include "runtime/foundation/NSUserDefaults.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static NSUserDefaults* defaults = new NSUserDefaults();
    return *defaults;
}

NSUserDefaults::NSUserDefaults() {
    Json::Value languages(Json::arrayValue);
    languages.append("en");
    global_["AppleLanguages"] = languages;
}

std::string NSUserDefaults::storePath() {
    return NSPreferencesDirectory() + "/" + kStoreFileName;
}

void NSUserDefaults::loadIfNeeded() {
    std::string path = storePath();
    if (path == loadedPath_) return;
    loadedPath_ = path;
    app_ = Json::Value(Json::objectValue);

    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing stored yet
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string all = text.str(), errors;
    Json::Value parsed;
    bool ok = false;
    try {
        ok = reader->parse(all.data(), all.data() + all.size(), &parsed, &errors) && parsed.isObject();
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) {
        app_ = parsed;
        return;
    }
    // Keep the unreadable file aside rather than overwrite it with the next change.
    std::error_code ec;
    std::filesystem::rename(path, path + ".bad", ec);
    NSLog("NSUserDefaults: %s is unreadable, moved to %s.bad", path.c_str(), path.c_str());
}

bool NSUserDefaults::persist() {
    std::error_code ec;
    std::filesystem::create_directories(NSPreferencesDirectory(), ec);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    std::string text = Json::writeString(builder, app_);
    std::string temporary = loadedPath_ + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !(out.flush())) {
            NSLog("NSUserDefaults: cannot write %s", temporary.c_str());
            return false;
        }
    }
    std::filesystem::rename(temporary, loadedPath_, ec);
    if (ec) {
        NSLog("NSUserDefaults: cannot replace %s", loadedPath_.c_str());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

Json::Value NSUserDefaults::lookup(const std::string& key) {
    loadIfNeeded();
    for (const Json::Value* domain : {&app_, &global_, &registered_}) {
        if (domain->isMember(key)) return (*domain)[key];
    }
    return Json::Value();
}

Json::Value NSUserDefaults::objectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    return lookup(key);
}

void NSUserDefaults::setObject(const Json::Value& value, const std::string& key) {
    if (value.isNull()) return removeObjectForKey(key);
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    app_[key] = value;
    persist();
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (!app_.isMember(key)) return;
    app_.removeMember(key);
    persist();
}

std::string NSUserDefaults::stringForKey(const std::string& key) {
    Json::Value v = objectForKey(key);
    if (v.isString()) return v.asString();
    if (v.isBool()) return v.asBool() ? "1" : "0";
    if (v.isIntegral()) return v.isUInt64() ? std::to_string(v.asUInt64()) : std::to_string(v.asInt64());
    if (v.isDouble()) {
        std::ostringstream text;
        text << v.asDouble();
        return text.str();
    }
    return "";
}

long long NSUserDefaults::integerForKey(const std::string& key) {
    Json::Value v = objectForKey(key);
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isIntegral()) return v.isInt64() ? v.asInt64() : static_cast<long long>(v.asUInt64());
    if (v.isDouble()) {
        double d = v.asDouble();
        if (d != d) return 0;
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return static_cast<long long>(d);
    }
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) {
    Json::Value v = objectForKey(key);
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isNumeric()) return v.asDouble();
    if (v.isString()) return std::strtod(v.asCString(), nullptr);
    return 0;
}

bool NSUserDefaults::boolForKey(const std::string& key) {
    Json::Value v = objectForKey(key);
    if (v.isBool()) return v.asBool();
    if (v.isNumeric()) return v.asDouble() != 0;
    if (v.isString()) {
        std::string s = v.asString();
        if (strcasecmp(s.c_str(), "yes") == 0 || strcasecmp(s.c_str(), "true") == 0) return true;
        return std::strtod(s.c_str(), nullptr) != 0;
    }
    return false;
}

Json::Value NSUserDefaults::arrayForKey(const std::string& key) {
    Json::Value v = objectForKey(key);
    return v.isArray() ? v : Json::Value();
}

Json::Value NSUserDefaults::dictionaryForKey(const std::string& key) {
    Json::Value v = objectForKey(key);
    return v.isObject() ? v : Json::Value();
}

void NSUserDefaults::registerDefaults(const Json::Value& dictionary) {
    if (!dictionary.isObject()) return;
    std::lock_guard lock(mutex_);
    for (const auto& key : dictionary.getMemberNames()) registered_[key] = dictionary[key];
}

void NSUserDefaults::setGlobalDomainValue(const Json::Value& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (value.isNull()) {
        global_.removeMember(key);
    } else {
        global_[key] = value;
    }
}

bool NSUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return persist();
}

Json::Value NSUserDefaults::dictionaryRepresentation() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    Json::Value all(Json::objectValue);
    for (const Json::Value* domain : {&registered_, &global_, &app_}) {
        for (const auto& key : domain->getMemberNames()) all[key] = (*domain)[key];
    }
    return all;
}
