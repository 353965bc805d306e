#pragma once

#include <vector>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// An ordered list of engine objects; holds one reference to each. Main thread only.
class CCArray : public CCObject {
  public:
    // Autoreleased.
    static CCArray* create();
    ~CCArray() override;

    // Null is refused.
    void addObject(CCObject* object);
    // Null when out of range.
    CCObject* objectAtIndex(unsigned int index) const;
    unsigned int count() const { return static_cast<unsigned int>(m_objects.size()); }
    void removeAllObjects();

  private:
    std::vector<CCObject*> m_objects;
};

NS_CC_END
