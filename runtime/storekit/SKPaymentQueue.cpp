/*
 * Simulates a store's payment queue: a purchase moves from purchasing to a scripted outcome in
 * steps posted to the main run loop, and observers are called from those steps. Scripted answers,
 * the call log and the current queue live in one process-wide Store, while transactions belong to
 * a queue object. Settling a transaction runs apply, save and deliverUpdated in that order, so the
 * new state is saved before observers hear of it. A relaunch retires the queue, and the next
 * defaultQueue loads unfinished transactions from the file. Posted steps hold the queue weakly and
 * check retired_.
 */
#include "runtime/storekit/SKPaymentQueue.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"

namespace {

// State of the simulated store itself. It outlives a queue: simulateRelaunch drops only the queue
// member, while the scripted outcomes and the log stay until resetStore.
struct Store {
    std::map<std::string, SKPaymentQueue::Outcome> outcomes;
    bool canMakePayments = true;
    std::vector<std::string> restorable;
    std::size_t restoreReceiptLength = 64;
    // Negative means no failure, because 0 is itself a valid error code (SKErrorUnknown).
    int restoreError = -1;  // none
    std::vector<std::string> log;
    std::shared_ptr<SKPaymentQueue> queue;
};

Store& store() {
    static Store s;
    return s;
}

void logCall(std::string line) {
    store().log.push_back(std::move(line));
}

double nowSince1970() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Receipt-like bytes that differ per transaction and cover every byte value.
std::vector<std::uint8_t> madeUpReceipt(std::size_t length, std::uint64_t seed) {
    std::vector<std::uint8_t> bytes(length);
    // Unsigned arithmetic wraps modulo 2^64, so the bytes depend only on the seed and the length:
    // the same transaction number gives the same receipt again.
    std::uint64_t x = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    for (auto& b : bytes) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top byte because the low bits of a generator of this form repeat with short
        // periods.
        b = static_cast<std::uint8_t>(x >> 56);
    }
    return bytes;
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // High digit first, as fromHex expects: byte 175 becomes "af".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads digits of either case, so "4F0a" gives 79 and 10, and empty text gives an empty receipt.
// On false, out may already hold the bytes before the bad digit, so use it only after true.
bool fromHex(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

std::uint64_t numberOf(const std::string& identifier) {
    std::uint64_t n = 0;
    // An order-dependent hash that wraps on overflow: "12" gives 49 * 31 + 50 = 1569. The cast
    // keeps the result the same whether char is signed or not.
    for (char c : identifier) n = n * 31 + static_cast<unsigned char>(c);
    return n;
}

}  // namespace

// --- outcomes ---

SKPaymentQueue::Outcome SKPaymentQueue::Outcome::purchased(std::size_t receiptLength) {
    Outcome o;
    // The receipt itself stays empty; apply notices that its size differs from this length and
    // makes up that many bytes.
    o.receiptLength = receiptLength;
    return o;
}

SKPaymentQueue::Outcome SKPaymentQueue::Outcome::purchasedWithReceipt(std::vector<std::uint8_t> receipt) {
    Outcome o;
    // The size must be read before the move below empties the vector. Equal sizes tell apply to
    // use these exact bytes.
    o.receiptLength = receipt.size();
    o.receipt = std::move(receipt);
    return o;
}

SKPaymentQueue::Outcome SKPaymentQueue::Outcome::failed(int errorCode) {
    Outcome o;
    o.state = SKPaymentTransactionStateFailed;
    o.errorCode = errorCode;
    return o;
}

SKPaymentQueue::Outcome SKPaymentQueue::Outcome::pending(SKPaymentTransactionState state) {
    Outcome o;
    // Anything but deferred becomes purchasing, so this cannot produce a finished outcome.
    o.state = state == SKPaymentTransactionStateDeferred ? state : SKPaymentTransactionStatePurchasing;
    return o;
}

void SKPaymentQueue::setOutcomeForProduct(const std::string& productIdentifier, Outcome outcome) {
    store().outcomes[productIdentifier] = std::move(outcome);
}

void SKPaymentQueue::setCanMakePayments(bool can) {
    store().canMakePayments = can;
}

void SKPaymentQueue::setRestorableProducts(std::vector<std::string> productIdentifiers,
                                           std::size_t receiptLength) {
    store().restorable = std::move(productIdentifiers);
    store().restoreReceiptLength = receiptLength;
    // Also cancels an earlier setRestoreFailure, so whichever of the two was called last decides
    // the next restore.
    store().restoreError = -1;
}

void SKPaymentQueue::setRestoreFailure(int errorCode) {
    store().restoreError = errorCode;
}

std::vector<std::string> SKPaymentQueue::callLog() {
    return store().log;
}

void SKPaymentQueue::simulateRelaunch() {
    auto& s = store();
    // Callers may still hold the old queue. The mark makes its methods and its already posted
    // steps do nothing to transactions, so it cannot write over the file that the next queue
    // loads.
    if (s.queue) s.queue->retired_ = true;
    s.queue.reset();
}

void SKPaymentQueue::resetStore() {
    // Retires the queue first, since replacing the Store alone would only drop the reference. The
    // state file is left in place, and the next defaultQueue reads it.
    simulateRelaunch();
    store() = Store();
}

std::string SKPaymentQueue::stateFilePath() {
    return NSLibraryDirectory() + "/StoreKit/transactions.json";
}

// --- the queue ---

std::shared_ptr<SKPaymentQueue> SKPaymentQueue::defaultQueue() {
    auto& s = store();
    if (!s.queue) {
        s.queue = std::make_shared<SKPaymentQueue>();
        // The path must be set before load, which returns at once when it is empty. It is computed
        // once per queue, so a later change of directory does not affect this one.
        s.queue->statePath_ = stateFilePath();
        s.queue->load();
    }
    return s.queue;
}

bool SKPaymentQueue::canMakePayments() {
    return store().canMakePayments;
}

void SKPaymentQueue::addTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer) {
    logCall("addTransactionObserver");
    if (!observer || retired_) return;
    for (auto& w : observers_) {
        // A second registration of the same observer is ignored, so it is not called twice per
        // update. Expired entries lock to null and cannot match.
        if (w.lock() == observer) return;
    }
    observers_.push_back(observer);
    // Transactions of an earlier run (or made while nobody observed) reach the new observer, as the store
    // does.
    std::weak_ptr<SKPaymentQueue> weak = weak_from_this();
    NSRunLoop::mainRunLoop().post([weak] {
        if (auto q = weak.lock()) q->deliverUndelivered();
    });
}

