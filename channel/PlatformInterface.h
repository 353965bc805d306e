#pragma once

#include <string>

#include "sources/UnionInterface.h"

// The channel implementation of this build: initialisation and recharge through the integration layer, the
// player's identity from the scripts. It keeps no state; the scripts' handlers and identity live in
// OstraBConfig. A handler it does not keep is released at once, and a kept one when it is replaced.
class PlatformInterface : public UnionInterface {
  public:
    ~PlatformInterface() override;

    // Keeps the handler and initialises the channel; the handler hears the init table at once.
    void initSDK(int handler) override;
    // Keeps the handler; no login screen opens (the recharge needs none).
    void openLogin(int handler) override;
    // Opens the recharge for the identity received so far; the text is not read.
    void openRecharge(std::string info) override;
    void openUserCenter(bool flag) override;
    void openWindows(int handler) override;
    void cardRecharge(int a, int b, int c) override;
    void cardRecharge(int a, int b, int c, std::string d, std::string e, std::string f) override;
    void closeLogin() override;
    void rechargeReceive(bool success, std::string info) override;
    void takeHeartbeat(int handler, std::string info) override;
    void ServerLogin(int serverId) override;
    void updateLevel(int handler) override;
    void updateNickName(std::string name, int value) override;
    std::string getNickName() override;
    void GameExit() override;
    void failLogin(int code, std::string reason) override;
    void reqLogin(std::string account, std::string password) override;
    void reqRegist(std::string account, std::string password) override;
    // The player's (function 2) or server's (function 3) identity as JSON. Never fails: what does not read
    // as an object, or a member of another kind, counts as missing.
    void receiveMsg(std::string message) override;
    std::string conveyText(std::string text) override;
};
