#pragma once

#include <string>
#include <utility>
#include <vector>

// What the payment provider stand-ins were handed and what they gave back, one record per hand-over in the
// order they happened, across all four providers, so that tests and driver scripts can check what a screen
// or the facade passed. Main thread only; cleared by PaymentProviders::reset.
class ProviderRecords {
  public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Record {
        std::string provider;   // "wallet", "tenpay", "card", "wechat"
        std::string operation;  // e.g. "pay", "register", "store-page", "handle-url", "result"
        Fields fields;          // in the order the provider takes them
        // "wallet pay order=... scheme=...": one line, values as they stand (line breaks shown as \n).
        std::string text() const;
        bool operator==(const Record&) const = default;
    };

    static void add(std::string provider, std::string operation, Fields fields);
    static const std::vector<Record>& all();
    static std::vector<Record> of(const std::string& provider);
    // One line per record, each ending in "\n".
    static std::string text();
    static void clear();
};
