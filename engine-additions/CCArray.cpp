/*
 * Holds one reference to each listed object, taken on entry and given back when the list is
 * emptied or destroyed.
 */
#include "engine-additions/CCArray.h"

NS_CC_BEGIN

CCArray* CCArray::create() {
    auto* array = new CCArray();
    array->autorelease();
    return array;
}

CCArray::~CCArray() {
    removeAllObjects();
}

void CCArray::addObject(CCObject* object) {
    if (!object) return;
    object->retain();
    m_objects.push_back(object);
}

CCObject* CCArray::objectAtIndex(unsigned int index) const {
    return index < m_objects.size() ? m_objects[index] : nullptr;
}

void CCArray::removeAllObjects() {
    // The member is emptied before any release, so a destructor that reaches back into this array
    // finds it empty.
    std::vector<CCObject*> objects;
    objects.swap(m_objects);
    for (CCObject* o : objects) o->release();
}

NS_CC_END
