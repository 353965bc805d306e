#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "sources/TcpMgr.h"
#include "sources/msg_json.h"

// The connection worker: one detached thread per connection request, run strictly one after another under
// the connection mutex. It connects through libcurl in connect-only mode, packs queued requests into writes,
// cuts received bytes into frames and reports through TcpMgr's queues. Everything but newThread runs on the
// worker; the buffers and the easy handle belong to whichever worker holds the connection mutex.
class TcpThread {
  public:
    static constexpr int kWaitMs = 100;
    static constexpr int kPassSleepMs = 10;
    static constexpr size_t kRecvBufferSize = 32768;
    static constexpr size_t kPackLimit = 8192;  // one write carries at most kPackLimit - 1 bytes
    static constexpr size_t kMaxBody = kPackLimit - 1 - msg_json::kHeaderSize;

    // Readiness answers of waitOnSocket.
    enum Wait { kReady = 0, kNotReady = 3, kWaitFailed = -2 };

    // The packed bytes of one write and how many of them have gone out. A short write or libcurl's "again"
    // keeps the rest for the next pass, so the bytes on the wire stay exactly the frames in order.
    struct SendBuffer {
        unsigned char bytes[kPackLimit + 1] = {};
        size_t length = 0;
        size_t offset = 0;
        bool drained() const { return offset == length; }
        // Packs the next write from `pending` when the previous one has gone out completely.
        void refill(std::deque<msg_json>& pending);
        // send(data, size, &sent) answers a CURLcode. False only on a real error.
        template <class Send>
        bool flush(Send&& send) {
            size_t sent = 0;
            const CURLcode rc = send(bytes + offset, length - offset, &sent);
            if (rc == CURLE_AGAIN) return true;
            if (rc != CURLE_OK) return false;
            offset += sent;
            return true;
        }
    };

    static TcpThread* shared();

    // Main thread: starts a detached worker for `conn`. 0, or -2 when no thread could be created.
    int newThread(std::shared_ptr<TcpConnection> conn);

    // Packs frames from the head of `pending` into `out` (at least kPackLimit + 1 bytes) while the total
    // stays below kPackLimit; returns the packed length. A head frame that can never fit is dropped.
    static size_t packFrames(std::deque<msg_json>& pending, unsigned char* out);

    // Appends received bytes behind those held in `buffer` (capacity kRecvBufferSize) and cuts every complete
    // frame into `frames`. Returns false when a header's len is below 12 (corrupt stream).
    static bool cutFrames(unsigned char* buffer, size_t& held, std::deque<msg_json>& frames);

  private:
    TcpThread() = default;

    void connect(std::shared_ptr<TcpConnection> conn);
    void runConnection();
    bool sendStep();
    bool receiveStep();
    int waitOnSocket(bool forReading, int timeoutMs);
    void stopWith(int reason);

    std::mutex connectMutex_;

    // Owned by the worker holding connectMutex_.
    std::shared_ptr<TcpConnection> conn_;
    CURL* curl_ = nullptr;
    unsigned char recvBuffer_[kRecvBufferSize] = {};
    size_t held_ = 0;
    std::deque<msg_json> pending_;
    SendBuffer out_;
};
