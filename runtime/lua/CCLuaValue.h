#pragma once
// A value handed to a script callback: number, boolean, byte string, nested dictionary or array, or an engine
// object (retained while the value holds it). Dictionaries become script tables with text keys, arrays become
// lists starting at 1.

#include <list>
#include <map>
#include <memory>
#include <string>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCLuaValue;
typedef std::map<std::string, CCLuaValue> CCLuaValueDict;
typedef CCLuaValueDict::const_iterator CCLuaValueDictIterator;
typedef std::list<CCLuaValue> CCLuaValueArray;
typedef CCLuaValueArray::const_iterator CCLuaValueArrayIterator;

typedef enum {
    CCLuaValueTypeNil,
    CCLuaValueTypeInt,
    CCLuaValueTypeFloat,
    CCLuaValueTypeBoolean,
    CCLuaValueTypeString,
    CCLuaValueTypeDict,
    CCLuaValueTypeArray,
    CCLuaValueTypeCCObject,
} CCLuaValueType;

class CCLuaValue {
  public:
    static CCLuaValue intValue(int value);
    // Kept as a double: script numbers are doubles and ids or times must not lose digits on the way.
    static CCLuaValue floatValue(double value);
    static CCLuaValue booleanValue(bool value);
    static CCLuaValue stringValue(const char* value);
    static CCLuaValue stringValue(const std::string& value);  // all bytes, zero bytes included
    static CCLuaValue dictValue(const CCLuaValueDict& dict);
    static CCLuaValue arrayValue(const CCLuaValueArray& array);
    // `type` is the script type name; null means the mapped type of the object's dynamic type.
    static CCLuaValue ccobjectValue(CCObject* object, const char* type = nullptr);

    CCLuaValue() = default;
    CCLuaValue(const CCLuaValue& other);
    CCLuaValue& operator=(const CCLuaValue& other);
    CCLuaValue(CCLuaValue&& other) noexcept;
    CCLuaValue& operator=(CCLuaValue&& other) noexcept;
    ~CCLuaValue();

    CCLuaValueType getType() const { return m_type; }
    const std::string& getCCObjectTypename() const { return m_text; }

    int intValue() const { return m_int; }
    double floatValue() const { return m_number; }
    // Either kind of number as a double (0 for other types).
    double numberValue() const {
        return m_type == CCLuaValueTypeInt ? m_int : m_type == CCLuaValueTypeFloat ? m_number : 0;
    }
    bool booleanValue() const { return m_bool; }
    const std::string& stringValue() const { return m_text; }
    const CCLuaValueDict& dictValue() const;
    const CCLuaValueArray& arrayValue() const;
    CCObject* ccobjectValue() const { return m_object; }

  private:
    void reset();

    CCLuaValueType m_type = CCLuaValueTypeNil;
    int m_int = 0;
    double m_number = 0;
    bool m_bool = false;
    std::string m_text;  // the string, or the script type name of an object
    std::shared_ptr<const CCLuaValueDict> m_dict;
    std::shared_ptr<const CCLuaValueArray> m_array;
    CCObject* m_object = nullptr;
};

NS_CC_END
