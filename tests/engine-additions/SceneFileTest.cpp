/*
 * Builds scene files in memory as trees of nodes and properties, writes them out as bytes, and
 * checks what CCBReader makes of them. A test describes a Node tree, SceneWriter turns it into
 * bytes, and the fixture's read() hands those to a new reader and keeps the error text. Button
 * sounds are checked by clicking the loaded button and looking at the calls SimpleAudioEngine
 * recorded. SetUp clears those calls and the captured log before a test begins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "runtime/engine/CCBReader.h"
#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCNodeLoaderLibrary.h"
#include "runtime/engine/CCScale9Sprite.h"
#include "runtime/engine/CCTouch.h"
#include "runtime/engine/SimpleAudioEngine.h"
#include "tests/engine-additions/TextureFixtures.h"

USING_NS_CC;

namespace {

// Writes scene files in the reader's layout, so each test states its tree and gets the bytes.
struct Str {
    std::string text;
};
struct SVar {
    int value;
};
using Part = std::variant<float, uint8_t, SVar, Str>;

// value must hold just the parts the reader expects for type, in that order. Neither a length nor
// part types go into the bytes, so one part too many or too few shifts all that follows.
struct Prop {
    uint8_t type;
    std::string name;
    std::vector<Part> value;
    uint8_t platform = kCCBPlatformAll;
};

struct Node {
    std::string className;
    std::vector<Prop> props;
    std::vector<Node> children;
};

class SceneWriter {
  public:
    // The body is built first because ref() fills strings_ on the way, while the table has to
    // stand before the body in the output. The result is four magic letters, one version byte, the
    // string count, the strings with their lengths, then the root node.
    std::string write(const Node& root) {
        std::string body;
        node(body, root);
        std::string out = "QZSF";
        out += char(CCBReader::kVersion);
        uvar(out, strings_.size());
        for (const auto& s : strings_) {
            uvar(out, s.size());
            out += s;
        }
        return out + body;
    }

    // Low seven bits go first, and the high bit says that more bytes follow. 300 becomes 0xAC
    // 0x02: 300 & 0x7F is 0x2C, plus 0x80, and 300 >> 7 is 2. The loop tests at its end so that 0
    // still writes one byte.
    static void uvar(std::string& out, uint64_t v) {
        do {
            uint8_t byte = v & 0x7F;
            v >>= 7;
            out += char(byte | (v ? 0x80 : 0));
        } while (v);
    }

  private:
    // A string gets its index the first time it is used and keeps it, so repeated class or
    // property names share one table entry.
    unsigned ref(const std::string& s) {
        auto it = index_.find(s);
        if (it != index_.end()) return it->second;
        strings_.push_back(s);
        return index_[s] = static_cast<unsigned>(strings_.size() - 1);
    }
    void node(std::string& out, const Node& n) {
        uvar(out, ref(n.className));
        uvar(out, n.props.size());
        for (const Prop& p : n.props) {
            out += char(p.type);
            uvar(out, ref(p.name));
            out += char(p.platform);
            for (const Part& part : p.value) {
                if (auto* f = std::get_if<float>(&part)) {
                    char b[4];
                    std::memcpy(b, f, 4);
                    out.append(b, 4);
                } else if (auto* u = std::get_if<uint8_t>(&part)) {
                    out += char(*u);
                } else if (auto* s = std::get_if<SVar>(&part)) {
                    // Zigzag coding keeps small negative numbers short: the sign moves to the
                    // lowest bit. For -5, the shifted value 0xFFFFFFF6 XOR 0xFFFFFFFF gives 9, one
                    // byte; 3 gives 6.
                    uvar(out, (uint32_t(s->value) << 1) ^ uint32_t(s->value >> 31));
                } else {
                    uvar(out, ref(std::get<Str>(part).text));
                }
            }
        }
        uvar(out, n.children.size());
        for (const Node& c : n.children) node(out, c);
    }

    std::vector<std::string> strings_;
    std::map<std::string, unsigned> index_;
};

Prop position(float x, float y) {
    return {kCCBPropTypePosition, "position", {x, y}};
}
Prop tag(int value) {
    return {kCCBPropTypeInteger, "tag", {SVar{value}}};
}
Prop sound(const std::string& name, const std::string& path, uint8_t platform = kCCBPlatformAll) {
    return {kCCBPropTypeSound, name, {Str{path}}, platform};
}

class SceneFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SimpleAudioEngine::clearRecordedCalls();
        CCLogCapture::clear();
    }

    CCNode* read(const std::string& bytes) {
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
        CCNode* node =
            reader->readNodeGraphFromData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // The error text is copied out before the reader is released, so tests can still look at
        // it after a failed read.
        lastError = reader->getLastError();
        reader->release();
        return node;
    }
    static std::vector<std::string> playedEffects() {
        std::vector<std::string> paths;
        for (const auto& call : SimpleAudioEngine::recordedCalls())
            if (call.op == "playEffect") paths.push_back(call.path);
        return paths;
    }
    // Presses and releases the button in its middle.
    static void click(CCControlButton* button) {
        CCTouch touch;
        const CCPoint p = button->getPosition();
        touch.setTouchInfo(1, p.x, p.y);
        ASSERT_TRUE(button->ccTouchBegan(&touch, nullptr));
        button->ccTouchEnded(&touch, nullptr);
    }

    // Some tests name their loaded node root as well, which hides this member; those that write
    // files call the node something else.
    texfix::ResourceRoot root;
    std::string lastError;
};

// A parent with one button that carries a sound, used both as a good file and as the source of
// damaged ones. The number after the bar in a property name picks the control state: title|1 ends
// up as the normal title and title|2 as the highlighted one.
Node buttonWithSound() {
    return Node{"CCNode",
                {position(1, 2), tag(-5)},
                {Node{"CCControlButton",
                      {position(50, 60),
                       {kCCBPropTypeSize, "preferedSize", {80.0f, 30.0f}},
                       {kCCBPropTypeString, "title|1", {Str{"Start"}}},
                       {kCCBPropTypeText, "title|2", {Str{"Starting"}}},
                       {kCCBPropTypeColor3, "titleColor|1", {uint8_t(10), uint8_t(20), uint8_t(30)}},
                       {kCCBPropTypeFloatScale, "titleTTFSize", {18.0f, uint8_t(1)}},
                       {kCCBPropTypeCheck, "zoomOnTouchDown", {uint8_t(0)}},
                       sound("Sound", "sfx/start.mp3"),
                       tag(3)},
                      {}}}};
}

TEST_F(SceneFileTest, SoundPropertySetsTheButtonsReleaseSound) {
    CCNode* root = read(SceneWriter().write(buttonWithSound()));
    ASSERT_NE(root, nullptr) << lastError;
    EXPECT_EQ(root->getPosition(), CCPoint(1, 2));
    EXPECT_EQ(root->getTag(), -5);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* button = dynamic_cast<CCControlButton*>(root->getChildByTag(3));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), CCPoint(50, 60));
    EXPECT_EQ(button->getContentSize(), CCSize(80, 30));
    EXPECT_EQ(button->getTitleForState(CCControlStateNormal), "Start");
    EXPECT_EQ(button->getTitleForState(CCControlStateHighlighted), "Starting");
    EXPECT_EQ(button->getTitleColorForState(CCControlStateNormal), ccc3(10, 20, 30));
    EXPECT_EQ(button->getTitleTTFSize(), 18.0f);
    EXPECT_FALSE(button->getZoomOnTouchDown());

    click(button);
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"sfx/start.mp3"});
    EXPECT_FALSE(CCLogCapture::contains("Unexpected property"));
}

// An unknown name can be skipped because its type still tells how many bytes the value takes. The
// known properties at the end, tag(9) and position(7, 8), would come out wrong if a skipped value
// were read at the wrong length.
TEST_F(SceneFileTest, UnknownPropertiesAreLoggedAndSkippedKeepingTheRestAligned) {
    Node tree{"CCNode",
              {sound("Sound", "sfx/node.mp3"),  // type 28 on a loader that has no sound
               {kCCBPropTypeFloat, "wobble", {2.5f}},
               {kCCBPropTypeFloatXY, "skew", {1.0f, 2.0f}},
               tag(9)},
              {Node{"CCControlButton",
                    {{kCCBPropTypeSize, "preferedSize", {10.0f, 10.0f}},
                     sound("Noise", "sfx/noise.mp3"),
                     {kCCBPropTypeString, "subtitle|1", {Str{"x"}}},
                     {kCCBPropTypeColor3, "titleColor|9", {uint8_t(1), uint8_t(2), uint8_t(3)}},
                     position(7, 8)},
                    {}}}};
    CCNode* root = read(SceneWriter().write(tree));
    ASSERT_NE(root, nullptr) << lastError;
    EXPECT_EQ(root->getTag(), 9);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* button = dynamic_cast<CCControlButton*>(root->getChildren()[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), CCPoint(7, 8));
    for (const char* name : {"Sound", "wobble", "skew", "Noise", "subtitle|1", "titleColor|9"})
        EXPECT_TRUE(CCLogCapture::contains(std::string("Unexpected property: '") + name + "'!")) << name;

    click(button);
    EXPECT_TRUE(playedEffects().empty());
}

// tag(4) stands after the properties of the other platform, so it arrives intact only if their
// values were consumed.
TEST_F(SceneFileTest, PropertiesOfAnotherPlatformAreReadButNotApplied) {
    Node tree{"CCControlButton",
              {{kCCBPropTypeSize, "preferedSize", {10.0f, 10.0f}},
               sound("Sound", "sfx/other.mp3", kCCBPlatformOther),
               {kCCBPropTypeSpriteFrame, "backgroundSpriteFrame|1", {Str{"not/here.png"}}, kCCBPlatformOther},
               tag(4)},
              {}};
    CCNode* root = read(SceneWriter().write(tree));
    ASSERT_NE(root, nullptr) << lastError;
    EXPECT_EQ(root->getTag(), 4);
    click(static_cast<CCControlButton*>(root));
    EXPECT_TRUE(playedEffects().empty());

    // props[1] is the sound. With the iOS platform the same property applies, and since the first
    // click recorded nothing, one entry is expected here.
    tree.props[1].platform = kCCBPlatformIOS;
    root = read(SceneWriter().write(tree));
    ASSERT_NE(root, nullptr) << lastError;
    click(static_cast<CCControlButton*>(root));
    EXPECT_EQ(playedEffects(), std::vector<std::string>{"sfx/other.mp3"});
}

TEST_F(SceneFileTest, BackgroundPicturesLoadAndMissingOnesAreSkipped) {
    // No preferedSize is given below, so the button's 40 by 20 content size has to come from this
    // picture.
    ASSERT_TRUE(root.write("ui/btn.png", texfix::solidPng(40, 20, 9, 9, 9, 255)));
    Node tree{"CCControlButton",
              {{kCCBPropTypeSpriteFrame, "backgroundSpriteFrame|1", {Str{"ui/btn.png"}}},
               {kCCBPropTypeSpriteFrame, "backgroundSpriteFrame|2", {Str{"ui/missing.png"}}},
               {kCCBPropTypeSpriteFrame, "backgroundSpriteFrame|3", {Str{""}}},
               tag(1)},
              {}};
    CCNode* node = read(SceneWriter().write(tree));
    ASSERT_NE(node, nullptr) << lastError;
    auto* button = static_cast<CCControlButton*>(node);
    ASSERT_NE(button->getBackgroundSprite(), nullptr);
    EXPECT_EQ(button->getContentSize(), CCSize(40, 20));
    // Highlighted falls back to the normal picture.
    EXPECT_EQ(button->getBackgroundSpriteForState(CCControlStateHighlighted), button->getBackgroundSprite());
    EXPECT_EQ(node->getTag(), 1);
}

TEST_F(SceneFileTest, MalformedFilesFailCleanly) {
    const std::string good = SceneWriter().write(buttonWithSound());
    ASSERT_NE(read(good), nullptr);

    // Every cut of a good file fails.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(read(good.substr(0, n)), nullptr) << "cut at " << n;

    std::string badVersion = good;
    badVersion[4] = 9;
    std::string hugeCount = "QZSF\x01";
    // The header announces 0x7FFFFFFF strings and then ends; the expected error is about the count
    // itself, not about missing data.
    SceneWriter::uvar(hugeCount, 0x7FFFFFFF);
    std::string tooLong = "QZSF\x01";
    // All six bytes have the continuation bit set, so the count never ends, and five groups of
    // seven bits would already cover 32 bits.
    tooLong += std::string(6, '\xFF');
    Node deep{"CCNode", {}, {}};
    // Starting from one node, kMaxDepth wraps give kMaxDepth + 1 levels, one more than the
    // constant.
    for (unsigned i = 0; i < CCBReader::kMaxDepth; ++i) deep = Node{"CCNode", {}, {deep}};

    // An unknown type, unlike an unknown name, fails the whole read: without knowing the type, the
    // reader cannot tell where the value ends, and the tag behind it is out of reach.
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a scene file"},
        {"other magic", "PK\x03\x04\x01\x00\x00", "not a scene file"},
        {"version", badVersion, "unsupported version 9"},
        {"string count", hugeCount, "string count too large"},
        {"long integer", tooLong, "integer too long"},
        {"unknown class", SceneWriter().write(Node{"CCParticle", {}, {}}),
         "no loader for class 'CCParticle'"},
        {"unknown type", SceneWriter().write(Node{"CCNode", {{99, "mystery", {1.0f}}, tag(1)}, {}}),
         "unknown property type 99"},
        {"too deep", SceneWriter().write(deep), "nested too deep"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.bytes), nullptr) << c.what;
        EXPECT_NE(lastError.find(c.error), std::string::npos) << c.what << ": " << lastError;
    }

    // A string reference beyond the cache.
    std::string badRef = "QZSF\x01";
    SceneWriter::uvar(badRef, 1);
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, \x06 would swallow the two Cs of CCNode.
    badRef +=
        "\x06"
        "CCNode";
    SceneWriter::uvar(badRef, 5);
    EXPECT_EQ(read(badRef), nullptr);
    EXPECT_NE(lastError.find("string reference 5 out of range"), std::string::npos) << lastError;
}

TEST_F(SceneFileTest, ReadsFromFilesThroughTheFileUtilities) {
    ASSERT_TRUE(root.write("scenes/main.qzsf", SceneWriter().write(buttonWithSound())));
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
    CCNode* node = reader->readNodeGraphFromFile("scenes/main.qzsf");
    ASSERT_NE(node, nullptr) << reader->getLastError();
    EXPECT_EQ(node->getChildrenCount(), 1u);
    EXPECT_EQ(reader->readNodeGraphFromFile("scenes/none.qzsf"), nullptr);
    EXPECT_TRUE(CCLogCapture::contains("CCBReader: cannot read scenes/none.qzsf"));
    // One string of announced length 5 is followed by just two bytes. The literal is split here
    // too, since a and b are hex digits.
    ASSERT_TRUE(root.write("scenes/bad.qzsf",
                           "QZSF\x01\x01\x05"
                           "ab"));
    EXPECT_EQ(reader->readNodeGraphFromFile("scenes/bad.qzsf"), nullptr);
    EXPECT_TRUE(CCLogCapture::contains("CCBReader: scenes/bad.qzsf: data ends early"));
    reader->release();
}

}  // namespace
