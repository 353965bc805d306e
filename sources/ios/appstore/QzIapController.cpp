/*
 * Watches the payment queue and holds completed purchases until the game server has judged their
 * receipts. A purchased transaction joins payArray_; a check makes the last entry curTransaction_
 * and posts its receipt as base64 text, and comfireTransactions() then finishes it or not and
 * takes it off the list. Failed and restored transactions are finished at once and never enter the
 * list. A verdict always applies to curTransaction_, so one check must be answered before the next
 * begins.
 */
#include "sources/ios/appstore/QzIapController.h"

#include <algorithm>
#include <ctime>

#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/CCString.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/storekit/SKError.h"
#include "runtime/storekit/SKPayment.h"
#include "runtime/storekit/SKPaymentQueue.h"
#include "runtime/storekit/SKPaymentTransaction.h"
#include "runtime/uikit/UIAlertView.h"

namespace {

// IapReceiptController.cpp observes these same names through its own copies, so change both places
// together.
constexpr const char* kBuyProducts = "c2c_iap_buy_products";
constexpr const char* kCheckReceipt = "c2c_iap_check_receipt";
constexpr const char* kAlertTitle = "提示";
constexpr const char* kAlertButton = "关闭";

std::shared_ptr<QzIapController>& sharedSlot() {
    static std::shared_ptr<QzIapController> shared;
    return shared;
}

// The observers run inside this call, so code after a post may find the controller's state already
// changed by a script's answer.
void postToEngine(const char* name, const std::string& text) {
    cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(
        name, cocos2d::CCString::create(text));
}

void showAlert(const std::string& message) {
    // The empty weak pointer means no delegate is told when the alert is dismissed.
    auto alert = std::make_shared<UIAlertView>(kAlertTitle, message, std::weak_ptr<UIAlertViewDelegate>(),
                                               kAlertButton);
    alert->show();  // the alert records keep it on screen until it is dismissed
}

struct FailureText {
    const char* logLine;  // nullptr: not logged
    const char* message;
};

// Every code yields a message for the player; codes without a case of their own get the general
// one and no log line.
FailureText failureText(int code) {
    switch (code) {
        case SKErrorUnknown:
            return {"error.code = SKErrorUnknown", "购买失败,未知错误!"};
        case SKErrorClientInvalid:
            return {"error.code = SKErrorClientInvalid , client is not allowed to issue the request, etc.",
                    "购买失败,客户拒绝购买请求!"};
        case SKErrorPaymentCancelled:
            return {"error.code = SKErrorPaymentCancelled , user cancelled the request, etc.",
                    "购买失败,用户取消请求!"};
        case SKErrorPaymentInvalid:
            return {"error.code = SKErrorPaymentInvalid , purchase identifier was invalid, etc.",
                    "购买失败,购买产品无效!"};
        case SKErrorPaymentNotAllowed:
            return {"error.code = SKErrorPaymentNotAllowed , this device is not allowed to make the payment",
                    "购买失败,该设备不允许购买!"};
        case SKErrorStoreProductNotAvailable:
            return {
                "error.code = SKErrorStoreProductNotAvailable , Product is not available in the current "
                "storefront",
                "购买失败,购买产品不存在!"};
        default:
            return {nullptr, "购买失败!"};
    }
}

// Formats in UTC, which is why the offset can be a fixed +0000. Fractions of a second are cut:
// 86399.9 gives "1970-01-01 23:59:59 +0000", 25 characters that fit the buffer with its
// terminator.
std::string dateText(double secondsSince1970) {
    std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return text;
}

}  // namespace

QzIapController::QzIapController() {
    payArray_.reserve(1);
}

QzIapController* QzIapController::sharedController() {
    auto& shared = sharedSlot();
    if (!shared) {
        shared = std::make_shared<QzIapController>();
        // The slot already holds the object here, so a sharedController() call made while the
        // observer is being added returns this one instead of creating another.
        SKPaymentQueue::defaultQueue()->addTransactionObserver(shared);
    }
    return shared.get();
}

void QzIapController::purgeSharedController() {
    auto& shared = sharedSlot();
    if (!shared) return;
    // The queue is given the same pointer it was registered with, so this must come before
    // reset(). Transactions still in the list are not finished here.
    SKPaymentQueue::defaultQueue()->removeTransactionObserver(shared);
    shared.reset();
}

bool QzIapController::requestBuyProduct(const std::string& productIdentifier) {
    // Repeats the check the Lua binding makes, so callers that reach this method another way are
    // held to the same rule.
    if (!isValidProductIdentifier(productIdentifier)) {
        NSLog("QzIapController: purchase refused: the product identifier is not valid UTF-8 text");
        return false;
    }
    SKPaymentQueue::defaultQueue()->addPayment(SKPayment::paymentWithProductIdentifier(productIdentifier));
    // Marks that the player asked for a purchase in this run; completeTransaction() shows its
    // alert only then, so purchases delivered without a request stay quiet.
    isRequestedBuy_ = true;
    return true;
}

