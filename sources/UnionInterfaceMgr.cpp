/*
 * Passes the scripts' calls on to the one installed channel implementation. The manager and the
 * implementation are both held in static pointers, so callers share the same pair, and
 * setInterface has to run before a call can have an effect: a forwarding method that finds no
 * implementation returns without queuing anything for later. Methods outside the forwarded subset
 * have empty bodies or return an empty text, whether or not an implementation is installed.
 */
#include "sources/UnionInterfaceMgr.h"

#include <cstdio>
#include <utility>

#include "sources/UnionInterface.h"

UnionInterfaceMgr* UnionInterfaceMgr::instance = nullptr;
UnionInterface* UnionInterfaceMgr::platformInterface = nullptr;

UnionInterfaceMgr* UnionInterfaceMgr::getInstance() {
    // The test and the creation are not locked, so this relies on the manager being used on the
    // main thread alone.
    if (instance == nullptr) {
        instance = new UnionInterfaceMgr();
    }
    return instance;
}

void UnionInterfaceMgr::setInterface(UnionInterface* implementation) {
    std::printf("UnionInterfaceMgr setInterface");
    // The text has no newline, so without the flush it could stay in the output buffer.
    std::fflush(stdout);
    // The pointer is stored as is, so the implementation must outlive its use here; passing null
    // turns forwarding off again.
    platformInterface = implementation;
}

void UnionInterfaceMgr::initInstance() {}

void UnionInterfaceMgr::initSDK(int handler) {
    if (platformInterface == nullptr) return;
    platformInterface->initSDK(handler);
}

void UnionInterfaceMgr::openLogin(int handler) {
    std::printf("UnionInterfaceMgr openlogin:%d", handler);
    std::fflush(stdout);
    if (platformInterface == nullptr) return;
    platformInterface->openLogin(handler);
}

void UnionInterfaceMgr::openRecharge(std::string info) {
    if (platformInterface == nullptr) return;
    // Moved because the parameter is already this method's own copy.
    platformInterface->openRecharge(std::move(info));
}

void UnionInterfaceMgr::openUserCenter(bool flag) {
    if (platformInterface == nullptr) return;
    platformInterface->openUserCenter(flag);
}

void UnionInterfaceMgr::openWindows(int handler) {
    if (platformInterface == nullptr) return;
    platformInterface->openWindows(handler);
}

void UnionInterfaceMgr::takeHeartbeat(int handler, std::string info) {
    if (platformInterface == nullptr) return;
    platformInterface->takeHeartbeat(handler, std::move(info));
}

void UnionInterfaceMgr::ServerLogin(int serverId) {
    if (platformInterface == nullptr) return;
    platformInterface->ServerLogin(serverId);
}

void UnionInterfaceMgr::updateLevel(int handler) {
    if (platformInterface == nullptr) return;
    platformInterface->updateLevel(handler);
}

void UnionInterfaceMgr::receiveMsg(std::string message) {
    if (platformInterface == nullptr) return;
    platformInterface->receiveMsg(std::move(message));
}

// The channel answers these through its own screens and handlers, never through the manager.
void UnionInterfaceMgr::cardRecharge(int, int, int) {}
void UnionInterfaceMgr::cardRecharge(int, int, int, std::string, std::string, std::string) {}
void UnionInterfaceMgr::closeLogin() {}
void UnionInterfaceMgr::rechargeReceive(bool, std::string) {}
void UnionInterfaceMgr::updateNickName(std::string, int) {}
std::string UnionInterfaceMgr::getNickName() {
    return "";
}
void UnionInterfaceMgr::GameExit() {}
void UnionInterfaceMgr::failLogin(int, std::string) {}
void UnionInterfaceMgr::reqLogin(std::string, std::string) {}
void UnionInterfaceMgr::reqRegist(std::string, std::string) {}
std::string UnionInterfaceMgr::conveyText(std::string) {
    return "";
}
