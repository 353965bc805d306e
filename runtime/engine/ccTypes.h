/*
 * Plain colour values of one byte per channel that compare channel by channel, with short builders
 * and ready-made constants.
 */
#pragma once

#include <cstdint>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

typedef uint8_t GLubyte;

struct ccColor3B {
    GLubyte r = 0, g = 0, b = 0;
    bool operator==(const ccColor3B& o) const { return r == o.r && g == o.g && b == o.b; }
};

/* A default-built value has alpha 0, not 255. */
struct ccColor4B {
    GLubyte r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ccColor4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline ccColor3B ccc3(GLubyte r, GLubyte g, GLubyte b) {
    return ccColor3B{r, g, b};
}
inline ccColor4B ccc4(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    return ccColor4B{r, g, b, a};
}

/* Being inline, each constant is one object shared by the sources that include the header. */
inline constexpr ccColor3B ccWHITE{255, 255, 255};
inline constexpr ccColor3B ccBLACK{0, 0, 0};
inline constexpr ccColor3B ccRED{255, 0, 0};
inline constexpr ccColor3B ccGREEN{0, 255, 0};
inline constexpr ccColor3B ccBLUE{0, 0, 255};

NS_CC_END