void QzIapController::restoreCompletedTransactions() {
    SKPaymentQueue::defaultQueue()->restoreCompletedTransactions();
}

void QzIapController::updatedTransactions(SKPaymentQueue& queue, const Transactions& transactions) {
    for (const auto& transaction : transactions) {
        if (!transaction) continue;
        switch (transaction->transactionState()) {
            case SKPaymentTransactionStatePurchased:
                completeTransaction(transaction);
                break;
            case SKPaymentTransactionStateFailed:
                failedTransaction(transaction);
                break;
            case SKPaymentTransactionStateRestored:
                restoreTransaction(transaction);
                break;
            // Other states, such as a purchase still in progress, need no action; the queue
            // reports the transaction again when its state changes.
            default:
                break;
        }
    }
}

// Sends the queue's whole transaction list through the normal handling, not just the restored
// ones, so a purchase still awaiting its verdict can be added to payArray_ again.
void QzIapController::restoreCompletedTransactionsFinished(SKPaymentQueue& queue) {
    updatedTransactions(queue, queue.transactions());
}

void QzIapController::completeTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    postToEngine(kBuyProducts, "false");
    if (isRequestedBuy_) showAlert("已经成功购买,返回金币需要一段时间，请稍等片刻..！");
    // Stays unfinished until the game server's verdict says otherwise.
    addItemToPayArray(transaction);
}

void QzIapController::failedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    const auto error = transaction->error();
    // A failed transaction may carry no error object; it is then treated as SKErrorUnknown.
    const FailureText text = failureText(error ? error->code() : SKErrorUnknown);
    if (text.logLine) NSLog("%s", text.logLine);
    showAlert(text.message);
    postToEngine(kBuyProducts, "true");
    // Nothing is left for the server to judge, so the transaction leaves the payment queue right
    // away.
    SKPaymentQueue::defaultQueue()->finishTransaction(transaction);
}

void QzIapController::restoreTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    postToEngine(kBuyProducts, "true");
    SKPaymentQueue::defaultQueue()->finishTransaction(transaction);
}

void QzIapController::addItemToPayArray(const std::shared_ptr<SKPaymentTransaction>& transaction) {
    payArray_.push_back(transaction);
}

// More than a query: when the list has entries, it also posts the newest one's receipt. The
// bridge's timer relies on this to start each check.
bool QzIapController::checkPayArrayIsEmpty() {
    if (payArray_.empty()) return true;
    checkReceiptForArray();
    return false;
}

void QzIapController::checkReceiptForArray() {
    if (payArray_.empty()) return;
    // Taken from the back, so with A then B waiting, B is judged first. It must be set before the
    // receipt is posted, because the verdict may arrive during that post and is applied to
    // curTransaction_.
    curTransaction_ = payArray_.back();
    NSLog("QzIapController: checking the receipt of transaction %s of %s",
          curTransaction_->transactionIdentifier().c_str(),
          dateText(curTransaction_->transactionDate()).c_str());
    putStringToItunes(curTransaction_->transactionReceipt());
}

// The receipt goes to the engine's notification center, where the bridge picks it up; the result
// is true in every case.
bool QzIapController::putStringToItunes(const std::vector<std::uint8_t>& receipt) {
    postToEngine(kCheckReceipt, receiptText(receipt));
    return true;
}

void QzIapController::comfireTransactions(bool finish) {
    // The local copy keeps the transaction alive through finishTransaction() and the erase, while
    // the member is already empty. A second verdict without a new check therefore finds nothing to
    // finish or remove.
    const auto transaction = std::move(curTransaction_);
    curTransaction_.reset();
    if (transaction && finish) SKPaymentQueue::defaultQueue()->finishTransaction(transaction);
    isRequestedBuy_ = false;
    // Removes every entry for this transaction, not only the last: A, B, A becomes B. This happens
    // for a negative verdict too, which leaves the transaction unfinished in the payment queue but
    // no longer listed here.
    if (transaction) std::erase(payArray_, transaction);
}

std::string QzIapController::receiptText(const std::vector<std::uint8_t>& receipt) {
    // The size is passed along because receipt bytes may include zeros, which would end a plain C
    // string early.
    return Crypto::base64Encode(std::string_view(reinterpret_cast<const char*>(receipt.data()), receipt.size()), 64);
}

// Shared by requestBuyProduct() and the Lua binding, so both accept exactly the same identifiers.
bool QzIapController::isValidProductIdentifier(std::string_view text) {
    return qz::json::isValidUtf8(text);
}
