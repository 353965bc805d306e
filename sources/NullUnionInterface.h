#pragma once

#include <string>

#include "sources/UnionInterface.h"

// The channel implementation that does nothing. The application installs it while no real channel
// implementation is built in, so that every script call reaches a defined, silent end.
class NullUnionInterface : public UnionInterface {
  public:
    void initSDK(int) override {}
    void openLogin(int) override {}
    void openRecharge(std::string) override {}
    void openUserCenter(bool) override {}
    void openWindows(int) override {}
    void cardRecharge(int, int, int) override {}
    void cardRecharge(int, int, int, std::string, std::string, std::string) override {}
    void closeLogin() override {}
    void rechargeReceive(bool, std::string) override {}
    void takeHeartbeat(int, std::string) override {}
    void ServerLogin(int) override {}
    void updateLevel(int) override {}
    void updateNickName(std::string, int) override {}
    std::string getNickName() override { return ""; }
    void GameExit() override {}
    void failLogin(int, std::string) override {}
    void reqLogin(std::string, std::string) override {}
    void reqRegist(std::string, std::string) override {}
    void receiveMsg(std::string) override {}
    std::string conveyText(std::string) override { return ""; }
};
