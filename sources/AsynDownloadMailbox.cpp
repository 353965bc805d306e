/*
 * Hands messages from posting threads to a taking thread in first-in, first-out order under one
 * mutex, until closing discards the backlog and later posts.
 */
#include "sources/AsynDownloadMailbox.h"

namespace cocos2d::extension {

void AsynDownloadMailbox::post(std::unique_ptr<_AsynDownloadMessage> message) {
    if (!message) {
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    if (_closed) {
        return;
    }
    _messages.push_back(std::move(message));
}

void AsynDownloadMailbox::postClosing(std::unique_ptr<_AsynDownloadMessage> message,
                                      std::atomic<bool>& running) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Cleared before the message can be taken, so a handler that restarts on the closing event is
    // not refused as still running; cleared even when closed or given null.
    running.store(false);
    if (_closed || !message) {
        return;
    }
    _messages.push_back(std::move(message));
}

std::unique_ptr<_AsynDownloadMessage> AsynDownloadMailbox::take() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_messages.empty()) {
        return nullptr;
    }
    auto message = std::move(_messages.front());
    _messages.pop_front();
    return message;
}

void AsynDownloadMailbox::close() {
    // Declared before the lock, so the discarded messages are destroyed after the mutex is
    // released.
    std::deque<std::unique_ptr<_AsynDownloadMessage>> dropped;
    std::lock_guard<std::mutex> lock(_mutex);
    _closed = true;
    dropped.swap(_messages);
}

bool AsynDownloadMailbox::closed() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _closed;
}

}  // namespace cocos2d::extension
