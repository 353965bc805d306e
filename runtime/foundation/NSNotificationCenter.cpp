/*
 * Keeps observations as entries in one list and posts by walking it: a first function picks the
 * entries that match name and sender, a second calls their blocks. Senders and weak observers are
 * held weakly, so observing does not keep them alive. Entries whose owner has gone are swept after
 * a post that met one.
 */
#include "runtime/foundation/NSNotificationCenter.h"

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static NSNotificationCenter* center = new NSNotificationCenter();  // never destroyed: workers may post
    return *center;
}

NSNotificationCenter::Token NSNotificationCenter::addObserver(const std::string& name, const NSObjectRef& sender,
                                                              Block block) {
    if (!block) return 0;
    Entry e;
    e.name = name;
    // Kept apart from the weak sender, because an expired pointer looks like an unset one: without
    // the flag, an entry whose sender died would start to hear all senders.
    e.filtered = static_cast<bool>(sender);
    e.sender = sender.shared();
    e.block = std::move(block);
    return observers_.add(std::move(e));
}

NSNotificationCenter::Token NSNotificationCenter::addObserver(const std::weak_ptr<void>& observer,
                                                              const std::string& name, const NSObjectRef& sender,
                                                              Block block) {
    auto alive = observer.lock();
    if (!alive || !block) return 0;
    Entry e;
    e.name = name;
    e.filtered = static_cast<bool>(sender);
    e.sender = sender.shared();
    e.weakOwner = true;
    e.owner = observer;
    // Kept as a plain address for comparison, so removal by address needs no lock on the owner.
    e.ownerAddress = alive.get();
    e.block = std::move(block);
    return observers_.add(std::move(e));
}

void NSNotificationCenter::removeObserver(Token token) {
    if (token != 0) observers_.remove(token);
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name) {
    if (!observer) return;
    observers_.removeIf([&](const Entry& e) {
        // Blocks added without an owner are skipped here; they go by token.
        return e.weakOwner && e.ownerAddress == observer && (name.empty() || e.name == name);
    });
}

NSNotificationCenter::Observation& NSNotificationCenter::Observation::operator=(Observation&& other) noexcept {
    // Resetting on self-assignment would drop the very observation being kept. Otherwise the old
    // one is removed first, and the source is emptied so that its destructor does not remove the
    // token taken over.
    if (this != &other) {
        reset();
        center_ = other.center_;
        token_ = other.token_;
        other.center_ = nullptr;
        other.token_ = 0;
    }
    return *this;
}

void NSNotificationCenter::Observation::reset() {
    if (center_ && token_) center_->removeObserver(token_);
    center_ = nullptr;
    token_ = 0;
}

NSNotificationCenter::Observation NSNotificationCenter::observe(const std::string& name, const NSObjectRef& sender,
                                                                Block block) {
    Token token = addObserver(name, sender, std::move(block));
    // Token 0, given for an empty block, becomes an Observation that removes nothing.
    return token ? Observation(this, token) : Observation();
}

void NSNotificationCenter::postNotification(const NSNotification& notification) {
    bool vanished = false;
    observers_.forEach(
        [&](const Entry& e) {
            if (e.name != notification.name) return false;
            if (!e.filtered) return true;
            // Locking before comparing means a new object at a dead sender's address cannot match.
            auto sender = e.sender.lock();
            return sender && sender.get() == notification.object.get();
        },
        [&](const Entry& e) {
            if (!e.weakOwner) return e.block(notification);
            auto owner = e.owner.lock();  // alive for the length of the call
            if (!owner) {
                // Only noted here; the removal waits until the walk is over.
                vanished = true;
                return;
            }
            e.block(notification);
        });
    if (vanished) observers_.removeIf([](const Entry& e) { return e.weakOwner && e.owner.expired(); });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const NSObjectRef& object,
                                                const Json::Value& userInfo,
                                                const std::map<std::string, NSObjectRef>& userInfoObjects) {
    postNotification(NSNotification{name, object, userInfo, userInfoObjects});
}

std::size_t NSNotificationCenter::observerCount(const std::string& name) const {
    return observers_.count([&](const Entry& e) {
        // Expired owners may still be in the list until a sweep, so they are left out of the
        // count.
        return (name.empty() || e.name == name) && !(e.weakOwner && e.owner.expired());
    });
}

void NSNotificationCenter::removeAllObservers() {
    observers_.removeIf([](const Entry&) { return true; });
}
