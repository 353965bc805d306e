/*
 * Stores native and script observers in one list and tells them apart by the handler, which is 0
 * for native ones. Adding checks the pair of target and name first, removal goes through the
 * list's removeIf, and whatever was removed passes through released() so that script handlers are
 * given back. Posting filters by name and sender, then calls the member function or the script
 * engine.
 */
#include "runtime/engine/CCNotificationCenter.h"

#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    static CCNotificationCenter* center = new CCNotificationCenter();
    return center;
}

bool CCNotificationCenter::observerExisted(CCObject* target, const std::string& name) const {
    // Compares neither kind nor sender: a target with a native observer for a name cannot also add
    // a script one for it.
    return m_observers.any([&](const Observer& o) { return o.target == target && o.name == name; });
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* object) {
    if (!target || !name || !selector || observerExisted(target, name)) return;
    m_observers.add(Observer{target, selector, name, object, 0});
}

void CCNotificationCenter::registerScriptObserver(CCObject* target, int handler, const char* name) {
    if (!name || handler == 0) return;
    if (observerExisted(target, name)) {
        // The centre keeps the first registration; the handler it was handed would otherwise never be released.
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
        return;
    }
    m_observers.add(Observer{target, nullptr, name, nullptr, handler});
}

void CCNotificationCenter::released(const std::vector<std::shared_ptr<const Observer>>& removed) {
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // Native observers have handler 0 and need nothing given back.
    for (const auto& o : removed)
        if (o->handler != 0 && engine) engine->removeScriptHandler(o->handler);
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    if (!name) return;
    // Matches native observers only; a script observer of the same target and name stays until
    // unregisterScriptObserver or removeAllObservers.
    released(m_observers.removeIf(
        [&](const Observer& o) { return o.target == target && o.name == name && o.handler == 0; }));
}

void CCNotificationCenter::unregisterScriptObserver(CCObject* target, const char* name) {
    if (!name) return;
    released(m_observers.removeIf(
        [&](const Observer& o) { return o.target == target && o.name == name && o.handler != 0; }));
}

int CCNotificationCenter::removeAllObservers(CCObject* target) {
    auto removed = m_observers.removeIf([&](const Observer& o) { return o.target == target; });
    released(removed);
    return static_cast<int>(removed.size());
}

int CCNotificationCenter::getObserverHandlerByName(const char* name) const {
    if (!name) return 0;
    int handler = 0;
    m_observers.forEach([&](const Observer& o) { return o.handler != 0 && o.name == name; },
                        [&](const Observer& o) {
                            // The list is walked to its end, so this guard is what keeps the first
                            // match from being overwritten by later ones.
                            if (handler == 0) handler = o.handler;
                        });
    return handler;
}

void CCNotificationCenter::postNotification(const char* name) {
    postNotification(name, nullptr);
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (!name) return;
    m_observers.forEach(
        [&](const Observer& o) { return o.name == name && (!o.object || o.object == object); },
        [&](const Observer& o) {
            if (o.handler != 0) {
                if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
                    engine->executeNotificationEvent(this, name, o.handler, object);
            } else if (o.target) {
                (o.target->*o.selector)(object);
            }
        });
}

std::size_t CCNotificationCenter::observerCount() const {
    return m_observers.count([](const Observer&) { return true; });
}

NS_CC_END
