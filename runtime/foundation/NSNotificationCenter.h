#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/foundation/NSNotification.h"
#include "runtime/foundation/ObserverList.h"

// The platform's default notification centre. Observers watch one name, optionally only from one sender;
// postNotificationName calls them synchronously on the posting thread, in the order they were added. An
// observer removed during a post is not called by it; one added during a post hears the next post. Safe from
// any thread.
//
// Three ways to observe: a block under a token (removeObserver(token)); a weak observer with a member or a
// block, dropped once the observer is gone (and removable by the observer's address); or an Observation,
// which removes itself when destroyed.
class NSNotificationCenter {
  public:
    using Block = std::function<void(const NSNotification&)>;
    using Token = ObserverList<int>::Token;

    static NSNotificationCenter& defaultCenter();

    // An empty sender observes every sender. A sender filter holds the sender weakly and never matches
    // again once the sender is gone.
    Token addObserver(const std::string& name, const NSObjectRef& sender, Block block);
    // Called while `observer` lives; the observer is kept alive for the length of each call.
    Token addObserver(const std::weak_ptr<void>& observer, const std::string& name, const NSObjectRef& sender,
                      Block block);
    template <class T>
    Token addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const NSNotification&),
                      const std::string& name, const NSObjectRef& sender = {}) {
        std::weak_ptr<T> weak = observer;
        return addObserver(std::weak_ptr<void>(observer), name, sender, [weak, method](const NSNotification& n) {
            if (auto o = weak.lock()) ((*o).*method)(n);
        });
    }

    void removeObserver(Token token);
    // Every observation of a weak observer, or only those of `name` when it is not empty.
    void removeObserver(const void* observer, const std::string& name = "");

    // Removes the observation when destroyed or reset.
    class Observation {
      public:
        Observation() = default;
        Observation(NSNotificationCenter* center, Token token) : center_(center), token_(token) {}
        Observation(Observation&& other) noexcept { *this = std::move(other); }
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() { reset(); }
        void reset();
        Token token() const { return token_; }

      private:
        NSNotificationCenter* center_ = nullptr;
        Token token_ = 0;
    };
    [[nodiscard]] Observation observe(const std::string& name, const NSObjectRef& sender, Block block);

    void postNotification(const NSNotification& notification);
    void postNotificationName(const std::string& name, const NSObjectRef& object = {},
                              const Json::Value& userInfo = Json::Value(),
                              const std::map<std::string, NSObjectRef>& userInfoObjects = {});

    // Live observations of `name` (of every name when empty).
    std::size_t observerCount(const std::string& name = "") const;
    // Tests: drops every observation.
    void removeAllObservers();

  private:
    struct Entry {
        std::string name;
        bool filtered = false;  // only from `sender`
        std::weak_ptr<void> sender;
        bool weakOwner = false;  // only while `owner` lives
        std::weak_ptr<void> owner;
        const void* ownerAddress = nullptr;
        Block block;
    };
    ObserverList<Entry> observers_;
};
