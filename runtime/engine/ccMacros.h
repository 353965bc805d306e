/*
 * Puts code in the cocos2d namespace and supplies statement macros for deleting and reference
 * counting that accept a null pointer.
 */
#pragma once

#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d

/* Evaluates p twice, so it must be a plain variable without side effects. */
#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)
#define CC_SAFE_RELEASE(p)     \
    do {                       \
        if (p) (p)->release(); \
    } while (0)
#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define CC_SAFE_RETAIN(p)     \
    do {                      \
        if (p) (p)->retain(); \
    } while (0)
/* Left without do/while, because the break has to leave the caller's own loop or switch. */
#define CC_BREAK_IF(cond) \
    if (cond) break
