#include "sources/TcpThread.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "runtime/engine/CCLog.h"

using cocos2d::CCLog;

namespace {

void* threadTag() {
    return reinterpret_cast<void*>(pthread_self());
}

}  // namespace

TcpThread* TcpThread::shared() {
    static TcpThread* instance = new TcpThread();
    return instance;
}

int TcpThread::newThread(std::shared_ptr<TcpConnection> conn) {
    CCLog("new tcp thread [connect]");
    try {
        std::thread([this, conn = std::move(conn)]() mutable { connect(std::move(conn)); }).detach();
    } catch (const std::system_error&) {
        return -2;
    }
    return 0;
}

size_t TcpThread::packFrames(std::deque<msg_json>& pending, unsigned char* out) {
    std::memset(out, 0, kPackLimit + 1);
    size_t pos = 0;
    while (!pending.empty()) {
        const msg_json& head = pending.front();
        if (head.frameSize() >= kPackLimit) {
            // sentMsg refuses such bodies; anything else that queued one must not block the link.
            CCLog("ERROR - dropping a frame of %zu bytes, larger than one write", head.frameSize());
            pending.pop_front();
            continue;
        }
        if (pos + head.frameSize() >= kPackLimit) break;
        pos += head.writeTo(out + pos);
        pending.pop_front();
    }
    return pos;
}

void TcpThread::SendBuffer::refill(std::deque<msg_json>& pending) {
    if (!drained()) return;
    length = packFrames(pending, bytes);
    offset = 0;
}

bool TcpThread::cutFrames(unsigned char* buffer, size_t& held, std::deque<msg_json>& frames) {
    size_t start = 0;
    // A header-only frame (len 12) is complete as soon as its 12 bytes are here.
    while (held - start >= static_cast<size_t>(msg_json::kHeaderSize)) {
        const int len = msg_json::peekLength(buffer + start);
        if (len < msg_json::kHeaderSize) {
            if (start > 0) std::memmove(buffer, buffer + start, held - start);
            held -= start;
            return false;
        }
        if (held - start < static_cast<size_t>(len)) break;
        frames.push_back(msg_json::fromFrame(buffer + start));
        start += static_cast<size_t>(len);
    }
    if (start > 0) {
        std::memmove(buffer, buffer + start, held - start);
        held -= start;
    }
    return true;
}

void TcpThread::connect(std::shared_ptr<TcpConnection> conn) {
    std::lock_guard lock(connectMutex_);
    TcpMgr* mgr = TcpMgr::shared();
    CCLog("come in connect thread %p", threadTag());
    if (conn->stop.load()) {
        // Stopped by a newer request or a disconnect before this worker's turn came: never connect.
        CCLog("come out connect thread %p", threadTag());
        return;
    }
    conn_ = std::move(conn);
    mgr->pushStatue(kTcpConnecting);
    mgr->setLinkState(kTcpConnecting);
    held_ = 0;
    out_.length = out_.offset = 0;

    runConnection();

    pending_.clear();
    out_.length = out_.offset = 0;
    if (curl_) curl_easy_cleanup(curl_);
    curl_ = nullptr;
    mgr->pushStatue(kTcpClosed);
    mgr->setLinkState(kTcpClosed);
    conn_.reset();
    CCLog("come out connect thread %p", threadTag());
}

void TcpThread::runConnection() {
    curl_ = curl_easy_init();
    if (!curl_) {
        stopWith(-2);
        return;
    }
    // A refused URL or port (outside 0..65535) must fail the connect, not fall back to libcurl's default.
    const long port = conn_->port;
    const bool addressTaken = curl_easy_setopt(curl_, CURLOPT_URL, conn_->host.c_str()) == CURLE_OK &&
                              curl_easy_setopt(curl_, CURLOPT_PORT, port) == CURLE_OK;
    curl_easy_setopt(curl_, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
    if (!addressTaken || curl_easy_perform(curl_) != CURLE_OK) {
        stopWith(-3);
        return;
    }
    TcpMgr::shared()->pushStatue(kTcpConnected);
    TcpMgr::shared()->setLinkState(kTcpConnected);

    // A stop raised while the connect ran ends the loop after its first pass.
    do {
        if (!sendStep() || !receiveStep()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPassSleepMs));
    } while (!conn_->stop.load());
}

