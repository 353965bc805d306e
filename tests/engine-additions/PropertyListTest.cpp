/*
 * Checks the XML parser on its own and then the property lists built on top of it. The parser
 * tests feed text from memory and compare the callbacks, written down as one string, or just the
 * success flag. The list tests write each text to a temporary file, load it through the shared
 * file utilities and walk the resulting containers; a list that is refused has to give a null
 * pointer, not a partly filled dictionary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResourceFixtures.h"
#include "engine-additions/CCArray.h"
#include "engine-additions/CCDictionary.h"
#include "engine-additions/CCSAXParser.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCString.h"
#include "tests/support/TempDir.h"

namespace {

using namespace cocos2d;

// Writes what it hears as one line of text.
struct Recorder : CCSAXDelegator {
    std::string events;
    void startElement(void*, const char* name, const char** atts) override {
        events += std::string("<") + name;
        // Attributes arrive as name, value, name, value and a closing null, hence the step of two;
        // the array itself may be null.
        for (int i = 0; atts && atts[i]; i += 2) events += std::string(" ") + atts[i] + "=" + atts[i + 1];
        events += ">";
    }
    void endElement(void*, const char* name) override { events += std::string("</") + name + ">"; }
    void textHandler(void*, const char* text, int length) override {
        events += "[" + std::string(text, static_cast<size_t>(length)) + "]";
    }
};

bool parses(const std::string& xml, std::string* events = nullptr) {
    Recorder recorder;
    CCSAXParser parser;
    parser.setDelegator(&recorder);
    bool ok = parser.parse(xml.data(), static_cast<unsigned int>(xml.size()));
    // Events are handed out even when parsing fails, so they may cover just the part before the
    // error.
    if (events) *events = recorder.events;
    return ok;
}

TEST(SAXParserTest, DeliversElementsAttributesAndResolvedText) {
    std::string events;
    ASSERT_TRUE(
        parses("\xEF\xBB\xBF<?xml version='1.0'?><!-- c --><!DOCTYPE r [<!ENTITY x 'y'>]>\n"
               "<r a=\"1 &lt; 2\" b='&#65;'>x&amp;y<e/><![CDATA[<raw>&amp;]]></r>\n",
               &events));
    // The byte order mark, declaration, comment and DOCTYPE leave no events. References are
    // resolved, so &#65; becomes A and x&amp;y arrives as one piece of text, while CDATA keeps its
    // &amp; as written. The empty element <e/> still gives both a start and an end.
    EXPECT_EQ(events, "<r a=1 < 2 b=A>[x&y]<e></e>[<raw>&amp;]</r>");
}

TEST(SAXParserTest, RefusesMalformedDocuments) {
    const char* bad[] = {
        "",
        "<r>",                // unclosed
        "<r></s>",            // mismatched
        "<r/><s/>",           // two roots
        "text<r/>",           // text outside the root
        "<r>&bogus;</r>",     // unknown entity
        "<r>&#0;</r>",        // no such character
        "<r>&#x110000;</r>",  // beyond Unicode
        "<r a='1' a2></r>",   // attribute without a value
        "<r a='1'b='2'/>",    // attributes not separated
        "<r a='<'/>",         // '<' in a value
        "<r><!-- never closed </r>",
        "<r><![CDATA[ open </r>",
        "<1r/>",
        "<r",
    };
    for (const char* xml : bad) EXPECT_FALSE(parses(xml)) << xml;

    std::string deep;
    for (int i = 0; i <= CCSAXParser::kMaxDepth; ++i) deep += "<d>";
    EXPECT_FALSE(parses(deep));
}

class PropertyListTest : public ::testing::Test {
  protected:
    // The loaded dictionaries are autoreleased: this pool keeps them alive through the test body,
    // and the pop in TearDown lets them go.
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
    CCDictionary* load(const std::string& text) {
        // The counter gives each list a file of its own, so no load can meet the text of an
        // earlier one.
        static int n = 0;
        std::string name = "list" + std::to_string(++n) + ".plist";
        EXPECT_TRUE(dir.write(name, text));
        return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(dir.file(name));
    }
    qz::test::TempDir dir{"plist"};
};

TEST_F(PropertyListTest, BuildsNestedContainersWithTextLeaves) {
    CCDictionary* dict = load(fixtures::plist());
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 5u);
    // Leaves become strings whatever their element: &#x4E2D; turns into its three UTF-8 bytes, the
    // integer " 3 " loses its spaces, true becomes "1" and false "0". The fifth entry has an empty
    // key, which is allowed.
    EXPECT_EQ(dict->valueForKey("name")->getString(), "a & b \xE4\xB8\xAD");
    EXPECT_EQ(dict->valueForKey("count")->getString(), "3");
    EXPECT_EQ(dict->valueForKey("on")->getString(), "1");
    EXPECT_EQ(dict->valueForKey("")->getString(), "0");
    auto* frames = dynamic_cast<CCArray*>(dict->objectForKey("frames"));
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->count(), 2u);
    EXPECT_EQ(static_cast<CCString*>(frames->objectAtIndex(0))->getString(), "f1");
    auto* inner = dynamic_cast<CCDictionary*>(frames->objectAtIndex(1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->valueForKey("x")->getString(), "1.5");
    // An absent key gives an empty string object, so the result can be used without a null check.
    EXPECT_EQ(dict->valueForKey("absent")->getString(), "");
}

TEST_F(PropertyListTest, RefusesWhatIsNotADictionaryList) {
    const char* bad[] = {
        "<plist><array><string>a</string></array></plist>",  // top is no dictionary
        "<plist><string>a</string></plist>",
        "<plist><dict><key>a</key></dict></plist>",        // key without a value
        "<plist><dict><string>a</string></dict></plist>",  // value without a key
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
        "<plist><dict><key>a</key><widget/></dict></plist>",              // unknown element
        "<plist><dict><key>a</key><string><b/></string></dict></plist>",  // markup in a leaf
        "<plist><dict>loose text</dict></plist>",
        "<plist><array><key>k</key></array></plist>",
        "<plist><dict/><dict/></plist>",                // two tops
        "bplist00\x01\x02",                             // binary lists are not read
        "<plist><dict><key>a</key><string>x</string>",  // truncated
    };
    for (const char* text : bad) EXPECT_EQ(load(text), nullptr) << text;
    EXPECT_EQ(CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(dir.file("none.plist")),
              nullptr);
}

}  // namespace
