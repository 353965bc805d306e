#pragma once
// Scene files: node trees written by the scene editor, read into nodes by registered loaders.
//
// File layout (binary, all multi-byte values little-endian):
//
//   file      := magic "QZSF" (4 bytes) · version (u8, 1) · strings · node
//   strings   := count (uvar) · count × (length (uvar) · UTF-8 bytes)      -- the string cache
//   node      := class (sref) · propCount (uvar) · propCount × property
//                · childCount (uvar) · childCount × node
//   property  := type (u8) · name (sref) · platform (u8) · value
//
//   uvar  unsigned LEB128: 7 bits a byte, lowest group first, high bit set on every byte but the
//         last; at most 5 bytes and below 2^31.
//   svar  a uvar holding the zigzag form of a signed value (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
//   sref  a uvar index into the string cache.
//   f32   IEEE-754 single, 4 bytes.
//
//   class names a loader of the reader's loader library ("CCNode", "CCControlButton").
//   platform: 0 all platforms, 1 iOS, 2 other: a property of another platform is read and not applied.
//
//   type  value                                   type  value
//   0  Position    f32 x · f32 y                  10 SpriteFrame  sref picture path ("" for none)
//   1  Size        f32 width · f32 height         12 Byte         u8
//   2  Point       f32 x · f32 y                  13 Color3       u8 r · u8 g · u8 b
//   4  ScaleLock   f32 x · f32 y                  18 Text         sref
//   5  Degrees     f32                            24 String       sref
//   6  Integer     svar                           26 FloatScale   f32 · u8 kind (0 as is,
//                                                                 1 × resolution scale)
//   7  Float       f32                            27 FloatXY      f32 x · f32 y
//   9  Check       u8 (0 false, else true)        28 Sound        sref sound file path
//
// A property whose name its loader does not know is logged ("Unexpected property: '<name>'!") and skipped;
// its value has been read, so the rest of the file stays aligned. A property type not in the table has a
// value of unknown length, so it fails the file, as do a bad magic or version, a string reference out of
// range, an unknown class, nesting deeper than kMaxDepth, and data ending early. A failed read gives null
// and logs why; nothing of a half-read tree is returned.

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/engine/CCNode.h"

NS_CC_BEGIN

class CCNodeLoaderLibrary;

enum {
    kCCBPropTypePosition = 0,
    kCCBPropTypeSize = 1,
    kCCBPropTypePoint = 2,
    kCCBPropTypeScaleLock = 4,
    kCCBPropTypeDegrees = 5,
    kCCBPropTypeInteger = 6,
    kCCBPropTypeFloat = 7,
    kCCBPropTypeCheck = 9,
    kCCBPropTypeSpriteFrame = 10,
    kCCBPropTypeByte = 12,
    kCCBPropTypeColor3 = 13,
    kCCBPropTypeText = 18,
    kCCBPropTypeString = 24,
    kCCBPropTypeFloatScale = 26,
    kCCBPropTypeFloatXY = 27,
    kCCBPropTypeSound = 28,
};

enum { kCCBPlatformAll = 0, kCCBPlatformIOS = 1, kCCBPlatformOther = 2 };

class CCBReader : public CCObject {
  public:
    static constexpr unsigned char kVersion = 1;
    static constexpr unsigned kMaxDepth = 64;

    // The reader holds the library.
    explicit CCBReader(CCNodeLoaderLibrary* library);
    ~CCBReader() override;

    // The root node (autoreleased), or null when the file cannot be read or is malformed (logged).
    CCNode* readNodeGraphFromFile(const char* fileName, CCObject* owner = nullptr);
    CCNode* readNodeGraphFromData(const unsigned char* data, std::size_t length, CCObject* owner = nullptr);

    // The object the file was read for (not held), null when none.
    CCObject* getOwner() const { return m_pOwner; }
    CCNodeLoaderLibrary* getNodeLoaderLibrary() const { return m_pLibrary; }

    // Primitives for loaders. A read past the end or a bad value fails the read: failed() turns true, the
    // read gives 0 or "", and every later read does too.
    unsigned char readByte();
    bool readBool();
    // A uvar (isSigned false) or an svar.
    int readInt(bool isSigned);
    float readFloat();
    std::string readCachedString();

    void fail(const std::string& why);
    bool failed() const { return m_bFailed; }
    // Why the last read failed, "" when it did not.
    const std::string& getLastError() const { return m_sError; }

  private:
    CCNode* readNodeGraph(CCNode* parent, unsigned depth);
    bool readHeader();
    bool readStringCache();

    CCNodeLoaderLibrary* m_pLibrary;
    CCObject* m_pOwner = nullptr;
    const unsigned char* m_pBytes = nullptr;
    std::size_t m_nLength = 0, m_nCurrent = 0;
    std::vector<std::string> m_strings;
    bool m_bFailed = false;
    std::string m_sError;
};

NS_CC_END
