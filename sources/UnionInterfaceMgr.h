#pragma once

#include <string>

#include "runtime/engine/CCObject.h"

class UnionInterface;

// The scripts' one door to the distribution channel. It knows no channel itself: it forwards a fixed subset
// of the calls to the installed UnionInterface and answers the rest with nothing or an empty text. Main
// thread only.
class UnionInterfaceMgr : public cocos2d::CCObject {
  public:
    // Created on first use and never released: the script object has no collector.
    static UnionInterfaceMgr* getInstance();
    // Installs the channel implementation, replacing any earlier one. Not owned: never retained or deleted.
    static void setInterface(UnionInterface* implementation);

    void initInstance();

    void initSDK(int handler);
    void openLogin(int handler);
    void openRecharge(std::string info);
    void openUserCenter(bool flag);
    void openWindows(int handler);
    void cardRecharge(int a, int b, int c);
    void cardRecharge(int a, int b, int c, std::string d, std::string e, std::string f);
    void closeLogin();
    void rechargeReceive(bool success, std::string info);
    void takeHeartbeat(int handler, std::string info);
    void ServerLogin(int serverId);
    void updateLevel(int handler);
    void updateNickName(std::string name, int value);
    std::string getNickName();
    void GameExit();
    void failLogin(int code, std::string reason);
    void reqLogin(std::string account, std::string password);
    void reqRegist(std::string account, std::string password);
    void receiveMsg(std::string message);
    std::string conveyText(std::string text);

  private:
    UnionInterfaceMgr() = default;

    static UnionInterfaceMgr* instance;
    static UnionInterface* platformInterface;
};
