#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qz::test {

// A loopback game-server peer speaking the link's frame format (12-byte little-endian header: len, type,
// nid, pid, then the body). It runs on its own thread, listens on 127.0.0.1 and serves any number of
// connections. Tests script it: echo or answer frames, send raw bytes (split, coalesced or corrupt frames),
// close connections, stop reading (stall) or hold new connections in the kernel's queue.
class FramePeer {
  public:
    struct Frame {
        int16_t len = 0;
        int16_t type = 0;
        int32_t nid = 0;
        int32_t pid = 0;
        std::string body;
    };
    enum class Mode { Echo, Silent };
    // Bytes to send back for a received frame ("" for none); called on the peer's thread.
    using Responder = std::function<std::string(const Frame&)>;

    // receiveBuffer > 0 shrinks the kernel's receive buffer of accepted connections, so that a stalled peer
    // backs the client up after a few kilobytes.
    explicit FramePeer(Mode mode = Mode::Echo, uint16_t port = 0, int receiveBuffer = 0);
    ~FramePeer();
    FramePeer(const FramePeer&) = delete;
    FramePeer& operator=(const FramePeer&) = delete;

    bool listening() const { return listenFd_ >= 0; }
    uint16_t port() const { return port_; }

    void setResponder(Responder responder);
    // Queues raw bytes for the newest open connection.
    void send(std::string bytes);
    // Closes every open connection from the peer's side.
    void closeConnections();
    // While stalled the peer reads nothing, so the client's writes back up.
    void setStalled(bool stalled);
    // While held the peer accepts nothing and keeps the kernel's accept queue full, so that a new
    // connect stays in progress (its SYN is dropped and retried) until the hold is released. Returns once
    // the peer has applied it.
    void setHoldConnects(bool hold);

    int acceptedCount() const { return accepted_.load(); }
    int openCount() const { return open_.load(); }
    int closedCount() const { return closed_.load(); }
    size_t bytesReceived() const { return bytesIn_.load(); }
    std::vector<Frame> frames() const;
    size_t frameCount() const;
    std::string received() const;  // every byte received, in order, over all connections

    static std::string frame(int type, int nid, int pid, std::string_view body);
    // A header whose len field says `len`, followed by nothing.
    static std::string header(int len, int type = 0, int nid = 0, int pid = 0);

  private:
    struct Conn {
        int fd = -1;
        std::string in;
        std::string out;
    };

    void run();
    void post(std::function<void()> command);
    void runOnPeer(std::function<void()> command);  // post and wait until it ran
    void acceptOne();
    bool readFrom(Conn& c);
    bool writeTo(Conn& c);
    void closeConn(size_t index);

    Mode mode_;
    uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int dummyFd_ = -1;
    uint16_t dummyPort_ = 0;
    std::atomic<bool> quit_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> hold_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::atomic<int> closed_{0};
    std::atomic<size_t> bytesIn_{0};

    mutable std::mutex mutex_;  // guards commands_, frames_, received_, responder_
    std::vector<std::function<void()>> commands_;
    std::vector<Frame> frames_;
    std::string received_;
    Responder responder_;

    std::vector<Conn> conns_;  // peer thread only
    std::thread thread_;
};

}  // namespace qz::test
