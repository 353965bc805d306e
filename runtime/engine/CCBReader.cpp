/*
 * Turns the bytes of a scene file into a tree of nodes. A read checks the header, loads the string
 * cache, then builds nodes recursively: the class name picks a loader, the loader creates the node
 * from the same byte stream, and its children follow. The parts share one read position and one
 * failure flag; after the first failure the primitives return zero or empty values, so callers may
 * check the flag after a read rather than before it.
 */
#include "runtime/engine/CCBReader.h"

#include <cstring>

#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCNodeLoader.h"
#include "runtime/engine/CCNodeLoaderLibrary.h"

NS_CC_BEGIN

CCBReader::CCBReader(CCNodeLoaderLibrary* library) : m_pLibrary(library) {
    CC_SAFE_RETAIN(m_pLibrary);
}

CCBReader::~CCBReader() {
    CC_SAFE_RELEASE(m_pLibrary);
}

void CCBReader::fail(const std::string& why) {
    if (m_bFailed) return;  // the first cause is the one worth telling
    m_bFailed = true;
    m_sError = why + " at byte " + std::to_string(m_nCurrent);
}

unsigned char CCBReader::readByte() {
    if (m_bFailed) return 0;
    if (m_nCurrent >= m_nLength) {
        fail("data ends early");
        return 0;
    }
    return m_pBytes[m_nCurrent++];
}

bool CCBReader::readBool() {
    return readByte() != 0;
}

int CCBReader::readInt(bool isSigned) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        // Five bytes use shifts 0 to 28; needing a sixth means the value is too long. The 64-bit
        // accumulator holds all 35 bits, so nothing is lost before the range check.
        if (shift >= 35) {
            fail("integer too long");
            return 0;
        }
        unsigned char byte = readByte();
        if (m_bFailed) return 0;
        // The bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    // The limit is 0xFFFFFFFF for signed values, which still need decoding, and 0x7FFFFFFF for
    // unsigned ones. An unsigned result is therefore never negative, and callers can cast it to
    // size_t.
    if (value > 0x7FFFFFFFull * (isSigned ? 2 : 1) + (isSigned ? 1 : 0)) {
        fail("integer out of range");
        return 0;
    }
    if (!isSigned) return static_cast<int>(value);
    const auto zigzag = static_cast<uint32_t>(value);
    // The lowest bit selects the sign: 3 becomes 1 ^ -1 = -2, and 4 becomes 2 ^ 0 = 2.
    return static_cast<int>(zigzag >> 1) ^ -static_cast<int>(zigzag & 1);
}

float CCBReader::readFloat() {
    if (m_bFailed) return 0;
    // The subtraction cannot wrap, because m_nCurrent never passes m_nLength.
    if (m_nLength - m_nCurrent < 4) {
        fail("data ends early");
        return 0;
    }
    const unsigned char* p = m_pBytes + m_nCurrent;
    // Building the value from single bytes gives the same result on any host byte order and needs
    // no alignment.
    uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_nCurrent += 4;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string CCBReader::readCachedString() {
    int index = readInt(false);
    if (m_bFailed) return std::string();
    if (static_cast<std::size_t>(index) >= m_strings.size()) {
        fail("string reference " + std::to_string(index) + " out of range");
        return std::string();
    }
    return m_strings[static_cast<std::size_t>(index)];
}

bool CCBReader::readHeader() {
    // Five bytes cover the magic and the version. The length is tested first, so memcmp never
    // touches null or short data.
    if (m_nLength < 5 || std::memcmp(m_pBytes, "QZSF", 4) != 0) {
        fail("not a scene file");
        return false;
    }
    m_nCurrent = 4;
    unsigned char version = readByte();
    if (version != kVersion) {
        fail("unsupported version " + std::to_string(version));
        return false;
    }
    return true;
}

bool CCBReader::readStringCache() {
    int count = readInt(false);
    // Every string takes at least its length byte: a larger count is a lie, not a reason to allocate.
    if (!m_bFailed && static_cast<std::size_t>(count) > m_nLength - m_nCurrent)
        fail("string count too large");
    for (int i = 0; i < count && !m_bFailed; ++i) {
        int length = readInt(false);
        if (m_bFailed) break;
        if (static_cast<std::size_t>(length) > m_nLength - m_nCurrent) {
            fail("data ends early");
            break;
        }
        m_strings.emplace_back(reinterpret_cast<const char*>(m_pBytes + m_nCurrent),
                               static_cast<std::size_t>(length));
        m_nCurrent += static_cast<std::size_t>(length);
    }
    return !m_bFailed;
}

CCNode* CCBReader::readNodeGraphFromFile(const char* fileName, CCObject* owner) {
    if (!fileName || !*fileName) return nullptr;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes =
        CCFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size);
    if (!bytes) {
        CCLog("CCBReader: cannot read %s", fileName);
        return nullptr;
    }
    CCNode* root = readNodeGraphFromData(bytes.get(), size, owner);
    if (!root) CCLog("CCBReader: %s: %s", fileName, m_sError.c_str());
    return root;
}

CCNode* CCBReader::readNodeGraphFromData(const unsigned char* data, std::size_t length, CCObject* owner) {
    // All state of an earlier read is reset, so one reader can read several files in turn. Null
    // data counts as length 0 and fails in readHeader().
    m_pBytes = data;
    m_nLength = data ? length : 0;
    m_nCurrent = 0;
    m_strings.clear();
    m_bFailed = false;
    m_sError.clear();
    m_pOwner = owner;

    CCNode* root = nullptr;
    if (readHeader() && readStringCache()) {
        root = readNodeGraph(nullptr, 1);
    }
    m_pBytes = nullptr;
    m_nLength = m_nCurrent = 0;
    if (m_bFailed || !root) {
        if (!m_bFailed) fail("no root node");
        return nullptr;
    }
    return root;
}

CCNode* CCBReader::readNodeGraph(CCNode* parent, unsigned depth) {
    // The root has depth 1, so 64 levels are accepted and the 65th fails, which bounds the
    // recursion.
    if (depth > kMaxDepth) {
        fail("nodes nested too deep");
        return nullptr;
    }
    std::string className = readCachedString();
    if (m_bFailed) return nullptr;
    CCNodeLoader* loader = m_pLibrary ? m_pLibrary->getCCNodeLoader(className) : nullptr;
    if (!loader) {
        fail("no loader for class '" + className + "'");
        return nullptr;
    }
    // Autoreleased: a half-read tree goes with the pool.
    CCNode* node = loader->loadCCNode(parent, this);
    if (m_bFailed || !node) return nullptr;

    // The loader must leave the position just past the node's properties, because the child count
    // is read from there.
    int children = readInt(false);
    // A child takes at least one byte, so a count above the bytes left cannot be true.
    if (!m_bFailed && static_cast<std::size_t>(children) > m_nLength - m_nCurrent)
        fail("child count too large");
    for (int i = 0; i < children && !m_bFailed; ++i) {
        CCNode* child = readNodeGraph(node, depth + 1);
        if (!child) break;
        // A child joins its parent only after its own subtree has been read completely.
        node->addChild(child);
    }
    return m_bFailed ? nullptr : node;
}

NS_CC_END
