/*
 * Carries download messages from the mailbox to the script. Any thread may post through
 * sendMessage; on the main thread update takes one message per call, applies its search path,
 * turns it into text with eventText and passes that to the script handler. A message taken while
 * no handler or Lua engine is set is consumed, not kept for later.
 */
#include "sources/ThreadHelper.h"

#include <cstdio>
#include <utility>

#include "runtime/lua/CCLuaEngine.h"

namespace cocos2d::extension {

AsynDownload::ThreadHelper::ThreadHelper(std::shared_ptr<AsynDownloadMailbox> mailbox)
    : _mailbox(std::move(mailbox)) {}

void AsynDownload::ThreadHelper::sendMessage(_AsynDownloadMessage* message) {
    _mailbox->post(std::unique_ptr<_AsynDownloadMessage>(message));
}

std::string AsynDownload::ThreadHelper::eventText(const _AsynDownloadMessage& message) {
    char text[96];
    switch (message.type) {
        case kAsynDownloadSuccess:
            return "success";
        // With percentage 42, speed 128, done 4300 and total 10240 the text is
        // "onDownLoad_42_128_4300_10240". Even with 64-bit longs at full width it needs 86 bytes
        // with the terminator, so 96 hold it.
        case kAsynDownloadProgress:
            std::snprintf(text, sizeof text, "onDownLoad_%d_%ld_%ld_%ld", message.percentage,
                          static_cast<long>(message.speed), static_cast<long>(message.done),
                          static_cast<long>(message.total));
            return text;
        case kAsynDownloadUncompress:
            return "uncompress";
        case kAsynDownloadErrorCreateFile:
            return "errorCreateFile";
        case kAsynDownloadErrorNetwork:
            return "errorNetwork";
        case kAsynDownloadErrorUncompress:
            return "errorUncompress";
        case kAsynDownloadErrorFileNotFound:
            return "errorFileNotFound";
        case kAsynDownloadZipNotFound:
            return "ZIP_NOT_FOUND";
        case kAsynDownloadAlreadyDownloaded:
            std::snprintf(text, sizeof text, "fileAlreadyDownload_%ld_%ld", static_cast<long>(message.done),
                          static_cast<long>(message.total));
            return text;
        default:
            return "errorUnknown";
    }
}

void AsynDownload::ThreadHelper::update(float) {
    std::unique_ptr<_AsynDownloadMessage> message = _mailbox->take();
    if (!message) {
        return;
    }
    // The folder of an unpacked package leads the search paths before the script hears "success".
    if (!message->searchPath.empty()) {
        AsynDownload::setSearchPath(message->searchPath);
    }
    const std::string text = eventText(*message);
    message.reset();
    // The cast gives null for a missing engine as well as for one of another kind, so one test
    // covers both.
    auto* engine = dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
    if (_scriptHandler == 0 || !engine) {
        return;
    }
    // The handler may delete the download object, which releases this pump.
    retain();
    engine->executeEvent(_scriptHandler, text.c_str());
    // This may destroy the object, so no member is touched after it.
    release();
}

}  // namespace cocos2d::extension
