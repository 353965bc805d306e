/*
 * Carries purchase receipts from the store controller to one script handler and brings the
 * scripts' verdict back. Each timer tick asks the store controller for a pending receipt, which
 * returns as a notification, goes to the handler as a Lua table and holds back further ticks
 * through m_bWaiting until a verdict arrives. The verdict text is looked up in a table that says
 * whether the transaction gets finished. Buy results take the same notification route but wait for
 * no answer.
 */
#include "sources/ios/appstore/IapReceiptController.h"

#include <cstring>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/engine/CCString.h"
#include "runtime/lua/LuaBinding.h"
#include "sources/ios/appstore/QzIapController.h"

using namespace cocos2d;

namespace {

// These two names must equal the ones QzIapController.cpp posts under; if they differ, the
// notifications reach nobody and no error shows.
constexpr const char* kBuyProducts = "c2c_iap_buy_products";
constexpr const char* kCheckReceipt = "c2c_iap_check_receipt";
constexpr float kCheckInterval = 0.1f;

IapReceiptController*& sharedSlot() {
    static IapReceiptController* shared = nullptr;
    return shared;
}

struct Verdict {
    const char* text;
    const char* logLine;
    bool finish;
};

// Tested in order; the first match decides. Only these three finish a transaction.
// clang-format off
constexpr Verdict kVerdicts[] = {
    {"0",            "收据验证失败",       false},
    {"-1",           "收据验证未知错误",   false},
    {"-2",           "收据验证产品不存在", false},
    {"-3",           "重复通知",           true},
    {"error repeat", "重复通知",           true},
    {"1",            "验证收据通过",       true},
};
// clang-format on
constexpr Verdict kOtherVerdict = {"", "返回异常！", false};

// Whole strings are compared, so "1" finishes the transaction while "01" matches no row and falls
// to kOtherVerdict, which leaves it unfinished.
const Verdict& verdictFor(const char* result) {
    for (const Verdict& v : kVerdicts) {
        if (std::strcmp(result, v.text) == 0) return v;
    }
    return kOtherVerdict;
}

// Handler numbers start at 1 here; 0 and below mean that none is registered, so there is nothing
// to release.
void releaseHandler(int handler) {
    if (handler <= 0) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->removeScriptHandler(handler);
    }
}

}  // namespace

IapReceiptController* IapReceiptController::Shared() {
    IapReceiptController*& shared = sharedSlot();
    if (!shared) {
        // The slot is filled before initInstance() runs, so a nested Shared() call during setup
        // gets this same object. The reference that new creates is the one purgeShared() releases.
        shared = new IapReceiptController();
        shared->initInstance();
    }
    return shared;
}

void IapReceiptController::purgeShared() {
    IapReceiptController*& shared = sharedSlot();
    if (shared) {
        // The timer and both observers go before release(), because the scheduler and the
        // notification center would otherwise keep calling an object its owner has given up.
        CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(shared);
        CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(shared);
        // The handler belonged to the scripts of the run that ends; its state may be gone already.
        shared->m_nHandler = 0;
        shared->release();
        shared = nullptr;
    }
    // Stands outside the condition, so the store controller is purged even when no bridge was
    // created.
    QzIapController::purgeSharedController();
}

IapReceiptController::~IapReceiptController() = default;

void IapReceiptController::onEnter() {
    CCNode::onEnter();
}

void IapReceiptController::onExit() {
    CCNode::onExit();
}

bool IapReceiptController::initInstance() {
    return initController();
}

bool IapReceiptController::initController() {
    // Scheduled directly with paused set to false: CCNode's own schedule() starts paused until the
    // node enters a scene, which this node never does.
    CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
        schedule_selector(IapReceiptController::updateCheckReceipt), this, kCheckInterval, false);
    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    center->addObserver(this, callfuncO_selector(IapReceiptController::postReceiptToGameServer),
                        kCheckReceipt, nullptr);
    center->addObserver(this, callfuncO_selector(IapReceiptController::receiveProducetsBuyResult),
                        kBuyProducts, nullptr);
    // Comes last so that both observers are already in place for whatever the store controller
    // posts once it watches the payment queue.
    QzIapController::sharedController();
    return true;
}

void IapReceiptController::registerScriptHandler(int handler) {
    // Registering the current handler again must not release it, or the number kept in m_nHandler
    // would refer to a removed handler.
    if (handler == m_nHandler) return;
    releaseHandler(m_nHandler);
    m_nHandler = handler;
}

void IapReceiptController::receierReceiptCheckResultByLua(const char* result) {
    // Null is replaced first because strcmp needs a real string.
    const Verdict& verdict = verdictFor(result ? result : "");
    CCLog("%s", verdict.logLine);
    QzIapController::sharedController()->comfireTransactions(verdict.finish);
    CCLog("receierCheckResult!!!!!");
    // Cleared only after comfireTransactions() has taken the judged transaction off the list, so
    // the next tick picks a different one or finds none.
    m_bWaiting = false;
}

bool IapReceiptController::buyIapItem(const char* productIdentifier) {
    return QzIapController::sharedController()->requestBuyProduct(productIdentifier ? productIdentifier : "");
}

void IapReceiptController::restoreCompletedTransactions() {
    QzIapController::sharedController()->restoreCompletedTransactions();
}

void IapReceiptController::updateCheckReceipt(float elapsed) {
    if (m_bWaiting) return;
    // Without a handler the receipt would go nowhere; it stays in the list until the scripts register one.
    if (m_nHandler <= 0) return;
    // The result is not needed: when a receipt is pending, the call itself posts it, and
    // postReceiptToGameServer() runs before it returns.
    QzIapController::sharedController()->checkPayArrayIsEmpty();
}

void IapReceiptController::postReceiptToGameServer(CCObject* object) {
    auto* text = dynamic_cast<CCString*>(object);
    if (!text) return;
    if (m_nHandler <= 0) {
        // Nobody could answer, so waiting would block every later receipt; the next check sends it again.
        CCLog("IapReceiptController: no script handler; the receipt is kept for later");
        return;
    }
    // Set before the handler is called, because a script may answer from inside it; setting the
    // flag afterwards would overwrite that answer's reset and block all later receipts.
    m_bWaiting = true;
    CCLuaValueDict values;
    values["dataType"] = CCLuaValue::stringValue("receiptData");
    values["receiptData"] = CCLuaValue::stringValue(text->getString());
    qz::lua::callHandler(m_nHandler, values);
}

// A buy result that finds no handler is dropped, unlike a receipt, which stays in the store
// controller's list.
void IapReceiptController::receiveProducetsBuyResult(CCObject* object) {
    auto* text = dynamic_cast<CCString*>(object);
    if (!text || m_nHandler <= 0) return;
    CCLuaValueDict values;
    values["dataType"] = CCLuaValue::stringValue("buyResult");
    values["Data"] = CCLuaValue::booleanValue(text->boolValue());
    qz::lua::callHandler(m_nHandler, values);
}
