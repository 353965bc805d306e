/*
 * Feeds XML from memory or from a file to the engine's delegator by way of the platform reader.
 * The file form loads the bytes and hands them to the memory form, which wraps the delegator in an
 * adapter for the length of one parse. Events therefore arrive synchronously, before parse
 * returns.
 */
#include "engine-additions/CCSAXParser.h"

#include <memory>
#include <string_view>

#include "engine-additions/WqHelperFunc.h"
#include "runtime/foundation/XmlReader.h"

NS_CC_BEGIN

namespace {

// The engine's delegate behind the platform's reader.
class Forward : public XmlReader::Delegate {
  public:
    explicit Forward(CCSAXDelegator* d) : d_(d) {}
    void startElement(const char* name, const char** atts) override {
        // The context argument is null in every event. Without a delegator events are dropped, yet
        // the parse still runs and reports its result.
        if (d_) d_->startElement(nullptr, name, atts);
    }
    void endElement(const char* name) override {
        if (d_) d_->endElement(nullptr, name);
    }
    void text(const char* text, int length) override {
        if (d_) d_->textHandler(nullptr, text, length);
    }

  private:
    CCSAXDelegator* d_;
};

}  // namespace

bool CCSAXParser::parse(const char* xmlData, unsigned int dataLength) {
    if (!xmlData || dataLength == 0) return false;
    Forward forward(m_pDelegator);
    return XmlReader::parse(std::string_view(xmlData, dataLength), &forward);
}

bool CCSAXParser::parse(const char* file) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = WqHelperFunc::getFileData(file, "rb", &size);
    // The memory form takes an unsigned int length, so a larger file is refused instead of being
    // cut short.
    if (!data || size > 0xFFFFFFFFul) return false;
    return parse(reinterpret_cast<const char*>(data.get()), static_cast<unsigned int>(size));
}

NS_CC_END
