/*
 * Reads XML text in one forward pass and reports elements and character data to a delegate as it
 * meets them. Reader::run looks at the current character and hands over to text or markup, each of
 * which moves pos_ past what it consumed or returns false to end the parse. open_ holds the names
 * of the unclosed elements and is used to match closing tags, limit depth and tell whether the
 * position is inside the root. Since events are sent along the way, a delegate may have received
 * some before the parse fails. With a null delegate the text is only checked.
 */
#include "runtime/foundation/XmlReader.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Bytes from 0x80 up are accepted without decoding, so UTF-8 names pass; callers cast to unsigned
// char because a signed char would never reach that range.
bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Writes one code point as one to four bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
// Callers must have excluded surrogates and values above 0x10FFFF.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Resolves the references of raw character data or an attribute value; false on a malformed one.
bool decode(std::string_view raw, std::string& out) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '&') {
            out += c;
            continue;
        }
        size_t end = raw.find(';', i + 1);
        // At most 11 characters may stand between "&" and ";", so a stray ampersand fails even
        // when a semicolon comes much later.
        if (end == std::string_view::npos || end - i > 12) return false;
        std::string_view ref = raw.substr(i + 1, end - i - 1);
        // Continues after the semicolon, so the output is not decoded again: "&amp;lt;" becomes
        // the text "&lt;".
        i = end;
        if (ref == "lt") {
            out += '<';
        } else if (ref == "gt") {
            out += '>';
        } else if (ref == "amp") {
            out += '&';
        } else if (ref == "quot") {
            out += '"';
        } else if (ref == "apos") {
            out += '\'';
        } else if (ref.size() >= 2 && ref[0] == '#') {
            // Only a lower-case x marks hexadecimal; "&#X41;" is read as decimal and fails at the
            // X.
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            unsigned long cp = 0;
            for (char d : digits) {
                int v = d >= '0' && d <= '9'          ? d - '0'
                        : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                      : -1;
                if (v < 0) return false;
                cp = cp * (hex ? 16 : 10) + v;
                // Checked after each digit, so cp stays small and cannot overflow however many
                // digits follow. "&#x41;" gives 4 * 16 + 1 = 65.
                if (cp > 0x10FFFF) return false;
            }
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            appendUtf8(out, cp);
        } else {
            // Only the five predefined names are known; entities declared in a DOCTYPE are not
            // read, so references to them fail.
            return false;
        }
    }
    return true;
}

class Reader {
  public:
    Reader(std::string_view in, XmlReader::Delegate* delegator) : in_(in), d_(delegator) {}

    bool run() {
        // Skips a UTF-8 byte order mark, which would otherwise count as text before the root.
        if (in_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        while (pos_ < in_.size()) {
            bool ok = in_[pos_] == '<' ? markup() : text();
            if (!ok) return false;
        }
        // Input that ends with an element still open, or holds no element at all, fails.
        return rootSeen_ && open_.empty();
    }

  private:
    bool starts(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }

    // Moves past the next `end`; false when it never comes.
    bool skipPast(std::string_view end) {
        size_t at = in_.find(end, pos_);
        if (at == std::string_view::npos) return false;
        pos_ = at + end.size();
        return true;
    }

    bool text() {
        size_t end = in_.find('<', pos_);
        if (end == std::string_view::npos) end = in_.size();
        std::string_view raw = in_.substr(pos_, end - pos_);
        pos_ = end;
        if (open_.empty()) {
            // Outside the root only white space may stand.
            for (char c : raw)
                if (!isSpace(c)) return false;
            return true;
        }
        std::string decoded;
        if (!decode(raw, decoded)) return false;
        // The buffer lives only for this call, so the delegate must copy what it keeps and go by
        // the length.
        if (d_) d_->text(decoded.data(), static_cast<int>(decoded.size()));
        return true;
    }

    bool markup() {
        if (starts("<?")) return skipPast("?>");
        if (starts("<!--")) {
            // Steps over the opening first, so that its own dashes cannot serve as the end in
            // "<!-->".
            pos_ += 4;
            return skipPast("-->");
        }
        if (starts("<![CDATA[")) {
            if (open_.empty()) return false;
            size_t begin = pos_ + 9;
            size_t end = in_.find("]]>", begin);
            if (end == std::string_view::npos) return false;
            // Passed on as written, without resolving references: "&amp;" stays five characters
            // here.
            if (d_) d_->text(in_.data() + begin, static_cast<int>(end - begin));
            pos_ = end + 3;
            return true;
        }
        if (starts("<!DOCTYPE")) return !rootSeen_ && doctype();
        if (starts("</")) return closeTag();
        // Other "<!" forms end up here too and fail, because "!" cannot start a name.
        return openTag();
    }

    // Skips the declaration without interpreting it. A ">" ends it only outside quotes and outside
    // the bracketed internal subset, which may contain both.
    bool doctype() {
        int brackets = 0;
        char quote = 0;
        for (pos_ += 9; pos_ < in_.size(); ++pos_) {
            char c = in_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                if (--brackets < 0) return false;
            } else if (c == '>' && brackets == 0) {
                ++pos_;
                return true;
            }
        }
        return false;
    }

