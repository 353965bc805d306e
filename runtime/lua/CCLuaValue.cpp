/*
 * Builds, copies and destroys the tagged values passed to script callbacks. Each factory starts
 * from a nil value and sets the type tag with its payload, leaving the other members at their
 * defaults. A value holding an engine object owns one retain on it: copies add their own, moves
 * hand it over, and reset() gives it back.
 */
#include "runtime/lua/CCLuaValue.h"

#include <utility>

NS_CC_BEGIN

CCLuaValue CCLuaValue::intValue(int value) {
    CCLuaValue v;
    v.m_type = CCLuaValueTypeInt;
    v.m_int = value;
    return v;
}

CCLuaValue CCLuaValue::floatValue(double value) {
    CCLuaValue v;
    v.m_type = CCLuaValueTypeFloat;
    v.m_number = value;
    return v;
}

CCLuaValue CCLuaValue::booleanValue(bool value) {
    CCLuaValue v;
    v.m_type = CCLuaValueTypeBoolean;
    v.m_bool = value;
    return v;
}

CCLuaValue CCLuaValue::stringValue(const char* value) {
    // Null text becomes an empty string value, not nil.
    return stringValue(std::string(value ? value : ""));
}

CCLuaValue CCLuaValue::stringValue(const std::string& value) {
    CCLuaValue v;
    v.m_type = CCLuaValueTypeString;
    v.m_text = value;
    return v;
}

CCLuaValue CCLuaValue::dictValue(const CCLuaValueDict& dict) {
    CCLuaValue v;
    v.m_type = CCLuaValueTypeDict;
    // The map is copied once here; copies of the value then share it, which is sound because it is
    // const.
    v.m_dict = std::make_shared<const CCLuaValueDict>(dict);
    return v;
}

CCLuaValue CCLuaValue::arrayValue(const CCLuaValueArray& array) {
    CCLuaValue v;
    v.m_type = CCLuaValueTypeArray;
    v.m_array = std::make_shared<const CCLuaValueArray>(array);
    return v;
}

CCLuaValue CCLuaValue::ccobjectValue(CCObject* object, const char* type) {
    CCLuaValue v;
    // A null object gives a nil value, so the CCObject type always comes with a retained pointer.
    if (!object) return v;
    v.m_type = CCLuaValueTypeCCObject;
    v.m_object = object;
    v.m_object->retain();
    v.m_text = type ? type : "";
    return v;
}

CCLuaValue::CCLuaValue(const CCLuaValue& other)
    : m_type(other.m_type),
      m_int(other.m_int),
      m_number(other.m_number),
      m_bool(other.m_bool),
      m_text(other.m_text),
      m_dict(other.m_dict),
      m_array(other.m_array),
      m_object(other.m_object) {
    if (m_object) m_object->retain();
}

CCLuaValue& CCLuaValue::operator=(const CCLuaValue& other) {
    if (this == &other) return *this;
    // The source may sit inside this value's own dictionary, as in v = v.dictValue().at("x").
    // Copying first keeps its contents alive when the old map is dropped.
    CCLuaValue copy(other);
    *this = std::move(copy);
    return *this;
}

CCLuaValue::CCLuaValue(CCLuaValue&& other) noexcept
    : m_type(other.m_type),
      m_int(other.m_int),
      m_number(other.m_number),
      m_bool(other.m_bool),
      m_text(std::move(other.m_text)),
      m_dict(std::move(other.m_dict)),
      m_array(std::move(other.m_array)),
      m_object(std::exchange(other.m_object, nullptr)) {
    other.m_type = CCLuaValueTypeNil;
}

CCLuaValue& CCLuaValue::operator=(CCLuaValue&& other) noexcept {
    if (this == &other) return *this;
    // Gives back the old object's retain before m_object is overwritten.
    reset();
    m_type = std::exchange(other.m_type, CCLuaValueTypeNil);
    m_int = other.m_int;
    m_number = other.m_number;
    m_bool = other.m_bool;
    m_text = std::move(other.m_text);
    m_dict = std::move(other.m_dict);
    m_array = std::move(other.m_array);
    m_object = std::exchange(other.m_object, nullptr);
    return *this;
}

CCLuaValue::~CCLuaValue() {
    reset();
}

// Leaves numbers, text and containers in place; move assignment overwrites them and the destructor
// frees them.
void CCLuaValue::reset() {
    if (m_object) m_object->release();
    m_object = nullptr;
    m_type = CCLuaValueTypeNil;
}

const CCLuaValueDict& CCLuaValue::dictValue() const {
    // Static, so the returned reference stays valid when there is no dictionary.
    static const CCLuaValueDict empty;
    return m_dict ? *m_dict : empty;
}

const CCLuaValueArray& CCLuaValue::arrayValue() const {
    static const CCLuaValueArray empty;
    return m_array ? *m_array : empty;
}

NS_CC_END
