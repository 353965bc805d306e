#pragma once

#include <string>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// Text as an engine object.
class CCString : public CCObject {
  public:
    CCString() = default;
    explicit CCString(const std::string& text) : m_sString(text) {}

    // Autoreleased.
    static CCString* create(const std::string& text);
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CCString* createWithData(const unsigned char* data, unsigned long length);

    const char* getCString() const { return m_sString.c_str(); }
    const std::string& getString() const { return m_sString; }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.size()); }
    int compare(const char* text) const;
    // Leading number of the text, 0 when there is none.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // false for "", "0" and "false" (exactly); true otherwise, "False" and "no" included.
    bool boolValue() const;
    bool isEqual(const CCObject* other) const override;

    std::string m_sString;
};

NS_CC_END
