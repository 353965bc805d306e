/*
 * Maps text keys to engine objects and owns one reference per entry, taken in setObject and given
 * back on replacement, removal or destruction. The map is always brought to its new state before
 * an old object is released, because that release may run a destructor that calls back in. Lookups
 * hand out borrowed pointers without an extra reference.
 */
#include "engine-additions/CCDictionary.h"

#include "runtime/engine/CCString.h"

NS_CC_BEGIN

CCDictionary* CCDictionary::create() {
    auto* dict = new CCDictionary();
    dict->autorelease();
    return dict;
}

CCDictionary::~CCDictionary() {
    std::map<std::string, CCObject*> objects;
    objects.swap(m_objects);
    for (auto& [key, object] : objects) object->release();
}

void CCDictionary::setObject(CCObject* object, const std::string& key) {
    if (!object) return;
    // Retaining before the old object is released keeps an object alive when it is set again under
    // its own key.
    object->retain();
    // emplace leaves an existing entry untouched, so `inserted` false means the old object is
    // still there to be swapped out.
    auto [it, inserted] = m_objects.emplace(key, object);
    if (inserted) return;
    CCObject* old = it->second;
    it->second = object;
    old->release();
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    auto it = m_objects.find(key);
    if (it == m_objects.end()) return;
    CCObject* old = it->second;
    m_objects.erase(it);
    old->release();
}

CCObject* CCDictionary::objectForKey(const std::string& key) const {
    auto it = m_objects.find(key);
    return it == m_objects.end() ? nullptr : it->second;
}

const CCString* CCDictionary::valueForKey(const std::string& key) const {
    if (auto* text = dynamic_cast<const CCString*>(objectForKey(key))) return text;
    // One shared empty text is made on first use and never released, so callers need no null check
    // and must not release the result.
    static const CCString* empty = new CCString();
    return empty;
}

std::vector<std::string> CCDictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_objects.size());
    for (const auto& entry : m_objects) keys.push_back(entry.first);
    return keys;
}

NS_CC_END
