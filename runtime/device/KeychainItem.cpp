/*
 * Stores the items as one JSON object keyed by the generic attribute, each item being an object of
 * text fields. Every read and write loads the whole file; a write changes that copy in memory and
 * puts the whole file back. The mutex is held from load to write, so two writers in this process
 * cannot lose each other's changes.
 */
#include "runtime/device/KeychainItem.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "runtime/foundation/AtomicFile.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSPathUtilities.h"

namespace {

std::mutex& storeMutex() {
    static auto* m = new std::mutex();
    return *m;
}

// With the store mutex held. An unreadable store is kept aside and reads as empty.
Json::Value load() {
    std::string path = KeychainItem::storePath();
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, as before the first write, counts as empty and is not moved
    // aside.
    if (!in) return Json::Value(Json::objectValue);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    Json::Value store;
    // Valid JSON that is not an object is also moved aside, since the callers look items up by
    // name.
    if (qz::json::parse(text.str(), store) && store.isObject()) return store;
    moveFileAside(path);
    return Json::Value(Json::objectValue);
}

}  // namespace

std::string KeychainItem::storePath() {
    return NSLibraryDirectory() + "/Keychains/" + kStoreFileName;
}

KeychainItem::KeychainItem(std::string generic) : generic_(std::move(generic)) {}

std::string KeychainItem::read(const char* field) const {
    std::lock_guard lock(storeMutex());
    const Json::Value store = load();
    const Json::Value& v = qz::json::path(store, {generic_, field});
    // A value of another JSON type reads as empty text, so callers cannot tell it from an absent
    // field.
    return v.isString() ? v.asString() : "";
}

bool KeychainItem::write(const char* field, const std::string& value) {
    std::lock_guard lock(storeMutex());
    Json::Value store = load();
    // Indexing creates the item and the field when they are absent; the item's other fields stay
    // as loaded.
    store[generic_][field] = value;
    return writeFileAtomically(storePath(), qz::json::writePretty(store), 0600);
}

std::string KeychainItem::secret() const { return read("secret"); }
std::string KeychainItem::account() const { return read("account"); }
std::string KeychainItem::label() const { return read("label"); }
std::string KeychainItem::description() const { return read("description"); }
bool KeychainItem::setSecret(const std::string& value) { return write("secret", value); }
bool KeychainItem::setAccount(const std::string& value) { return write("account", value); }
bool KeychainItem::setLabel(const std::string& value) { return write("label", value); }
bool KeychainItem::setDescription(const std::string& value) { return write("description", value); }

bool KeychainItem::resetKeychainItem() {
    std::lock_guard lock(storeMutex());
    Json::Value store = load();
    // Deleting an absent item succeeds without writing the file.
    if (!store.isMember(generic_)) return true;
    store.removeMember(generic_);
    return writeFileAtomically(storePath(), qz::json::writePretty(store), 0600);
}
