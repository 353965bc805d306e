#pragma once
// What the store stand-in sells, read from a file in the home, so that a headless host can run a game's
// purchase flow: Library/StoreKit/products.json, one JSON object:
//
//   {
//     "canMakePayments": true,                                   optional, default true
//     "products": {
//       "com.example.gold": { "outcome": "purchased", "receipt": "text", "restorable": true },
//       "com.example.gem":  { "outcome": "purchased", "receiptLength": 128 },
//       "com.example.box":  { "outcome": "failed", "errorCode": 5 },
//       "com.example.cape": { "outcome": "cancelled" },
//       "com.example.hat":  { "outcome": "deferred" }
//     }
//   }
//
// outcome: "purchased" (receipt: its bytes as text, or receiptLength: that many made-up bytes, default 64),
// "failed" (errorCode: the store's error code, default 0), "cancelled" (failed with code 2), or "deferred"
// (stays deferred). restorable (default false): a restore returns the product. Anything else in the file
// (an unknown key, a wrong kind, an empty identifier) makes it bad: a bad file is reported and ignored as a
// whole, so the store then sells nothing, as without a file.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/storekit/SKPaymentQueue.h"

class SKStoreConfiguration {
  public:
    static constexpr std::size_t kMaxReceiptLength = 1 << 20;

    struct Product {
        std::string identifier;
        SKPaymentQueue::Outcome outcome;
        bool restorable = false;
    };
    struct Catalogue {
        bool canMakePayments = true;
        std::vector<Product> products;
    };

    // Path of the file for the current home.
    static std::string filePath();
    // False with a reason (naming the product at fault) for anything the format does not allow.
    static bool parse(std::string_view text, Catalogue& catalogue, std::string& error);
    // Reads the current home's file and hands it to the store. Without a file nothing changes (true). A bad
    // or unreadable file is logged with its reason and changes nothing (false).
    static bool loadFromHome();
    static void apply(const Catalogue& catalogue);
};
