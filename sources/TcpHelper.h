#pragma once

#include <string>

#include "runtime/engine/CCObject.h"

// The scripts' endpoint of the server link (main thread). Process-wide; its construction schedules update()
// every frame, which hands received frames and then status changes to the script handler.
class TcpHelper : public cocos2d::CCObject {
  public:
    static TcpHelper* newTcp();

    // Stores the handler (replacing the previous one) and starts a connection. Answers 1.
    int connectServer(int handler, const std::string& host, int port);
    // Queues a frame of `type` with pid and nid. Answers 1, or 0 (logged) for a body that can never be
    // written because its frame would exceed one write.
    int sentMsg(int type, int pid, int nid, const std::string& data);
    void disconnect();

    int getHandler() const { return handler_; }

    // Delivery: every queued response ({name="success", type, nid, pid, data}), then every queued status
    // ({name="fail", code}), one handler call each. Without a handler they are dropped.
    void update(float dt) override;

  private:
    TcpHelper();
    int handler_ = 0;
};