    bool name(std::string& out) {
        size_t begin = pos_;
        if (pos_ >= in_.size() || !isNameStart(static_cast<unsigned char>(in_[pos_]))) return false;
        while (pos_ < in_.size() && isNameChar(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        out.assign(in_.substr(begin, pos_ - begin));
        return true;
    }
    void spaces() {
        while (pos_ < in_.size() && isSpace(in_[pos_])) ++pos_;
    }

    bool openTag() {
        if (rootSeen_ && open_.empty()) return false;  // a second root
        // Checked before the name is read. An empty element counts as well, though it is never put
        // on open_.
        if (open_.size() >= size_t(XmlReader::kMaxDepth)) return false;
        ++pos_;
        std::string tag;
        if (!name(tag)) return false;
        std::vector<std::string> atts;
        for (;;) {
            // Remembered to see whether white space was passed: in a="1"b="2" the second attribute
            // follows directly and the tag is refused.
            size_t before = pos_;
            spaces();
            if (pos_ >= in_.size()) return false;
            if (in_[pos_] == '>' || starts("/>")) break;
            if (pos_ == before) return false;  // attributes are separated by white space
            std::string attName, raw, value;
            if (!name(attName)) return false;
            spaces();
            if (pos_ >= in_.size() || in_[pos_] != '=') return false;
            ++pos_;
            spaces();
            if (pos_ >= in_.size() || (in_[pos_] != '"' && in_[pos_] != '\'')) return false;
            char quote = in_[pos_++];
            size_t end = in_.find(quote, pos_);
            if (end == std::string_view::npos) return false;
            std::string_view rawValue = in_.substr(pos_, end - pos_);
            // A literal "<" is not allowed in an attribute value; it has to be written as a
            // reference.
            if (rawValue.find('<') != std::string_view::npos || !decode(rawValue, value)) return false;
            pos_ = end + 1;
            atts.push_back(std::move(attName));
            atts.push_back(std::move(value));
        }
        bool empty = in_[pos_] == '/';
        pos_ += empty ? 2 : 1;
        rootSeen_ = true;
        // Filled only once atts is complete, because a growing vector moves its strings and could
        // leave earlier c_str pointers dangling. The delegate gets name, value, name, value and a
        // closing null, valid during the call only.
        std::vector<const char*> pointers;
        for (const auto& a : atts) pointers.push_back(a.c_str());
        pointers.push_back(nullptr);
        if (d_) d_->startElement(tag.c_str(), pointers.data());
        // An empty element sends both events at once, so the delegate sees the same as for an
        // opening tag followed directly by its closing tag.
        if (empty) {
            if (d_) d_->endElement(tag.c_str());
        } else {
            open_.push_back(std::move(tag));
        }
        return true;
    }

    bool closeTag() {
        pos_ += 2;
        std::string tag;
        if (!name(tag)) return false;
        spaces();
        if (pos_ >= in_.size() || in_[pos_] != '>') return false;
        ++pos_;
        // Elements must close in reverse order of opening: with a and then b open, closing a fails
        // because b is on top.
        if (open_.empty() || open_.back() != tag) return false;
        open_.pop_back();
        if (d_) d_->endElement(tag.c_str());
        return true;
    }

    // A view of the caller's text, which must stay alive until run returns.
    std::string_view in_;
    XmlReader::Delegate* d_;
    size_t pos_ = 0;
    bool rootSeen_ = false;
    std::vector<std::string> open_;
};

}  // namespace

bool XmlReader::parse(std::string_view xml, Delegate* delegate) {
    if (xml.empty()) return false;
    return Reader(xml, delegate).run();
}
