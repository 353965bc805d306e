#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "sources/AsynDownload.h"

namespace cocos2d::extension {

// The mutex-guarded FIFO between a download worker and its pump. The worker and the pump both hold it, so a
// worker that outlives its object can still post; once closed, posts are dropped.
class AsynDownloadMailbox {
  public:
    void post(std::unique_ptr<_AsynDownloadMessage> message);
    // The closing event of a run: running is cleared under the same lock, so whoever takes this message
    // sees the object idle and may start it again at once.
    void postClosing(std::unique_ptr<_AsynDownloadMessage> message, std::atomic<bool>& running);
    std::unique_ptr<_AsynDownloadMessage> take();
    // Drops what is queued and everything posted later.
    void close();
    bool closed() const;

  private:
    mutable std::mutex _mutex;
    std::deque<std::unique_ptr<_AsynDownloadMessage>> _messages;
    bool _closed = false;
};

}  // namespace cocos2d::extension
