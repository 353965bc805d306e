#pragma once

#include <string>

// One generic-password item of the device's secret store, found by its generic attribute. An absent item
// reads as empty texts; the first write creates it. Every item lives in one file under the home
// (Library/Keychains/, mode 0600, replaced atomically); every read goes to the file, so two objects for the
// same item always agree. An unreadable file is moved aside. Nothing of the store is logged. Safe from any
// thread.
class KeychainItem {
  public:
    static constexpr const char* kStoreFileName = "generic-passwords.json";
    static std::string storePath();

    explicit KeychainItem(std::string generic);

    const std::string& generic() const { return generic_; }
    std::string secret() const;
    std::string account() const;
    std::string label() const;
    std::string description() const;
    // False when the store cannot be written.
    bool setSecret(const std::string& value);
    bool setAccount(const std::string& value);
    bool setLabel(const std::string& value);
    bool setDescription(const std::string& value);
    // Deletes the item.
    bool resetKeychainItem();

  private:
    std::string read(const char* field) const;
    bool write(const char* field, const std::string& value);

    std::string generic_;
};
