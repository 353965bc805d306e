/*
 * Wraps a std::string as an engine object. The factories all end in create, which autoreleases the
 * result. compare and the number and bool conversions read the C string, so they stop at an
 * embedded NUL, while isEqual compares the whole text.
 */
#include "runtime/engine/CCString.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

CCString* CCString::create(const std::string& text) {
    auto* s = new CCString(text);
    s->autorelease();
    return s;
}

CCString* CCString::createWithFormat(const char* format, ...) {
    if (!format) return create("");
    va_list ap;
    va_start(ap, format);
    va_list copy;
    // The arguments are read twice, to measure and to write, and a va_list cannot be reused after
    // vsnprintf, so measuring gets a copy.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // The extra byte takes the terminator: for "ab" n is 2, the buffer 3, then cut back to 2.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, ap);
        text.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    return create(text);
}

CCString* CCString::createWithData(const unsigned char* data, unsigned long length) {
    return create(data ? std::string(reinterpret_cast<const char*>(data), length) : std::string());
}

int CCString::compare(const char* text) const {
    return std::strcmp(getCString(), text ? text : "");
}

int CCString::intValue() const {
    return std::atoi(getCString());
}
unsigned int CCString::uintValue() const {
    return static_cast<unsigned int>(std::strtoul(getCString(), nullptr, 10));
}
float CCString::floatValue() const {
    return std::strtof(getCString(), nullptr);
}
double CCString::doubleValue() const {
    return std::strtod(getCString(), nullptr);
}

bool CCString::boolValue() const {
    const char* s = getCString();
    return !(*s == 0 || std::strcmp(s, "0") == 0 || std::strcmp(s, "false") == 0);
}

bool CCString::isEqual(const CCObject* other) const {
    auto* s = dynamic_cast<const CCString*>(other);
    return s && s->m_sString == m_sString;
}

NS_CC_END