void SKPaymentQueue::removeTransactionObserver(
    const std::shared_ptr<SKPaymentTransactionObserver>& observer) {
    logCall("removeTransactionObserver");
    // Expired observers are swept out on the way; a null argument therefore removes just those.
    std::erase_if(observers_, [&](const std::weak_ptr<SKPaymentTransactionObserver>& w) {
        auto o = w.lock();
        return !o || o == observer;
    });
}

std::shared_ptr<SKPaymentTransaction> SKPaymentQueue::newTransaction(
    const std::shared_ptr<SKPayment>& payment) {
    // The counter advances here but nothing is saved; callers save once they have set up the
    // transaction.
    auto t = std::make_shared<SKPaymentTransaction>(std::to_string(nextNumber_++), payment);
    transactions_.push_back(t);
    return t;
}

void SKPaymentQueue::addPayment(const std::shared_ptr<SKPayment>& payment) {
    if (!payment) {
        logCall("addPayment (none)");
        return;
    }
    logCall("addPayment " + payment->productIdentifier());
    if (retired_) return;
    auto t = newTransaction(payment);
    // Tells deliverUndelivered that the step posted below will resolve this purchase, so an
    // observer added meanwhile does not cause a second resolve. The mark is not saved, which lets
    // a later run schedule its own.
    t->resolveScheduled_ = true;
    // Saved before anything is delivered, so a purchase survives a relaunch that comes before the
    // posted step.
    save();
    std::weak_ptr<SKPaymentQueue> weak = weak_from_this();
    NSRunLoop::mainRunLoop().post([weak, t] {
        auto q = weak.lock();
        if (!q || q->retired_) return;
        if (!t->deliveredThisRun_) q->deliverUpdated({t});  // a new observer may have had it already
        // The user's answer comes on a later pass, never together with "purchasing".
        NSRunLoop::mainRunLoop().post([weak, t] {
            auto q2 = weak.lock();
            if (q2 && !q2->retired_) q2->resolve(t);
        });
    });
}

