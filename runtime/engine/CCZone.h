#pragma once

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// Carries the object being filled while copyWithZone walks up a class chain: each class copies its own fields
// into the zone's object, which the most derived class made. A null zone (or one without an object) asks the
// class to make the copy itself.
class CCZone {
  public:
    explicit CCZone(CCObject* object = nullptr) : m_pCopyObject(object) {}

    // The object to fill: the zone's when it is a T, else a new T (one reference, the caller's); null when
    // the zone holds an object of another class.
    template <class T>
    static T* copyObject(CCZone* zone) {
        if (zone && zone->m_pCopyObject) return dynamic_cast<T*>(zone->m_pCopyObject);
        return new T();
    }

    CCObject* m_pCopyObject;
};

NS_CC_END
