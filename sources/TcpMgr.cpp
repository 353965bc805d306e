/*
 * Passes messages between the main thread and the connection worker and controls which connection
 * is current. Producers append under a queue's mutex and consumers take the whole queue in one
 * swap. New requests and stops also signal an eventfd, which wakes a worker polling for input. A
 * new connection stops the previous one before clearing the queues and starting its worker.
 */
#include "sources/TcpMgr.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "runtime/engine/CCLog.h"
#include "sources/TcpThread.h"

TcpMgr* TcpMgr::shared() {
    static TcpMgr* instance = new TcpMgr();
    return instance;
}

TcpMgr::TcpMgr() {
    // Non-blocking, so draining with no signal pending returns at once instead of hanging the
    // worker.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void TcpMgr::signalWake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

// One read resets the counter to zero however many signals were added: after three signals it
// reads 3 and the descriptor is no longer readable.
void TcpMgr::drainWake() {
    if (wakeFd_ < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
}

void TcpMgr::stopCurrent() {
    if (!current_) return;
    {
        std::lock_guard lock(requestMutex_);
        current_->stop.store(true);
    }
    signalWake();
}

void TcpMgr::connectServer(const std::string& host, int port) {
    // Must come before the request queue is emptied: once stopped, the old worker can no longer
    // take requests queued from here on.
    stopCurrent();
    popRequestMessage();
    popRespondMessage();
    popStatue();
    setIpAddress(host);
    setPort(port);
    cocos2d::CCLog("try connect server [ip %s] [port %d]", host.c_str(), port);
    current_ = std::make_shared<TcpConnection>(host, port);
    TcpThread::shared()->newThread(current_);
}

void TcpMgr::disconnect() {
    cocos2d::CCLog("主动 dis connect server");
    cocos2d::CCLog("socket error code : %d", -2);
    stopCurrent();
}

void TcpMgr::pushRequestMessage(const msg_json& msg) {
    {
        std::lock_guard lock(requestMutex_);
        requests_.push_back(msg);
    }
    // Signalled after the append, so a worker woken by it finds the message in the queue.
    signalWake();
}

void TcpMgr::pushRespondMessage(const msg_json& msg) {
    std::lock_guard lock(respondMutex_);
    responds_.push_back(msg);
}

void TcpMgr::pushStatue(int code) {
    std::lock_guard lock(statueMutex_);
    statues_.push_back(code);
}

std::deque<msg_json> TcpMgr::popRequestMessage() {
    std::lock_guard lock(requestMutex_);
    return std::exchange(requests_, {});
}

std::deque<msg_json> TcpMgr::popRespondMessage() {
    std::lock_guard lock(respondMutex_);
    return std::exchange(responds_, {});
}

std::deque<int> TcpMgr::popStatue() {
    std::lock_guard lock(statueMutex_);
    return std::exchange(statues_, {});
}

std::deque<msg_json> TcpMgr::takeRequestsFor(const TcpConnection& conn) {
    std::lock_guard lock(requestMutex_);
    if (conn.stop.load()) return {};
    return std::exchange(requests_, {});
}