void SKPaymentQueue::resolve(const std::shared_ptr<SKPaymentTransaction>& t) {
    // Checked again because the transaction may have been settled through
    // simulateTransactionOutcome since this step was posted.
    if (!contains(t) || t->state_ != SKPaymentTransactionStatePurchasing) return;
    auto& s = store();
    // A product without a scripted outcome fails as invalid. Payments being switched off takes
    // precedence even over a scripted success.
    Outcome outcome = Outcome::failed(SKErrorPaymentInvalid);
    if (!s.canMakePayments) {
        outcome = Outcome::failed(SKErrorPaymentNotAllowed);
    } else if (auto it = s.outcomes.find(t->payment_->productIdentifier()); it != s.outcomes.end()) {
        outcome = it->second;
    }
    if (outcome.state == SKPaymentTransactionStatePurchasing) return;  // waits for simulateTransactionOutcome
    // A deferred outcome also passes through here and is delivered; after that this method ignores
    // the transaction, and simulateTransactionOutcome has to settle it.
    apply(t, outcome);
    save();
    deliverUpdated({t});
}

// Changes the transaction in memory only; callers save and deliver. The old error is dropped
// first, so a deferred purchase that later succeeds carries none.
void SKPaymentQueue::apply(const std::shared_ptr<SKPaymentTransaction>& t, const Outcome& outcome) {
    t->state_ = outcome.state;
    t->error_.reset();
    switch (outcome.state) {
        case SKPaymentTransactionStatePurchased:
        case SKPaymentTransactionStateRestored:
            // Equal sizes mean the receipt was given. purchased(64) has 0 bytes against 64 and
            // gets 64 made-up ones, seeded by the identifier; a given receipt of 3 bytes matches 3
            // and is kept.
            t->receipt_ = outcome.receipt.size() == outcome.receiptLength
                              ? outcome.receipt
                              : madeUpReceipt(outcome.receiptLength, numberOf(t->identifier_));
            t->date_ = nowSince1970();
            break;
        case SKPaymentTransactionStateFailed:
            t->error_ = std::make_shared<SKError>(outcome.errorCode);
            t->date_ = nowSince1970();
            break;
        default:
            break;
    }
}

// True means the change is scheduled, not that it has been applied. An unknown identifier or a
// transaction already settled gives false.
bool SKPaymentQueue::simulateTransactionOutcome(const std::string& transactionIdentifier,
                                                const Outcome& outcome) {
    auto it = std::find_if(transactions_.begin(), transactions_.end(),
                           [&](const auto& t) { return t->identifier_ == transactionIdentifier; });
    if (it == transactions_.end()) return false;
    auto t = *it;
    if (t->state_ != SKPaymentTransactionStatePurchasing && t->state_ != SKPaymentTransactionStateDeferred) {
        return false;
    }
    std::weak_ptr<SKPaymentQueue> weak = weak_from_this();
    // The transaction and the outcome are captured by value, because the caller's reference may be
    // gone when the step runs. It may also have been finished by then, hence the second contains
    // check.
    NSRunLoop::mainRunLoop().post([weak, t, outcome] {
        auto q = weak.lock();
        if (!q || q->retired_ || !q->contains(t)) return;
        q->apply(t, outcome);
        q->save();
        q->deliverUpdated({t});
    });
    return true;
}

void SKPaymentQueue::finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    if (!transaction) {
        logCall("finishTransaction (none)");
        return;
    }
    logCall("finishTransaction " + transaction->identifier_);
    // Finishing the same transaction twice is harmless: the second call finds it gone and adds
    // only its log line.
    if (retired_ || !contains(transaction)) return;
    if (transaction->state_ == SKPaymentTransactionStatePurchasing) {
        // The device raises here; refusing keeps the purchase alive instead of losing it.
        NSLog("SKPaymentQueue: cannot finish transaction %s while it is purchasing",
              transaction->identifier_.c_str());
        return;
    }
    // Removed and saved at once, so a relaunch does not deliver it again; just the notice to
    // observers waits for the run loop. The posted step keeps the object alive until then.
    std::erase(transactions_, transaction);
    save();
    std::weak_ptr<SKPaymentQueue> weak = weak_from_this();
    NSRunLoop::mainRunLoop().post([weak, transaction] {
        auto q = weak.lock();
        if (q && !q->retired_) q->deliverRemoved({transaction});
    });
}

