/*
 * Carries a worker's messages to the script: any thread posts into the queue, and update takes one
 * per frame on the main thread, turns it into text and calls the manager's Lua handler.
 */
#include "sources/DownloadHelper.h"

#include <cstdio>
#include <utility>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/lua/CCLuaEngine.h"
#include "sources/DownloadMgr.h"

DownloadHelper::DownloadHelper(std::shared_ptr<Queue> queue) : _queue(std::move(queue)) {
    cocos2d::CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

DownloadHelper::~DownloadHelper() = default;

void DownloadHelper::sendMessage(_Message* message) {
    _queue->post(std::unique_ptr<_Message>(message));
}

std::string DownloadHelper::eventText(const _Message& message) {
    switch (message.type) {
        case kSucceed:
            return "succeed";
        case kProgress: {
            // The longest value, -2147483648, needs 11 characters and a terminator, so 16 bytes
            // hold any percentage.
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(message.percentage));
            return text;
        }
        default:
            return "";
    }
}

void DownloadHelper::update(float) {
    std::unique_ptr<_Message> message = _queue->take();
    // The message is already off the queue, so without a manager or a handler it is dropped, not
    // kept for later.
    if (!message || !_manager) {
        return;
    }
    // Handler and text are copied out first, because nothing of the manager may be read after the
    // script has run.
    const int handler = _manager->scriptHandler();
    const std::string text = eventText(*message);
    message.reset();
    auto* engine = dynamic_cast<cocos2d::CCLuaEngine*>(
        cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine());
    if (handler == 0 || text.empty() || !engine) {
        return;
    }
    // The handler may destroy the manager, which releases this pump.
    retain();
    engine->executeEvent(handler, text.c_str());
    release();
}
