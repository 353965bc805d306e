#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace qz {

// The mutex-guarded FIFO between a worker thread and the main-thread pump that drains it. Both hold it, so
// a worker that outlives its owner can still post; once closed, what is queued and everything posted later
// is dropped.
template <typename Message>
class MessageQueue {
  public:
    // Any thread; a null message is ignored.
    void post(std::unique_ptr<Message> message) {
        if (!message) {
            return;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed) {
            return;
        }
        _messages.push_back(std::move(message));
    }

    // The closing event of a run: running is cleared under the same lock, so whoever takes this message
    // sees the owner idle and may start it again at once. Cleared also when the message is dropped.
    void postClosing(std::unique_ptr<Message> message, std::atomic<bool>& running) {
        std::lock_guard<std::mutex> lock(_mutex);
        running.store(false);
        if (_closed || !message) {
            return;
        }
        _messages.push_back(std::move(message));
    }

    // The oldest message, or null when there is none.
    std::unique_ptr<Message> take() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_messages.empty()) {
            return nullptr;
        }
        auto message = std::move(_messages.front());
        _messages.pop_front();
        return message;
    }

    void close() {
        // Destroyed after the lock is released: a message's destructor never runs under it.
        std::deque<std::unique_ptr<Message>> dropped;
        std::lock_guard<std::mutex> lock(_mutex);
        _closed = true;
        dropped.swap(_messages);
    }

    std::size_t size() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _messages.size();
    }

  private:
    mutable std::mutex _mutex;
    std::deque<std::unique_ptr<Message>> _messages;
    bool _closed = false;
};

}  // namespace qz
