#pragma once

#include "runtime/engine/ccMacros.h"
#include "runtime/foundation/XmlReader.h"

NS_CC_BEGIN

// Receives the events of a parse. `atts` is a null-terminated list of name, value pairs.
class CCSAXDelegator {
  public:
    virtual ~CCSAXDelegator() = default;
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // Character data with entities resolved, one call per run between tags (CDATA sections separately).
    virtual void textHandler(void* ctx, const char* text, int length) = 0;
};

// The engine's XML reader: the platform's reader (runtime/foundation/XmlReader.h) under the engine's names.
class CCSAXParser {
  public:
    // Nesting deeper than this fails instead of growing without bound.
    static constexpr int kMaxDepth = XmlReader::kMaxDepth;

    // Kept for the engine's callers; only UTF-8 is read.
    bool init(const char* encoding) { return true; }
    void setDelegator(CCSAXDelegator* delegator) { m_pDelegator = delegator; }

    bool parse(const char* xmlData, unsigned int dataLength);
    // The file is read through the resource reader (it may be enciphered).
    bool parse(const char* file);

  private:
    CCSAXDelegator* m_pDelegator = nullptr;
};

NS_CC_END
