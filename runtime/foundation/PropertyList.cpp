/*
 * Turns an XML property list into a JSON value by feeding XmlReader's events to a Builder. The
 * Builder keeps a stack of open containers; a finished leaf or container is attached to the one
 * above it, and the outermost becomes the root. XmlReader checks the XML syntax and the Builder
 * checks the property list structure, so both must succeed before the caller's value is written.
 */
#include "runtime/foundation/PropertyList.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/foundation/XmlReader.h"

namespace {

// Its callbacks cannot stop the reader, so the first error sets failed_ and later events are
// ignored; result then reports the failure.
class Builder : public XmlReader::Delegate {
  public:
    explicit Builder(PropertyList::Leaves leaves) : leaves_(leaves) {}

    bool result(Json::Value& out) {
        // An empty plist element is well-formed XML but never sets rootDone_, so it fails here.
        if (failed_ || !stack_.empty() || !rootDone_) return false;
        out = std::move(root_);
        return true;
    }

    void startElement(const char* name, const char**) override {
        if (failed_) return;
        std::string tag = name;
        if (tag == "plist") {
            // The wrapper is optional, but it may come only once and only outside containers and
            // leaves.
            if (plistSeen_ || !stack_.empty() || leaf_) fail();
            plistSeen_ = true;
            return;
        }
        if (leaf_) return fail();  // leaves hold only text
        if (tag == "dict" || tag == "array") {
            // The place the container will take must exist now: a key in a dictionary, any slot of a list.
            if (stack_.empty() ? (rootDone_ || rootOpen_) : (stack_.back().isDict && !stack_.back().keyPending))
                return fail();
            if (stack_.empty()) rootOpen_ = true;
            stack_.push_back(Frame{Json::Value(tag == "dict" ? Json::objectValue : Json::arrayValue), tag == "dict", "", false});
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

    // Handles a leaf or a container by leaf_ alone: a start tag inside a leaf fails, so while
    // leaf_ is set the closing tag is that leaf's own.
    void endElement(const char* name) override {
        if (failed_) return;
        std::string tag = name;
        if (tag == "plist") return;
        if (!leaf_) {
            if (stack_.empty() || stack_.back().keyPending) return fail();  // a key without a value
            // Moved out and popped before attach runs, so that attach finds the parent at the top
            // of the stack.
            Frame frame = std::move(stack_.back());
            stack_.pop_back();
            if (stack_.empty()) {
                root_ = std::move(frame.value);
                rootDone_ = true;
                return;
            }
            attach(std::move(frame.value));
            return;
        }
        leaf_ = false;
        if (tag == "key") {
            // Two keys in a row fail, as does a key in an array. The key text is used as written,
            // without trimming.
            if (stack_.empty() || !stack_.back().isDict || stack_.back().keyPending) return fail();
            stack_.back().pendingKey = text_;
            stack_.back().keyPending = true;
            return;
        }
        if (stack_.empty()) return fail();  // the top must be a container
        attach(leafValue(tag));
    }

    void text(const char* text, int length) override {
        if (failed_) return;
        if (leaf_) {
            // One leaf may arrive in several pieces, for example around a comment or a CDATA
            // section: "a", comment, "b" gives "ab".
            text_.append(text, static_cast<size_t>(length));
            return;
        }
        for (int i = 0; i < length; ++i)
            if (!std::strchr(" \t\r\n", text[i])) return fail();
    }

  private:
    // An open container. In a dictionary, keyPending is true between a key and its value; the flag
    // is separate from pendingKey because an empty key is allowed.
    struct Frame {
        Json::Value value;
        bool isDict;
        std::string pendingKey;
        bool keyPending = false;
    };

    static std::string trimmed(const std::string& s) {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return "";
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    }

    Json::Value leafValue(const std::string& tag) {
        // Strings keep their surrounding white space in both modes; the other leaves are trimmed.
        if (tag == "string") return Json::Value(text_);
        if (leaves_ == PropertyList::Leaves::AsText) {
            if (tag == "true") return Json::Value("1");
            if (tag == "false") return Json::Value("0");
            // Numbers are not checked in this mode: an integer element holding "abc" yields the
            // text "abc".
            return Json::Value(trimmed(text_));
        }
        if (tag == "true") return Json::Value(true);
        if (tag == "false") return Json::Value(false);
        std::string t = trimmed(text_);
        if (tag == "integer") {
            long long n = 0;
            // std::from_chars takes no leading plus, so it is stepped over: "+42" is read from
            // "42".
            const char* b = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
            auto [end, ec] = std::from_chars(b, t.data() + t.size(), n);
            // The whole text must be used, so "12x" fails, and a number beyond 64 bits fails
            // through ec instead of wrapping.
            if (ec != std::errc() || end != t.data() + t.size() || t.empty()) {
                fail();
                return Json::Value();
            }
            return Json::Value(static_cast<Json::Int64>(n));
        }
        if (tag == "real") {
            double d = 0;
            size_t lead = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
            // Looks at the first character after the sign: ".5" passes and gives 0.5, while "-inf"
            // is refused although std::from_chars would accept it.
            bool decimal = t.size() > lead && ((t[lead] >= '0' && t[lead] <= '9') || t[lead] == '.');  // no nan, inf
            auto [end, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), t.data() + t.size(), d);
            if (!decimal || ec != std::errc() || end != t.data() + t.size()) {
                fail();
                return Json::Value();
            }
            return Json::Value(d);
        }
        return Json::Value(t);  // date, data
    }

    void attach(Json::Value value) {
        // leafValue may just have failed and returned null, which must not be stored.
        if (failed_) return;
        Frame& top = stack_.back();
        if (top.isDict) {
            if (!top.keyPending) return fail();
            // A repeated key replaces the earlier value.
            top.value[top.pendingKey] = std::move(value);
            top.pendingKey.clear();
            top.keyPending = false;
        } else {
            top.value.append(std::move(value));
        }
    }

    void fail() { failed_ = true; }

    PropertyList::Leaves leaves_;
    std::vector<Frame> stack_;
    Json::Value root_;
    bool rootOpen_ = false, rootDone_ = false, plistSeen_ = false, leaf_ = false, failed_ = false;
    std::string text_;
};

}  // namespace

bool PropertyList::parse(std::string_view xml, Json::Value& out, Leaves leaves) {
    Builder builder(leaves);
    // On failure out keeps its old value, since only a successful result assigns it.
    if (!XmlReader::parse(xml, &builder)) return false;
    return builder.result(out);
}