void TcpThread::stopWith(int reason) {
    pending_.clear();
    conn_->stop.store(true);
    CCLog("socket error code : %d", reason);
}

int TcpThread::waitOnSocket(bool forReading, int timeoutMs) {
    curl_socket_t sock = CURL_SOCKET_BAD;
    const CURLcode rc = curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &sock);
    if (rc != CURLE_OK || sock == CURL_SOCKET_BAD) {
        CCLog("ERROR - get socket info error : %s", curl_easy_strerror(rc));
        return kWaitFailed;
    }
    TcpMgr* mgr = TcpMgr::shared();
    pollfd fds[2] = {{sock, static_cast<short>(forReading ? POLLIN : POLLOUT), 0},
                     {mgr->wakeDescriptor(), POLLIN, 0}};
    // Only the read wait listens for the wake-up: a new request or a stop then cuts it short.
    const nfds_t count = forReading && mgr->wakeDescriptor() >= 0 ? 2 : 1;
    const int n = poll(fds, count, timeoutMs);
    if (n < 0) return errno == EINTR ? kNotReady : kWaitFailed;
    if (count == 2 && (fds[1].revents & POLLIN)) mgr->drainWake();
    if (fds[0].revents & POLLNVAL) return kWaitFailed;
    // Errors and hang-ups count as ready, so that the following send or receive reports them.
    if (fds[0].revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) return kReady;
    return kNotReady;
}

bool TcpThread::sendStep() {
    TcpMgr* mgr = TcpMgr::shared();
    // Forget wake-ups for what is taken now, so that they do not cut the next read wait short. Anything
    // queued after the drain is either taken here or signals again.
    mgr->drainWake();
    for (auto& msg : mgr->takeRequestsFor(*conn_)) pending_.push_back(std::move(msg));
    if (pending_.empty() && out_.drained()) return true;

    const int ready = waitOnSocket(false, kWaitMs);
    if (ready == kNotReady) return true;
    if (ready != kReady) {
        CCLog("ERROR - socket error");
        stopWith(-2);
        return false;
    }
    out_.refill(pending_);
    if (out_.drained()) return true;
    const bool ok = out_.flush([this](const unsigned char* data, size_t size, size_t* sent) {
        return curl_easy_send(curl_, data, size, sent);
    });
    if (!ok) {
        stopWith(-2);
        return false;
    }
    return true;
}

bool TcpThread::receiveStep() {
    // With more to send, only look: a queued request must not wait out the read time-out. A socket that is
    // not writable has already cost its write wait, so this never spins.
    const bool moreToSend = !pending_.empty() || !out_.drained();
    const int ready = waitOnSocket(true, moreToSend ? 0 : kWaitMs);
    if (ready == kNotReady) return true;
    if (ready != kReady) {
        CCLog("ERROR - socket error");
        stopWith(-2);
        return false;
    }
    size_t got = 0;
    const CURLcode rc = curl_easy_recv(curl_, recvBuffer_ + held_, kRecvBufferSize - held_, &got);
    if (rc != CURLE_OK) {
        if (rc == CURLE_AGAIN) {
            CCLog("ERROR - curl_easy_recv CURLE_AGAIN");
        } else {
            CCLog("ERROR - [recv len %ld] [len %ld]", static_cast<long>(held_), static_cast<long>(got));
        }
        stopWith(-2);
        return false;
    }
    if (got == 0) {  // readable and nothing to read: the server closed the connection
        stopWith(-2);
        return false;
    }
    held_ += got;
    std::deque<msg_json> frames;
    const bool intact = cutFrames(recvBuffer_, held_, frames);
    TcpMgr* mgr = TcpMgr::shared();
    for (const auto& f : frames) mgr->pushRespondMessage(f);
    if (!intact) {
        stopWith(-2);
        return false;
    }
    return true;
}
