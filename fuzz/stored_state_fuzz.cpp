// libFuzzer target: the readers of files the host keeps in the home: the user defaults file and the store
// stand-in's state file. Whatever they hold, the reads answer, and a later write leaves a readable file.

#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/storekit/SKPaymentQueue.h"
#include "runtime/storekit/SKStoreConfiguration.h"

namespace fs = std::filesystem;

namespace {

// Two homes in turn, so that each input is read afresh.
std::string nextHome() {
    // The xor flips the number between 1 and 0, so the calls use home1, home0, home1 and so on.
    static int turn = 0;
    const std::string home = qzfuzz::scratch() + "/home" + std::to_string(turn ^= 1);
    std::error_code ec;
    // Clears what this home held two turns ago. The home has to be set before the layout is
    // created, since NSCreateHomeLayout takes no path.
    fs::remove_all(home, ec);
    NSSetHomeDirectory(home);
    qzfuzz::require(NSCreateHomeLayout());
    return home;
}

void userDefaults(std::string_view bytes) {
    nextHome();
    // The file must be in place before standardUserDefaults() is asked for, or the input would not
    // be what is read.
    qzfuzz::writeFile(NSPreferencesDirectory() + "/" + NSUserDefaults::kStoreFileName, bytes);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    const Json::Value all = defaults.dictionaryRepresentation();
    qzfuzz::require(all.isObject());
    // Every typed getter is tried on every key, whatever kind of value is stored there. The
    // answers are ignored; the calls only have to return.
    for (const std::string& key : all.getMemberNames()) {
        defaults.stringForKey(key);
        defaults.integerForKey(key);
        defaults.doubleForKey(key);
        defaults.boolForKey(key);
        defaults.arrayForKey(key);
        defaults.dictionaryForKey(key);
    }
    defaults.setObject(Json::Value("written"), "fuzz");
    qzfuzz::require(defaults.stringForKey("fuzz") == "written");
}

void storeState(std::string_view bytes) {
    nextHome();
    // Drops the state of the previous input before the new state file is written and the queue is
    // asked for.
    SKPaymentQueue::resetStore();
    const std::string path = SKPaymentQueue::stateFilePath();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    qzfuzz::writeFile(path, bytes);
    auto queue = SKPaymentQueue::defaultQueue();
    std::vector<std::string> ids;
    for (const auto& t : queue->transactions()) {
        qzfuzz::require(t && t->payment() && !t->transactionIdentifier().empty());
        ids.push_back(t->transactionIdentifier());
    }
    for (const auto& t : queue->transactions()) {
        // StoreKit does not allow finishing a transaction that is still purchasing, so those stay
        // in the queue.
        if (t->transactionState() != SKPaymentTransactionStatePurchasing) queue->finishTransaction(t);
    }
    // After the relaunch the queue is fetched anew. Everything finished above must be gone from
    // it, which leaves only transactions in the purchasing state.
    SKPaymentQueue::simulateRelaunch();
    for (const auto& t : SKPaymentQueue::defaultQueue()->transactions()) {
        qzfuzz::require(t->transactionState() == SKPaymentTransactionStatePurchasing);
    }
    SKPaymentQueue::resetStore();
}

void storeProducts(std::string_view bytes) {
    nextHome();
    SKPaymentQueue::resetStore();
    SKStoreConfiguration::Catalogue catalogue;
    std::string error;
    const bool parsed = SKStoreConfiguration::parse(bytes, catalogue, error);
    // An error text must be present exactly when parsing fails. The products are checked in both
    // cases, so a failed parse may not leave a malformed one behind either.
    qzfuzz::require(parsed == error.empty());
    for (const auto& p : catalogue.products) {
        qzfuzz::require(!p.identifier.empty() &&
                        p.outcome.receipt.size() <= SKStoreConfiguration::kMaxReceiptLength &&
                        p.outcome.receiptLength <= SKStoreConfiguration::kMaxReceiptLength);
    }
    const std::string path = SKStoreConfiguration::filePath();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    qzfuzz::writeFile(path, bytes);
    // The same bytes read through the file must get the same verdict as they did from memory.
    qzfuzz::require(SKStoreConfiguration::loadFromHome() == parsed);
    SKPaymentQueue::resetStore();
    // Switches payments back on, so the next input starts from the same setting.
    SKPaymentQueue::setCanMakePayments(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Cursor in(data, size);
    const uint8_t which = in.byte();
    const std::string_view bytes = in.rest();
    // The first byte modulo 3 picks the reader: 7 gives 1, the store state. The remaining bytes
    // are the file's contents.
    switch (which % 3) {
        case 0: userDefaults(bytes); break;
        case 1: storeState(bytes); break;
        default: storeProducts(bytes); break;
    }
    return 0;
}
