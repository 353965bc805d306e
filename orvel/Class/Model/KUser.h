#pragma once

#include <json/value.h>

#include <memory>
#include <mutex>
#include <string>

// The logged-in platform user ("" in uid: nobody is logged in) and, in class operations, the remembered
// accounts. The fields are safe from any thread (the background reports read oldUid); the class operations
// run on the main thread.
//
// Remembered accounts live in the user default "users": a list, newest first, of lower-case hexadecimal
// records, each "oldUid|name|password" under the AES-128 hexadecimal cipher. New records use a key and IV
// made once per installation and kept in the secret store; records of earlier versions, under the build's old
// key and IV texts, are still read and are rewritten under the installation's key at the next write of the
// list. The older list "userList" (triple DES) is only read, once, and removed.
class KUser {
  public:
    static std::shared_ptr<KUser> shareInstance();

    std::string uid() const;
    void setUid(const std::string& value);
    std::string oldUid() const;
    void setOldUid(const std::string& value);
    std::string name() const;
    void setName(const std::string& value);
    std::string password() const;
    void setPassword(const std::string& value);
    std::string phone() const;
    void setPhone(const std::string& value);
    std::string timestamp() const;
    void setTimestamp(const std::string& value);
    std::string sign() const;
    void setSign(const std::string& value);

    // Remembers the account first in the list, in place of every record of that name. False, with nothing
    // changed, when oldUid or the name holds a "|" (the record could not be read back) or the cipher fails.
    static bool saveUser(const std::string& oldUid, const std::string& name, const std::string& password);
    // Gives the first record of that name the new password; false, with nothing changed, without one.
    static bool updateLoginUser(const std::string& name, const std::string& password);
    // The records under "users" (null when none), after migrating the older "userList".
    static Json::Value getUserList();
    // Every record that opens as {"userid", "username", "password"}, in list order.
    static Json::Value getNewUserList();
    // Does nothing: remembered accounts are only replaced.
    static void deleteLoginUser(const std::string& name) {}

    // The generic attribute of the secret-store item that holds the installation's record key and IV.
    static constexpr const char* kRecordKeyItem = "orvel.rememberedAccounts";

    struct Key {
      private:
        Key() = default;
        friend class KUser;
    };
    explicit KUser(Key) {}

  private:
    std::string get(const std::string& field) const;
    void set(std::string& field, const std::string& value);

    mutable std::mutex mutex_;
    std::string uid_, oldUid_, name_, password_, phone_, timestamp_, sign_;
};
