#pragma once

#include <vector>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// Holds one reference per autorelease() call and gives them all back in clear().
class CCAutoreleasePool {
  public:
    void addObject(CCObject* object);
    // Forgets every entry of the object without releasing it (an object that dies while pooled).
    void removeObject(CCObject* object);
    void clear();
    std::size_t count() const { return m_objects.size(); }
    bool contains(const CCObject* object) const;

  private:
    std::vector<CCObject*> m_objects;
    std::vector<CCObject*>* m_draining = nullptr;
};

// The stack of pools; there is always one. The director calls pop() once per frame, which drains the
// current pool (and removes it when it is not the bottom one).
class CCPoolManager {
  public:
    static CCPoolManager* sharedPoolManager();

    void push();
    void pop();
    void finalize();  // drains every pool
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    CCAutoreleasePool* getCurReleasePool();
    // Drains since the process started (pop() calls), for tests of the frame.
    unsigned long drainCount() const { return m_drains; }

  private:
    CCPoolManager();
    std::vector<CCAutoreleasePool*> m_pools;
    unsigned long m_drains = 0;
};

NS_CC_END
