#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/engine/CCNode.h"
#include "sources/MessageQueue.h"

class DownloadMgr;

// The message pump of one batch download manager: scheduled for every frame from its construction, it hands
// at most one message per frame, in posting order, to the manager's script handler. Main thread, except
// sendMessage and the queue.
class DownloadHelper : public cocos2d::CCNode {
  public:
    enum MessageType : int32_t {
        kSucceed = 0,   // one file finished: "succeed"
        kProgress = 2,  // the percentage as decimal text
        kFailed = 4,    // one file failed: nothing reaches the script
    };

    // The pump belongs to exactly one manager, so a message needs no pointer to it.
    struct _Message {
        int32_t type = kSucceed;
        int32_t percentage = 0;
    };

    // Between a worker and the pump.
    using Queue = qz::MessageQueue<_Message>;

    explicit DownloadHelper(std::shared_ptr<Queue> queue);
    ~DownloadHelper() override;

    // Any thread; takes ownership.
    void sendMessage(_Message* message);
    void update(float dt) override;

    // The manager whose handler hears the events; null once it is gone. Main thread.
    void setManager(DownloadMgr* manager) { _manager = manager; }
    // Messages waiting for a frame.
    std::size_t pendingMessages() const { return _queue->size(); }

    // What the script hears for a message; empty for nothing.
    static std::string eventText(const _Message& message);

  private:
    std::shared_ptr<Queue> _queue;
    DownloadMgr* _manager = nullptr;
};
