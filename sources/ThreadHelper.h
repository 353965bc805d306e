#pragma once

#include <memory>
#include <string>

#include "runtime/engine/CCObject.h"
#include "sources/AsynDownload.h"
#include "sources/AsynDownloadMailbox.h"

namespace cocos2d::extension {

// The per-object message pump of a package download: scheduled for every frame, it hands at most one
// message, in posting order, to the script handler as an event string. Main thread, except sendMessage.
class AsynDownload::ThreadHelper : public cocos2d::CCObject {
  public:
    explicit ThreadHelper(std::shared_ptr<AsynDownloadMailbox> mailbox);

    // Any thread; takes ownership.
    void sendMessage(_AsynDownloadMessage* message);
    void update(float dt) override;

    int scriptHandler() const { return _scriptHandler; }
    void setScriptHandler(int handler) { _scriptHandler = handler; }

    // The event string of a message; types outside 0 to 9 read "errorUnknown".
    static std::string eventText(const _AsynDownloadMessage& message);

  private:
    int _scriptHandler = 0;
    std::shared_ptr<AsynDownloadMailbox> _mailbox;
};

}  // namespace cocos2d::extension
