#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "sources/msg_json.h"

// One connection request: its own stop flag and its own copy of the address, so that a stop raised before
// its worker started still takes effect and a later request never changes what an earlier worker reads.
struct TcpConnection {
    TcpConnection(std::string host_, int port_) : host(std::move(host_)), port(port_) {}
    const std::string host;
    const int port;
    std::atomic<bool> stop{false};
};

// Link states, also the status codes that reach the scripts.
enum TcpLinkState { kTcpConnected = 0, kTcpConnecting = 2, kTcpClosed = 3 };

// Holds the server address of the latest connection request and the three queues between the main thread
// and the connection worker. Each queue has its own mutex, held only for one append or one take-all.
class TcpMgr {
  public:
    static TcpMgr* shared();
    virtual ~TcpMgr() = default;

    // Main thread: stops any running worker, empties the queues, stores the address and starts a worker.
    void connectServer(const std::string& host, int port);
    // Main thread: stops the running worker, if any.
    void disconnect();

    virtual std::string getIpAddress() const { return host_; }
    virtual void setIpAddress(const std::string& host) { host_ = host; }
    virtual int getPort() const { return port_; }
    virtual void setPort(int port) { port_ = port; }

    int getLinkState() const { return linkState_.load(); }
    void setLinkState(int state) { linkState_.store(state); }

    void pushRequestMessage(const msg_json& msg);
    void pushRespondMessage(const msg_json& msg);
    void pushStatue(int code);
    std::deque<msg_json> popRequestMessage();
    std::deque<msg_json> popRespondMessage();
    std::deque<int> popStatue();

    // Worker: takes the whole request queue unless `conn` has been stopped. The check and the take happen
    // under the queue's mutex, and a stop is raised under it too, so a stopped worker never takes requests
    // queued for the next connection.
    std::deque<msg_json> takeRequestsFor(const TcpConnection& conn);

    // Readable when the request queue gained an item or a stop was raised; the worker polls it beside its
    // socket so that a new request does not wait out a read time-out. Never closed.
    int wakeDescriptor() const { return wakeFd_; }
    void drainWake();

  protected:
    TcpMgr();

  private:
    void signalWake();
    void stopCurrent();

    std::string host_;
    int port_ = 0;
    std::atomic<int> linkState_{kTcpClosed};
    std::shared_ptr<TcpConnection> current_;  // main thread only

    std::mutex requestMutex_;
    std::deque<msg_json> requests_;
    std::mutex respondMutex_;
    std::deque<msg_json> responds_;
    std::mutex statueMutex_;
    std::deque<int> statues_;

    int wakeFd_ = -1;
};