void SKPaymentQueue::restoreCompletedTransactions() {
    logCall("restoreCompletedTransactions");
    if (retired_) return;
    std::weak_ptr<SKPaymentQueue> weak = weak_from_this();
    NSRunLoop::mainRunLoop().post([weak] {
        auto q = weak.lock();
        if (!q || q->retired_) return;
        auto& s = store();
        // The script is read when the step runs, not when the restore was asked for, so settings
        // made in between still count. A failure ends the restore without the finished callback.
        if (s.restoreError >= 0) {
            auto error = std::make_shared<const SKError>(s.restoreError);
            for (auto& o : q->liveObservers()) o->restoreCompletedTransactionsFailedWithError(*q, error);
            return;
        }
        std::vector<std::shared_ptr<SKPaymentTransaction>> restored;
        for (const auto& product : s.restorable) {
            // Each restore makes new transactions with fresh identifiers, so restoring twice
            // without finishing leaves two entries per product.
            auto t = q->newTransaction(SKPayment::paymentWithProductIdentifier(product));
            Outcome o = Outcome::purchased(s.restoreReceiptLength);
            o.state = SKPaymentTransactionStateRestored;
            q->apply(t, o);
            // Derived from the product alone, so a product gets the same original identifier on
            // every restore, in at most nine digits.
            t->originalIdentifier_ = std::to_string(numberOf(product) % 1000000000ULL);
            restored.push_back(t);
        }
        if (!restored.empty()) {
            q->save();
            q->deliverUpdated(restored);
        }
        // Posted after the updates have been delivered, so observers hear the restored
        // transactions first. With nothing to restore, this callback still comes.
        NSRunLoop::mainRunLoop().post([weak] {
            auto q2 = weak.lock();
            if (!q2 || q2->retired_) return;
            for (auto& o : q2->liveObservers()) o->restoreCompletedTransactionsFinished(*q2);
        });
    });
}

bool SKPaymentQueue::contains(const std::shared_ptr<SKPaymentTransaction>& t) const {
    return std::find(transactions_.begin(), transactions_.end(), t) != transactions_.end();
}

// Returns strong references in a separate list, so observers stay alive during a delivery and may
// add or remove observers from their callbacks without disturbing the loop.
std::vector<std::shared_ptr<SKPaymentTransactionObserver>> SKPaymentQueue::liveObservers() {
    std::vector<std::shared_ptr<SKPaymentTransactionObserver>> live;
    for (auto& w : observers_) {
        if (auto o = w.lock()) live.push_back(o);
    }
    return live;
}

void SKPaymentQueue::deliverUpdated(std::vector<std::shared_ptr<SKPaymentTransaction>> transactions) {
    auto observers = liveObservers();
    if (observers.empty()) return;  // kept for the next observer
    // Marked before the first callback, so code that runs inside one already sees these as
    // delivered. Observers added later do not get them again unless the state changes.
    for (auto& t : transactions) t->deliveredThisRun_ = true;
    for (auto& o : observers) o->updatedTransactions(*this, transactions);
}

void SKPaymentQueue::deliverRemoved(std::vector<std::shared_ptr<SKPaymentTransaction>> transactions) {
    // Nothing is kept for later here: without a live observer the removal goes unreported.
    for (auto& o : liveObservers()) o->removedTransactions(*this, transactions);
}

void SKPaymentQueue::deliverUndelivered() {
    if (retired_) return;
    std::vector<std::shared_ptr<SKPaymentTransaction>> pending;
    // Collected into a separate list first, because an observer may finish a transaction during
    // delivery, which erases it from transactions_.
    for (auto& t : transactions_) {
        if (!t->deliveredThisRun_) pending.push_back(t);
    }
    if (pending.empty()) return;
    deliverUpdated(pending);
    std::weak_ptr<SKPaymentQueue> weak = weak_from_this();
    for (auto& t : pending) {
        // Picks up purchases loaded from the file, whose posted resolve was lost with the earlier
        // run. Those from addPayment already carry the mark and are skipped.
        if (t->state_ != SKPaymentTransactionStatePurchasing || t->resolveScheduled_) continue;
        t->resolveScheduled_ = true;
        NSRunLoop::mainRunLoop().post([weak, t] {
            auto q = weak.lock();
            if (q && !q->retired_) q->resolve(t);
        });
    }
}

// --- the state file ---

