#pragma once

#include <string_view>

// A small non-validating XML reader: elements, attributes, character and entity references, CDATA, comments,
// processing instructions and a skipped document type declaration. Anything else, a mismatched or unclosed
// tag, nesting deeper than kMaxDepth, or a document without exactly one root element fails the parse; events
// already delivered stay delivered, so a delegate keeps its result only when parse() answers true. UTF-8 only.
class XmlReader {
  public:
    static constexpr int kMaxDepth = 256;

    class Delegate {
      public:
        virtual ~Delegate() = default;
        // `atts` is a null-terminated list of name, value pairs.
        virtual void startElement(const char* name, const char** atts) = 0;
        virtual void endElement(const char* name) = 0;
        // Character data with references resolved, one call per run between tags (CDATA sections separately).
        virtual void text(const char* text, int length) = 0;
    };

    static bool parse(std::string_view xml, Delegate* delegate);
};
