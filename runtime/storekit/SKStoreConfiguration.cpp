#include "runtime/storekit/SKStoreConfiguration.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <iterator>

#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/storekit/SKError.h"

namespace {

bool onlyKeys(const Json::Value& object, std::initializer_list<const char*> allowed, std::string& unknown) {
    for (const std::string& key : object.getMemberNames()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) {
            unknown = key;
            return false;
        }
    }
    return true;
}

bool parseProduct(const std::string& id, const Json::Value& entry, SKStoreConfiguration::Product& product,
                  std::string& error) {
    const std::string where = "product \"" + id + "\": ";
    if (id.empty()) return error = "a product has an empty identifier", false;
    if (!entry.isObject()) return error = where + "not an object", false;
    std::string unknown;
    if (!onlyKeys(entry, {"outcome", "receipt", "receiptLength", "errorCode", "restorable"}, unknown)) {
        return error = where + "unknown key \"" + unknown + "\"", false;
    }
    const Json::Value& outcome = entry["outcome"];
    if (!outcome.isString()) return error = where + "\"outcome\" must be a text", false;
    const std::string kind = outcome.asString();
    const bool purchased = kind == "purchased", failed = kind == "failed";
    if (!purchased && !failed && kind != "cancelled" && kind != "deferred") {
        return error = where + "unknown outcome \"" + kind +
                       "\" (purchased, failed, cancelled or deferred)", false;
    }
    if (!purchased && (entry.isMember("receipt") || entry.isMember("receiptLength"))) {
        return error = where + "only a purchased product has a receipt", false;
    }
    if (!failed && entry.isMember("errorCode")) return error = where + "only a failed product has an errorCode", false;
    if (entry.isMember("restorable") && !entry["restorable"].isBool()) {
        return error = where + "\"restorable\" must be true or false", false;
    }

    product.identifier = id;
    product.restorable = entry.get("restorable", false).asBool();
    if (purchased) {
        const Json::Value& receipt = entry["receipt"];
        const Json::Value& length = entry["receiptLength"];
        if (!receipt.isNull() && !length.isNull()) {
            return error = where + "give either \"receipt\" or \"receiptLength\"", false;
        }
        if (!receipt.isNull()) {
            if (!receipt.isString() || receipt.asString().empty() ||
                receipt.asString().size() > SKStoreConfiguration::kMaxReceiptLength) {
                return error = where + "\"receipt\" must be a non-empty text of at most 1 MiB", false;
            }
            const std::string bytes = receipt.asString();
            product.outcome = SKPaymentQueue::Outcome::purchasedWithReceipt({bytes.begin(), bytes.end()});
        } else if (!length.isNull()) {
            if (!length.isIntegral() || length.asLargestInt() < 1 ||
                length.asLargestInt() > Json::LargestInt(SKStoreConfiguration::kMaxReceiptLength)) {
                return error = where + "\"receiptLength\" must be a whole number from 1 to 1048576", false;
            }
            product.outcome = SKPaymentQueue::Outcome::purchased(std::size_t(length.asLargestInt()));
        } else {
            product.outcome = SKPaymentQueue::Outcome::purchased(64);
        }
    } else if (failed) {
        const Json::Value& code = entry["errorCode"];
        if (!code.isNull() && !code.isInt()) return error = where + "\"errorCode\" must be a whole number", false;
        product.outcome = SKPaymentQueue::Outcome::failed(code.isNull() ? SKErrorUnknown : code.asInt());
    } else if (kind == "cancelled") {
        product.outcome = SKPaymentQueue::Outcome::cancelled();
    } else {
        product.outcome = SKPaymentQueue::Outcome::pending(SKPaymentTransactionStateDeferred);
    }
    return true;
}

}  // namespace

std::string SKStoreConfiguration::filePath() {
    return NSLibraryDirectory() + "/StoreKit/products.json";
}

bool SKStoreConfiguration::parse(std::string_view text, Catalogue& catalogue, std::string& error) {
    Json::Value root;
    std::string errors;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
    }
    if (!ok) {
        while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
        return error = "not valid JSON: " + errors, false;
    }
    if (!root.isObject()) return error = "the file must hold one JSON object", false;
    std::string unknown;
    if (!onlyKeys(root, {"canMakePayments", "products"}, unknown)) {
        return error = "unknown key \"" + unknown + "\"", false;
    }
    Catalogue result;
    if (root.isMember("canMakePayments")) {
        if (!root["canMakePayments"].isBool()) return error = "\"canMakePayments\" must be true or false", false;
        result.canMakePayments = root["canMakePayments"].asBool();
    }
    const Json::Value& products = root["products"];
    if (!products.isObject()) return error = "\"products\" must be an object of product identifiers", false;
    for (const std::string& id : products.getMemberNames()) {
        Product product;
        if (!parseProduct(id, products[id], product, error)) return false;
        result.products.push_back(std::move(product));
    }
    catalogue = std::move(result);
    return true;
}

void SKStoreConfiguration::apply(const Catalogue& catalogue) {
    std::vector<std::string> restorable;
    for (const Product& p : catalogue.products) {
        SKPaymentQueue::setOutcomeForProduct(p.identifier, p.outcome);
        if (p.restorable) restorable.push_back(p.identifier);
    }
    SKPaymentQueue::setRestorableProducts(std::move(restorable));
    SKPaymentQueue::setCanMakePayments(catalogue.canMakePayments);
}

bool SKStoreConfiguration::loadFromHome() {
    const std::string path = filePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    Catalogue catalogue;
    if (!in && !in.eof()) {
        error = "cannot be read";
    } else if (parse(text, catalogue, error)) {
        apply(catalogue);
        NSLog("SKPaymentQueue: %zu products from %s", catalogue.products.size(), path.c_str());
        return true;
    }
    NSLog("SKPaymentQueue: %s is ignored, the store sells nothing: %s", path.c_str(), error.c_str());
    return false;
}
