#include <cstring>
#include <string>
#include <vector>

#include "engine-additions/CCArray.h"
#include "engine-additions/CCDictionary.h"
#include "engine-additions/CCSAXParser.h"
#include "engine-additions/WqHelperFunc.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCString.h"

NS_CC_BEGIN

void CCFileUtils::removeSearchPaths() {
    m_fullPathCache.clear();
    m_searchPathArray.clear();
}

namespace {

// Builds containers from the events of an XML property list. Leaves become CCString: booleans "1" and
// "0", numbers, dates and data as their text. Any element out of place spoils the whole result.
class PlistBuilder : public CCSAXDelegator {
  public:
    ~PlistBuilder() override {
        for (auto& frame : stack_) frame.container->release();
        if (root_) root_->release();
    }

    // The top dictionary (retained by the builder), or null when the document was not a good list.
    CCDictionary* result() const { return failed_ || !stack_.empty() ? nullptr : root_; }

    void startElement(void*, const char* name, const char**) override {
        if (failed_) return;
        std::string tag = name;
        if (tag == "plist") {
            if (plistSeen_ || !stack_.empty() || leaf_) fail();
            plistSeen_ = true;
            return;
        }
        if (leaf_) return fail();  // leaves hold only text
        if (tag == "dict" || tag == "array") {
            CCObject* container = tag == "dict" ? static_cast<CCObject*>(new CCDictionary())
                                                : static_cast<CCObject*>(new CCArray());
            if (!attach(container)) {
                container->release();
                return fail();
            }
            stack_.push_back(Frame{container, tag == "dict", ""});
            return;
        }
        static const char* kLeaves[] = {"key", "string", "integer", "real", "true", "false", "date", "data"};
        for (const char* leaf : kLeaves) {
            if (tag == leaf) {
                leaf_ = true;
                text_.clear();
                return;
            }
        }
        fail();
    }

    void endElement(void*, const char* name) override {
        if (failed_) return;
        std::string tag = name;
        if (tag == "plist") return;
        if (!leaf_) {
            if (stack_.empty()) return fail();
            Frame frame = stack_.back();
            if (keyPending_) return fail();  // a key without a value
            stack_.pop_back();
            if (stack_.empty() && !root_) {
                root_ = frame.isDict ? static_cast<CCDictionary*>(frame.container) : nullptr;
                if (!root_) {
                    frame.container->release();
                    return fail();  // the top is not a dictionary
                }
            } else {
                frame.container->release();  // its parent holds it
            }
            return;
        }
        leaf_ = false;
        if (tag == "key") {
            if (stack_.empty() || !stack_.back().isDict || keyPending_) return fail();
            stack_.back().pendingKey = text_;
            keyPending_ = true;
            return;
        }
        std::string value = tag == "true" ? "1" : tag == "false" ? "0" : text_;
        if (tag != "string") value = trimmed(value);
        auto* leaf = new CCString(value);
        if (!attach(leaf)) fail();
        leaf->release();
    }

    void textHandler(void*, const char* text, int length) override {
        if (failed_) return;
        if (leaf_) {
            text_.append(text, static_cast<size_t>(length));
            return;
        }
        for (int i = 0; i < length; ++i)
            if (!std::strchr(" \t\r\n", text[i])) return fail();
    }

  private:
    struct Frame {
        CCObject* container;  // one reference, dropped when the frame closes
        bool isDict;
        std::string pendingKey;
    };

    static std::string trimmed(const std::string& s) {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return "";
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    }

    // Places a value in the open container (retaining it); false when it has no place there.
    bool attach(CCObject* value) {
        if (stack_.empty()) {
            // Only one top value, and it must be a container.
            return !root_ && !rootOpened_ && (rootOpened_ = dynamic_cast<CCString*>(value) == nullptr);
        }
        Frame& top = stack_.back();
        if (top.isDict) {
            if (!keyPending_) return false;
            static_cast<CCDictionary*>(top.container)->setObject(value, top.pendingKey);
            top.pendingKey.clear();
            keyPending_ = false;
        } else {
            static_cast<CCArray*>(top.container)->addObject(value);
        }
        return true;
    }

    void fail() { failed_ = true; }

    std::vector<Frame> stack_;
    CCDictionary* root_ = nullptr;
    bool rootOpened_ = false;
    bool plistSeen_ = false;
    bool leaf_ = false;
    bool keyPending_ = false;
    bool failed_ = false;
    std::string text_;
};

}  // namespace

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    unsigned long size = 0;
    std::string full = fullPathForFilename(filename.c_str());
    std::unique_ptr<unsigned char[]> data = WqHelperFunc::getFileData(full.c_str(), "rb", &size);
    if (!data || size > 0xFFFFFFFFul) return nullptr;
    PlistBuilder builder;
    CCSAXParser parser;
    parser.setDelegator(&builder);
    if (!parser.parse(reinterpret_cast<const char*>(data.get()), static_cast<unsigned int>(size)))
        return nullptr;
    CCDictionary* dict = builder.result();
    if (!dict) return nullptr;
    dict->retain();
    dict->autorelease();
    return dict;
}

NS_CC_END
