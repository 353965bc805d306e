/*
 * Holds the logged-in user's fields behind one mutex and keeps the remembered accounts as
 * enciphered records in the user defaults. Both writers pass the stored list through rewrite,
 * which opens each record, lets the caller drop, keep or replace it, and seals older ones again;
 * the finished list is then stored in a single call. Keys are loaded anew for each operation: open
 * tries them in a fixed order, while seal uses just the writing key. Reading goes through
 * getUserList, so the older list is moved over before the records are looked at.
 */
#include "orvel/Class/Model/KUser.h"

#include <optional>
#include <string_view>

#include "orvel/Class/Public/EncryptCommon/KDESBase64.h"
#include "orvel/libs/AES128Hex.h"
#include "qz/BuildSettings.h"
#include "runtime/device/KeychainItem.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSUserDefaults.h"

namespace {
constexpr const char* kUsers = "users";
constexpr const char* kUserList = "userList";

struct RecordKey {
    std::string key, iv;
};

// The installation's key and IV (16 bytes each, kept as 64 hexadecimal digits), made on first use. Nothing
// when the secret store cannot keep one.
std::optional<RecordKey> installationKey() {
    // A stored secret that does not read as exactly 32 bytes is treated like a missing one, and a
    // new key and IV take its place.
    KeychainItem item(KUser::kRecordKeyItem);
    if (auto bytes = AES128Hex::stringToHexData(item.secret()); bytes && bytes->size() == 32)
        return RecordKey{bytes->substr(0, 16), bytes->substr(16)};
    std::string bytes = Crypto::randomBytes(32);
    // The secret must be stored before the pair is handed out: a record sealed under a pair that
    // was not kept could not be opened at the next start.
    if (bytes.size() != 32 || !item.setSecret(Crypto::hex(bytes))) return std::nullopt;
    return RecordKey{bytes.substr(0, 16), bytes.substr(16)};
}

// The build's texts, first 16 bytes of each (the cipher's rule for longer texts).
RecordKey settingsKey() {
    return {qz::settings::kStoredAccountKey, qz::settings::kStoredAccountIv};
}

// The keys of one operation. Without an installation key the settings key also writes, so accounts
// can still be remembered when the secret store fails.
struct Keys {
    std::optional<RecordKey> installation;
    const RecordKey& writing() const { return installation ? *installation : settings; }
    RecordKey settings = settingsKey();
};

struct Record {
    std::string oldUid, name, password;
    // Set by open; tells rewrite that the stored text may stay as it is.
    bool underWritingKey = false;
};

// A record opens only when it deciphers to UTF-8 that ends in the 1 to 16 bytes of zero fill and holds three
// fields; a wrong key almost never gives that. The third field is the rest after the second "|".
std::optional<Record> parse(const std::string& plain) {
    // For the 8 bytes "7|bob|pw" in a 16-byte block, the last non-zero byte is at 7, so body is 8
    // and fill is 8. Text that fills its last block needs a whole extra block of zeros, which is
    // why 16 is allowed and 0 is not.
    std::size_t end = plain.find_last_not_of('\0');
    std::size_t body = end == std::string::npos ? 0 : end + 1;
    std::size_t fill = plain.size() - body;
    if (fill < 1 || fill > 16) return std::nullopt;
    std::string_view text(plain.data(), body);
    if (text.find('\0') != std::string_view::npos || !qz::json::isValidUtf8(text)) return std::nullopt;
    std::size_t first = text.find('|');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = text.find('|', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // "7|bob|p|w" has its separators at 1 and 5, which gives "7", "bob" (3 bytes from 2) and
    // "p|w". A "|" in the password therefore survives, but one in either earlier field would shift
    // the split.
    return Record{std::string(text.substr(0, first)), std::string(text.substr(first + 1, second - first - 1)),
                  std::string(text.substr(second + 1))};
}

std::optional<Record> openUnder(const Json::Value& value, const RecordKey& key) {
    if (!value.isString()) return std::nullopt;
    auto plain = AES128Hex::AES128DecryptData(value.asString(), key.key, key.iv);
    if (!plain) return std::nullopt;
    return parse(*plain);
}

// Tries the writing key first, then the rules under which earlier versions wrote: the settings' first 16
// bytes, then all-zero fields.
std::optional<Record> open(const Json::Value& value, const Keys& keys) {
    if (keys.installation) {
        if (auto record = openUnder(value, *keys.installation)) {
            record->underWritingKey = true;
            return record;
        }
    }
    if (auto record = openUnder(value, keys.settings)) {
        // When the settings key is also the writing key, its records are already current and need
        // no new seal.
        record->underWritingKey = !keys.installation;
        return record;
    }
    // The flag stays false here, so such a record is sealed again at the next rewrite.
    return openUnder(value, RecordKey{});
}

std::optional<std::string> seal(const std::string& oldUid, const std::string& name,
                                const std::string& password, const Keys& keys) {
    const RecordKey& key = keys.writing();
    return AES128Hex::AES128Encrypt(oldUid + "|" + name + "|" + password, key.key, key.iv);
}

// The stored list with `replace` applied to each record that opens, and every record that opened under an
// older key sealed again under the writing key. Records that do not open stay as they are.
template <class Replace>
Json::Value rewrite(const Json::Value& list, const Keys& keys, Replace replace) {
    // The answer of replace has three forms: no value drops the record, a null JSON value keeps
    // it, and anything else is stored in its place. A stored value that is not a list gives an
    // empty one.
    Json::Value out(Json::arrayValue);
    if (!list.isArray()) return out;
    for (const auto& value : list) {
        auto record = open(value, keys);
        if (!record) {
            out.append(value);
            continue;
        }
        std::optional<Json::Value> kept = replace(*record);
        if (!kept) continue;
        if (kept->isNull()) {
            if (record->underWritingKey) {
                out.append(value);
                continue;
            }
            auto sealed = seal(record->oldUid, record->name, record->password, keys);
            // When sealing fails, the old text stays, because it can still be opened under its
            // older key.
            out.append(sealed ? Json::Value(*sealed) : value);
            continue;
        }
        out.append(*kept);
    }
    return out;
}

void migrateUserList() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    Json::Value old = defaults.objectForKey(kUserList);
    if (old.isNull()) return;
    // Only the first entry of the older list is carried over.
    const Json::Value& first = qz::json::element(old, 0);
    if (first.isObject()) {
        auto read = [&first](const char* field) {
            // The 1 selects deciphering. A field that cannot be read comes back as "", so the
            // check below skips an entry without a usable name or password; an empty uid is
            // accepted.
            return KDESBase64::TripleDES(qz::json::stringValue(qz::json::member(first, field)), 1,
                                         qz::settings::kStoredAccountKey);
        };
        std::string uid = read("userid"), name = read("username"), password = read("password");
        if (!name.empty() && !password.empty()) KUser::saveUser(uid, name, password);
    }
    // With the key gone, later calls return at the null check above. saveUser does not call
    // getUserList, so the migration cannot start itself again.
    defaults.removeObjectForKey(kUserList);
}
}  // namespace

