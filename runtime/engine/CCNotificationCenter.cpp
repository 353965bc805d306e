#include "runtime/engine/CCNotificationCenter.h"

#include <algorithm>

#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

struct CCNotificationCenter::Observer {
    CCObject* target;
    SEL_CallFuncO selector;
    std::string name;
    CCObject* object;
    int handler;
    bool removed = false;
};

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    static CCNotificationCenter* center = new CCNotificationCenter();
    return center;
}

bool CCNotificationCenter::observerExisted(CCObject* target, const std::string& name) const {
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [&](const auto& o) { return !o->removed && o->target == target && o->name == name; });
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* object) {
    if (!target || !name || !selector || observerExisted(target, name)) return;
    m_observers.push_back(std::make_shared<Observer>(Observer{target, selector, name, object, 0}));
}

void CCNotificationCenter::registerScriptObserver(CCObject* target, int handler, const char* name) {
    if (!name || handler == 0) return;
    if (observerExisted(target, name)) {
        // The centre keeps the first registration; the handler it was handed would otherwise never be released.
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
        return;
    }
    m_observers.push_back(std::make_shared<Observer>(Observer{target, nullptr, name, nullptr, handler}));
}

void CCNotificationCenter::drop(const std::shared_ptr<Observer>& observer) {
    observer->removed = true;
    if (observer->handler != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(observer->handler);
    }
    if (m_postDepth == 0) std::erase_if(m_observers, [](const auto& o) { return o->removed; });
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    if (!name) return;
    auto snapshot = m_observers;  // drop() may erase from the list
    for (auto& o : snapshot)
        if (!o->removed && o->target == target && o->name == name && o->handler == 0) drop(o);
}

void CCNotificationCenter::unregisterScriptObserver(CCObject* target, const char* name) {
    if (!name) return;
    auto snapshot = m_observers;  // drop() may erase from the list
    for (auto& o : snapshot)
        if (!o->removed && o->target == target && o->name == name && o->handler != 0) drop(o);
}

int CCNotificationCenter::removeAllObservers(CCObject* target) {
    int n = 0;
    auto snapshot = m_observers;  // drop() may erase from the list
    for (auto& o : snapshot)
        if (!o->removed && o->target == target) {
            drop(o);
            ++n;
        }
    return n;
}

int CCNotificationCenter::getObserverHandlerByName(const char* name) const {
    if (!name) return 0;
    for (const auto& o : m_observers)
        if (!o->removed && o->handler != 0 && o->name == name) return o->handler;
    return 0;
}

void CCNotificationCenter::postNotification(const char* name) {
    postNotification(name, nullptr);
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (!name) return;
    ++m_postDepth;
    auto snapshot = m_observers;
    for (const auto& o : snapshot) {
        if (o->removed || o->name != name) continue;
        if (o->object && o->object != object) continue;
        if (o->handler != 0) {
            if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
                engine->executeNotificationEvent(this, name, o->handler, object);
        } else if (o->target) {
            (o->target->*o->selector)(object);
        }
    }
    if (--m_postDepth == 0) std::erase_if(m_observers, [](const auto& o) { return o->removed; });
}

std::size_t CCNotificationCenter::observerCount() const {
    return std::count_if(m_observers.begin(), m_observers.end(), [](const auto& o) { return !o->removed; });
}

NS_CC_END
