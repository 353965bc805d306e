#pragma once

#include <string>

#include "runtime/engine/CCNode.h"

// The engine side of the purchase bridge, reached by the scripts: every 0.1 s it hands the receipt of the
// newest completed purchase to the script handler, one receipt at a time, and applies the scripts' verdict
// (the game server's) to it; buy results go to the same handler. One shared instance, never added to a scene.
// Main thread only.
class IapReceiptController : public cocos2d::CCNode {
  public:
    // Creates and starts the bridge on the first call.
    static IapReceiptController* Shared();
    // Tests: forgets the bridge as a process exit does (nothing that the store keeps is touched).
    static void purgeShared();

    void onEnter() override;
    void onExit() override;
    virtual bool initInstance();
    bool initController();

    // Replaces the stored handler (releasing the one it replaces). A receipt that waited for a handler goes
    // out on the next check.
    void registerScriptHandler(int handler);
    void receierReceiptCheckResultByLua(const char* result);
    // False, and nothing is bought, when the identifier is not valid UTF-8 text.
    bool buyIapItem(const char* productIdentifier);
    void restoreCompletedTransactions();

    void updateCheckReceipt(float elapsed);
    void postReceiptToGameServer(cocos2d::CCObject* object);
    void receiveProducetsBuyResult(cocos2d::CCObject* object);

    bool isWaitingForVerdict() const { return m_bWaiting; }
    int getHandler() const { return m_nHandler; }

  private:
    IapReceiptController() = default;
    ~IapReceiptController() override;

    bool m_bWaiting = false;
    int m_nHandler = 0;
};
