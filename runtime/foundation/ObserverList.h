#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The mechanics shared by the notification centres: a list of observer entries under tokens. A walk sees the
// entries present when it starts; one removed meanwhile (by the callback itself, another observer or another
// thread) is skipped when reached, one added meanwhile waits for the next walk. Callbacks run outside the
// lock, so they may add, remove and post again. Safe from any thread.
template <class Entry>
class ObserverList {
  public:
    using Token = std::uint64_t;  // 0 is never a token

    Token add(Entry entry) {
        auto slot = std::make_shared<Slot>(std::move(entry));
        std::lock_guard lock(mutex_);
        slot->token = ++lastToken_;
        slots_.push_back(slot);
        return slot->token;
    }

    // Removes the entries for which match(entry) holds; returns them so that the caller can release what
    // they hold outside the lock.
    template <class Match>
    std::vector<std::shared_ptr<const Entry>> removeIf(Match match) {
        std::vector<std::shared_ptr<const Entry>> removed;
        std::lock_guard lock(mutex_);
        std::erase_if(slots_, [&](const std::shared_ptr<Slot>& s) {
            if (!match(s->entry)) return false;
            s->removed.store(true);
            removed.push_back(std::shared_ptr<const Entry>(s, &s->entry));
            return true;
        });
        return removed;
    }

    bool remove(Token token) {
        std::shared_ptr<Slot> gone;  // released after the lock: the entry's captures may call back in
        std::lock_guard lock(mutex_);
        std::erase_if(slots_, [&](const std::shared_ptr<Slot>& s) {
            if (s->token != token) return false;
            s->removed.store(true);
            gone = s;
            return true;
        });
        return gone != nullptr;
    }

    // Calls call(entry) for each entry that matches, in the order they were added.
    template <class Match, class Call>
    void forEach(Match match, Call call) const {
        std::vector<std::shared_ptr<Slot>> walk;
        {
            std::lock_guard lock(mutex_);
            for (const auto& s : slots_)
                if (match(s->entry)) walk.push_back(s);
        }
        for (const auto& s : walk)
            if (!s->removed.load()) call(s->entry);
    }

    template <class Match>
    bool any(Match match) const {
        std::lock_guard lock(mutex_);
        for (const auto& s : slots_)
            if (match(s->entry)) return true;
        return false;
    }

    template <class Match>
    std::size_t count(Match match) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& s : slots_) n += match(s->entry) ? 1 : 0;
        return n;
    }

  private:
    struct Slot {
        explicit Slot(Entry e) : entry(std::move(e)) {}
        Entry entry;
        Token token = 0;
        std::atomic<bool> removed{false};
    };

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> slots_;
    Token lastToken_ = 0;
};
