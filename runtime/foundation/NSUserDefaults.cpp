/*
 * Serves settings from three in-memory JSON objects and mirrors one of them, app_, to a file.
 * Methods that touch those objects hold mutex_, taken directly or through objectForKey, while the
 * private helpers expect it already held. Work on app_ runs in a fixed order: loadIfNeeded picks
 * the file for the current home, the object is read or changed, then persist writes the whole of
 * it to loadedPath_. The typed getters convert a copy after objectForKey has released the lock.
 */
#include "runtime/foundation/NSUserDefaults.h"

#include <fstream>
#include <sstream>

#include "runtime/foundation/AtomicFile.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    // Allocated once and not deleted, so code running during process exit can still use the
    // reference.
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
    // loadedPath_ starts empty and a store path contains at least a slash, so the first call
    // loads. Later calls return here until the home directory changes.
    if (path == loadedPath_) return;
    // Set before reading, so a missing or unreadable file is not tried again on each call and
    // persist already has its target.
    loadedPath_ = path;
    app_ = Json::Value(Json::objectValue);

    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing stored yet
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    Json::Value parsed;
    if (qz::json::parse(text.str(), parsed) && parsed.isObject()) {
        app_ = parsed;
        return;
    }
    // Keep the unreadable file aside rather than overwrite it with the next change.
    moveFileAside(path);
    NSLog("NSUserDefaults: %s is unreadable, moved to %s.bad", path.c_str(), path.c_str());
}

// Needs loadIfNeeded first, since it writes to loadedPath_. A failed write leaves the change in
// app_, where reads still see it and the next persist tries again.
bool NSUserDefaults::persist() {
    if (writeFileAtomically(loadedPath_, qz::json::writePretty(app_), 0600)) return true;
    NSLog("NSUserDefaults: cannot write %s", loadedPath_.c_str());
    return false;
}

Json::Value NSUserDefaults::lookup(const std::string& key) {
    loadIfNeeded();
    // The order is the precedence. With "AppleLanguages" in both app_ and global_, the value in
    // app_ is returned.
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
    // Must come before the lock: removeObjectForKey takes mutex_ itself, and std::mutex cannot be
    // locked twice by one thread.
    if (value.isNull()) return removeObjectForKey(key);
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    app_[key] = value;
    persist();
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // An absent key changes nothing, so the file is not rewritten.
    if (!app_.isMember(key)) return;
    app_.removeMember(key);
    persist();
}

bool NSUserDefaults::removeObjectForKey(const std::string& key, const Json::Value& ifEqualTo) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // find yields a null pointer for an absent key and inserts nothing, so an absent key differs
    // from one that holds a JSON null.
    const Json::Value* stored = app_.find(key.data(), key.data() + key.size());
    if (!stored || *stored != ifEqualTo) return false;
    app_.removeMember(key);
    persist();
    return true;
}

std::string NSUserDefaults::stringForKey(const std::string& key) {
    return qz::json::stringValue(objectForKey(key));
}

long long NSUserDefaults::integerForKey(const std::string& key) {
    return qz::json::longLongValue(objectForKey(key));
}

double NSUserDefaults::doubleForKey(const std::string& key) {
    return qz::json::doubleValue(objectForKey(key));
}

bool NSUserDefaults::boolForKey(const std::string& key) {
    return qz::json::boolValue(objectForKey(key));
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
    // Merges key by key: a repeated key takes the new value, and keys registered earlier stay.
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
    // Runs in the reverse order of lookup, so later domains overwrite earlier ones and the result
    // agrees with what objectForKey returns.
    for (const Json::Value* domain : {&registered_, &global_, &app_}) {
        for (const auto& key : domain->getMemberNames()) all[key] = (*domain)[key];
    }
    return all;
}
