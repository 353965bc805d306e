#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCString;

// Engine objects under text keys; holds one reference to each. Main thread only.
class CCDictionary : public CCObject {
  public:
    // Autoreleased.
    static CCDictionary* create();
    ~CCDictionary() override;

    // Replaces an earlier object under the key; null is refused.
    void setObject(CCObject* object, const std::string& key);
    void removeObjectForKey(const std::string& key);
    CCObject* objectForKey(const std::string& key) const;
    // The text under the key; an empty text when absent or not text.
    const CCString* valueForKey(const std::string& key) const;
    unsigned int count() const { return static_cast<unsigned int>(m_objects.size()); }
    // In key order.
    std::vector<std::string> allKeys() const;

  private:
    std::map<std::string, CCObject*> m_objects;
};

NS_CC_END
