#pragma once

#include <string>

#include "runtime/engine/CCObject.h"

// The distribution channel as the host sees it. Each application target supplies one implementation and
// installs it with UnionInterfaceMgr::setInterface at launch. A "handler" is a script function already
// registered in the engine's handler registry; the callee decides when to release it.
//
// The declaration order is the order of the virtual table and must stay as it is.
class UnionInterface : public cocos2d::CCObject {
  public:
    virtual void initSDK(int handler) = 0;
    virtual void openLogin(int handler) = 0;
    virtual void openRecharge(std::string info) = 0;
    virtual void openUserCenter(bool flag) = 0;
    virtual void openWindows(int handler) = 0;
    virtual void cardRecharge(int a, int b, int c) = 0;
    virtual void cardRecharge(int a, int b, int c, std::string d, std::string e, std::string f) = 0;
    virtual void closeLogin() = 0;
    virtual void rechargeReceive(bool success, std::string info) = 0;
    virtual void takeHeartbeat(int handler, std::string info) = 0;
    virtual void ServerLogin(int serverId) = 0;
    virtual void updateLevel(int handler) = 0;
    virtual void updateNickName(std::string name, int value) = 0;
    virtual std::string getNickName() = 0;
    virtual void GameExit() = 0;
    virtual void failLogin(int code, std::string reason) = 0;
    virtual void reqLogin(std::string account, std::string password) = 0;
    virtual void reqRegist(std::string account, std::string password) = 0;
    virtual void receiveMsg(std::string message) = 0;
    virtual std::string conveyText(std::string text) = 0;
};
