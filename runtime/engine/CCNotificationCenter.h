#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/CCObject.h"
#include "runtime/foundation/ObserverList.h"

NS_CC_BEGIN

// Delivers named notifications to observers: native ones (target and member callback, optionally only for
// one sender object) and script ones (a handler id, delivered through the script engine). Targets are not
// retained; an observer must be removed before its target dies. Observers added or removed while a
// notification is delivered take effect for it at once (a removed one is not called, an added one waits for
// the next post), as on the default notification centre, whose mechanics it shares. Main thread only.
class CCNotificationCenter : public CCObject {
  public:
    static CCNotificationCenter* sharedNotificationCenter();

    // Ignored when the target already observes the name.
    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* object);
    void removeObserver(CCObject* target, const char* name);
    // Returns how many were removed.
    int removeAllObservers(CCObject* target);

    // The handler is released through the script engine when the observer goes away.
    void registerScriptObserver(CCObject* target, int handler, const char* name);
    void unregisterScriptObserver(CCObject* target, const char* name);
    // The handler of the first script observer of the name, 0 when none.
    int getObserverHandlerByName(const char* name) const;

    void postNotification(const char* name);
    void postNotification(const char* name, CCObject* object);

    std::size_t observerCount() const;

  private:
    struct Observer {
        CCObject* target;
        SEL_CallFuncO selector;
        std::string name;
        CCObject* object;
        int handler;  // a script observer when not 0
    };
    bool observerExisted(CCObject* target, const std::string& name) const;
    // Releases the script handlers of removed observers.
    static void released(const std::vector<std::shared_ptr<const Observer>>& removed);

    ObserverList<Observer> m_observers;
};

NS_CC_END
