#pragma once

#include <string>

#include "runtime/engine/CCScriptSupport.h"
#include "sources/UnionInterface.h"

// The channel implementation that does nothing. The application installs it while no real channel
// implementation is built in, so that every script call reaches a defined, silent end. It never calls back,
// so it releases every handler it is given at once (a bot's heartbeats would otherwise pile up).
class NullUnionInterface : public UnionInterface {
  public:
    void initSDK(int handler) override { release(handler); }
    void openLogin(int handler) override { release(handler); }
    void openRecharge(std::string) override {}
    void openUserCenter(bool) override {}
    void openWindows(int handler) override { release(handler); }
    void cardRecharge(int, int, int) override {}
    void cardRecharge(int, int, int, std::string, std::string, std::string) override {}
    void closeLogin() override {}
    void rechargeReceive(bool, std::string) override {}
    void takeHeartbeat(int handler, std::string) override { release(handler); }
    void ServerLogin(int) override {}
    void updateLevel(int handler) override { release(handler); }
    void updateNickName(std::string, int) override {}
    std::string getNickName() override { return ""; }
    void GameExit() override {}
    void failLogin(int, std::string) override {}
    void reqLogin(std::string, std::string) override {}
    void reqRegist(std::string, std::string) override {}
    void receiveMsg(std::string) override {}
    std::string conveyText(std::string) override { return ""; }

  private:
    static void release(int handler) {
        if (auto* engine = cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
    }
};