// The local static is initialised once, even when several threads make the first call together.
std::shared_ptr<KUser> KUser::shareInstance() {
    // Never destroyed: background reports may read it while the process exits.
    static auto* instance = new std::shared_ptr<KUser>(std::make_shared<KUser>(Key()));
    return *instance;
}

std::string KUser::get(const std::string& field) const {
    // The returned copy is made before the lock is released, so a concurrent set cannot change the
    // text halfway through. The lock covers one field at a time: two getters in a row may see
    // values from before and after a login.
    std::lock_guard lock(mutex_);
    return field;
}

void KUser::set(std::string& field, const std::string& value) {
    std::lock_guard lock(mutex_);
    field = value;
}

std::string KUser::uid() const {
    return get(uid_);
}
void KUser::setUid(const std::string& value) {
    set(uid_, value);
}
std::string KUser::oldUid() const {
    return get(oldUid_);
}
void KUser::setOldUid(const std::string& value) {
    set(oldUid_, value);
}
std::string KUser::name() const {
    return get(name_);
}
void KUser::setName(const std::string& value) {
    set(name_, value);
}
std::string KUser::password() const {
    return get(password_);
}
void KUser::setPassword(const std::string& value) {
    set(password_, value);
}
std::string KUser::phone() const {
    return get(phone_);
}
void KUser::setPhone(const std::string& value) {
    set(phone_, value);
}
std::string KUser::timestamp() const {
    return get(timestamp_);
}
void KUser::setTimestamp(const std::string& value) {
    set(timestamp_, value);
}
std::string KUser::sign() const {
    return get(sign_);
}
void KUser::setSign(const std::string& value) {
    set(sign_, value);
}

bool KUser::saveUser(const std::string& oldUid, const std::string& name, const std::string& password) {
    // The password needs no such check, since parse takes everything after the second "|" as the
    // password.
    if (oldUid.find('|') != std::string::npos || name.find('|') != std::string::npos) return false;
    Keys keys{installationKey()};
    // Sealed before the list is touched, so a cipher failure leaves the defaults unchanged.
    auto record = seal(oldUid, name, password, keys);
    if (!record) return false;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    Json::Value list =
        rewrite(defaults.objectForKey(kUsers), keys, [&name](const Record& r) -> std::optional<Json::Value> {
            // Drops every record of this name, duplicates included; the new record goes in front
            // below.
            if (r.name == name) return std::nullopt;
            return Json::Value();
        });
    Json::Value out(Json::arrayValue);
    out.append(*record);
    for (auto& value : list) out.append(std::move(value));
    defaults.setObject(out, kUsers);
    return true;
}

bool KUser::updateLoginUser(const std::string& name, const std::string& password) {
    Keys keys{installationKey()};
    auto& defaults = NSUserDefaults::standardUserDefaults();
    bool found = false, failed = false;
    Json::Value list =
        rewrite(defaults.objectForKey(kUsers), keys, [&](const Record& r) -> std::optional<Json::Value> {
            // After the first match, later records of the same name are kept with their old
            // password.
            if (found || r.name != name) return Json::Value();
            found = true;
            auto sealed = seal(r.oldUid, name, password, keys);
            if (!sealed) {
                failed = true;
                return Json::Value();
            }
            return Json::Value(*sealed);
        });
    // Nothing is stored on this path, so records that rewrite sealed again are discarded too and
    // wait for the next successful write.
    if (!found || failed) return false;
    defaults.setObject(list, kUsers);
    return true;
}

Json::Value KUser::getUserList() {
    migrateUserList();
    return NSUserDefaults::standardUserDefaults().arrayForKey(kUsers);
}

Json::Value KUser::getNewUserList() {
    Json::Value list = getUserList();
    Keys keys{installationKey()};
    Json::Value out(Json::arrayValue);
    if (!list.isArray()) return out;
    for (const auto& value : list) {
        auto record = open(value, keys);
        // Skipped records make this list shorter than the one from getUserList, so an index into
        // one must not be used on the other. Opening here does not seal older records again.
        if (!record) continue;
        Json::Value entry(Json::objectValue);
        entry["userid"] = record->oldUid;
        entry["username"] = record->name;
        entry["password"] = record->password;
        out.append(std::move(entry));
    }
    return out;
}