void SKPaymentQueue::save() const {
    // Without a path the queue lives in memory only.
    if (statePath_.empty()) return;
    Json::Value root(Json::objectValue);
    root["version"] = 1;
    // Saved even when the list is empty, so the identifiers of finished transactions are not
    // handed out again after a relaunch.
    root["nextNumber"] = Json::UInt64(nextNumber_);
    Json::Value list(Json::arrayValue);
    for (const auto& t : transactions_) {
        Json::Value e(Json::objectValue);
        e["id"] = t->identifier_;
        e["product"] = t->payment_->productIdentifier();
        e["quantity"] = t->payment_->quantity();
        e["state"] = static_cast<int>(t->state_);
        if (t->error_) e["errorCode"] = t->error_->code();
        e["receipt"] = toHex(t->receipt_);
        e["date"] = t->date_;
        if (!t->originalIdentifier_.empty()) e["original"] = t->originalIdentifier_;
        list.append(e);
    }
    root["transactions"] = list;

    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(statePath_).parent_path(), ec);
    // Written beside the target and renamed over it afterwards, so a failed write leaves the
    // previous state file as it was.
    const std::string temp = statePath_ + ".tmp";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = " ";
        out << Json::writeString(builder, root);
        if (!out.flush()) {
            NSLog("SKPaymentQueue: cannot write %s", temp.c_str());
            return;
        }
    }
    fs::rename(temp, statePath_, ec);
    if (ec) NSLog("SKPaymentQueue: cannot replace %s: %s", statePath_.c_str(), ec.message().c_str());
}

void SKPaymentQueue::load() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (statePath_.empty() || !fs::exists(statePath_, ec)) return;
    std::ifstream in(statePath_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    Json::Value root;
    std::string errors;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string data = text.str();
    bool ok = false;
    try {
        // The order matters: looking up a member by name in a value that is not an object throws
        // in JsonCpp, so isObject is tested first. The parser itself may also throw, for instance
        // on very deep nesting.
        ok = reader->parse(data.data(), data.data() + data.size(), &root, &errors) && root.isObject() &&
             root["transactions"].isArray();
    } catch (const std::exception&) {
        ok = false;
    }

    bool damaged = !ok;
    if (ok) {
        // Taking the larger value means a small number in the file cannot move the counter back.
        if (root["nextNumber"].isUInt64()) nextNumber_ = std::max(nextNumber_, root["nextNumber"].asUInt64());
        for (const auto& e : root["transactions"]) {
            std::vector<std::uint8_t> receipt;
            // Each type test stands before the conversion that relies on it, and the state range
            // is checked before the cast to the enum below. fromHex comes last and fills the
            // receipt.
            const bool valid = e.isObject() && e["id"].isString() && !e["id"].asString().empty() &&
                               e["product"].isString() && e["state"].isInt() && e["state"].asInt() >= 0 &&
                               e["state"].asInt() <= SKPaymentTransactionStateDeferred &&
                               e["receipt"].isString() && fromHex(e["receipt"].asString(), receipt);
            if (!valid) {
                // One bad entry costs only itself; the remaining ones are still loaded.
                damaged = true;
                continue;
            }
            // A missing, mistyped or non-positive quantity becomes 1 and does not count as damage:
            // -2 loads as 1.
            int quantity = e["quantity"].isInt() && e["quantity"].asInt() > 0 ? e["quantity"].asInt() : 1;
            auto t = std::make_shared<SKPaymentTransaction>(
                e["id"].asString(), std::make_shared<SKPayment>(e["product"].asString(), quantity));
            t->state_ = static_cast<SKPaymentTransactionState>(e["state"].asInt());
            if (t->state_ == SKPaymentTransactionStateFailed) {
                t->error_ = std::make_shared<SKError>(e["errorCode"].isInt() ? e["errorCode"].asInt() : 0);
            }
            t->receipt_ = std::move(receipt);
            t->date_ = e["date"].isNumeric() ? e["date"].asDouble() : 0;
            t->originalIdentifier_ = e["original"].isString() ? e["original"].asString() : "";
            // Identifiers stay unique even when the counter was lost.
            char* end = nullptr;
            const std::uint64_t number = std::strtoull(t->identifier_.c_str(), &end, 10);
            // The identifier must be numeric to its end: with the counter at 5, "17" moves it to
            // 18, while "17a" leaves it alone.
            if (end && *end == '\0' && number >= nextNumber_) nextNumber_ = number + 1;
            transactions_.push_back(t);
        }
    }
    if (damaged) {
        // Keep the damaged file aside instead of overwriting it with what could be read.
        const std::string aside = statePath_ + ".damaged";
        // Copied rather than moved, so the original stays until the next save replaces it. An
        // earlier copy under this name is overwritten.
        fs::copy_file(statePath_, aside, fs::copy_options::overwrite_existing, ec);
        NSLog("SKPaymentQueue: %s is damaged (%s); a copy is kept in %s", statePath_.c_str(),
              ok ? "unreadable entries skipped" : "not readable", aside.c_str());
    }
}
