/*
 * Checks how resource files are read when some of them are enciphered and carry the script tag.
 * The reader deciphers tagged files with a snapshot of the Lua stack's key and passes others
 * through; the loaders for lists, XML, textures and images sit on top of it, so one table of
 * fixtures runs through them in plain, tagged and damaged form. Search paths and key are shared
 * state, so the fixture sets both before a test, and a tagged file has to be written while the
 * matching key is set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "ResourceFixtures.h"
#include "engine-additions/CCArray.h"
#include "engine-additions/CCDictionary.h"
#include "engine-additions/CCSAXParser.h"
#include "engine-additions/CCTexturePVR.h"
#include "engine-additions/TGAlib.h"
#include "engine-additions/WqHelperFunc.h"
#include "engine-additions/ZipUtils.h"
#include "qz/BuildSettings.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCImage.h"
#include "runtime/engine/CCString.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"
#include "tests/support/LuaTest.h"
#include "tests/support/TempDir.h"

namespace {

using namespace cocos2d;

class ResourceReaderTest : public qz::test::LuaTest {
  protected:
    // The base set-up runs first because setBuildKey() works on the fixture's stack. The temporary
    // directory becomes the sole search path, so short names can't resolve to a file elsewhere.
    void SetUp() override {
        LuaTest::SetUp();
        savedPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
        setBuildKey();
    }
    void TearDown() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(savedPaths);
        LuaTest::TearDown();
    }
    void setBuildKey() {
        stack->setXXTEAKeyAndSign(qz::settings::kScriptKey, int(strlen(qz::settings::kScriptKey)),
                                  qz::settings::kScriptSign, int(strlen(qz::settings::kScriptSign)));
    }
    // Uses the key the stack holds at this moment; after a key change the same text gives other
    // bytes.
    std::string tagged(const std::string& plain) { return *stack->cipher().encipher(plain); }
    // Writes the file, tagged or plain, and gives its absolute path.
    std::string put(const std::string& name, const std::string& plain, bool tag = false) {
        EXPECT_TRUE(dir.write(name, tag ? tagged(plain) : plain));
        return dir.file(name);
    }
    // What the reader gives, or nothing.
    std::optional<std::string> read(const std::string& name) {
        // The odd starting size shows whether a failed read really sets it to 0 instead of leaving
        // it alone.
        unsigned long size = 123;
        auto data = WqHelperFunc::getFileData(name.c_str(), "rb", &size);
        if (!data) {
            EXPECT_EQ(size, 0u) << name;
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(data.get()), size);
    }

    qz::test::TempDir dir{"resources"};
    std::vector<std::string> savedPaths;
};

TEST_F(ResourceReaderTest, ReaderDeciphersTaggedFilesAndPassesOthersThrough) {
    const std::string sign = qz::settings::kScriptSign;
    // The length is given because the text holds a zero byte: 4 + 1 + 9 + 1 = 15.
    const std::string binary("line\0with zero\xFF", 15);
    put("plain.txt", "just text");
    put("tagged.bin", binary, true);
    put("empty", "");
    put("tagged-empty", "", true);
    put("not-deciphering", sign + "12345");  // tagged, but not whole words
    put("short", sign.substr(0, 1));         // shorter than the tag: cannot carry it

    EXPECT_EQ(read("plain.txt"), "just text");
    EXPECT_EQ(read("tagged.bin"), binary);
    EXPECT_EQ(read(dir.file("tagged.bin")), binary);  // absolute names too
    EXPECT_EQ(read("short"), sign.substr(0, 1));
    EXPECT_EQ(read("tagged-empty"), "");  // empty text, not a failure
    // An empty file counts as a failure like a missing one, unlike the tagged file above, whose
    // deciphered text is empty and which succeeds with size 0.
    for (const char* failing : {"missing", "empty", "not-deciphering", ""})
        EXPECT_EQ(read(failing), std::nullopt) << failing;
    EXPECT_EQ(WqHelperFunc::getFileData(nullptr, "rb", nullptr), nullptr);
}

TEST_F(ResourceReaderTest, KeyAndTagAreASnapshotOfTheStacksTakenWhenSet) {
    const std::string plain = "resource bytes";
    // The enciphered bytes are kept now, since they are what the reader must return once the key
    // is gone.
    std::string raw = tagged(plain);
    put("file", plain, true);
    EXPECT_TRUE(WqHelperFunc::cipherSnapshot()->enabled());
    EXPECT_EQ(WqHelperFunc::cipherSnapshot()->sign(), qz::settings::kScriptSign);
    EXPECT_EQ(read("file"), plain);

    stack->cleanupXXTEAKeyAndSign();  // no cipher: tagged files are just bytes
    EXPECT_FALSE(WqHelperFunc::cipherSnapshot()->enabled());
    EXPECT_EQ(read("file"), raw);

    // The tag stays the same and only the key differs, so the file is still recognised as
    // enciphered but can't be deciphered.
    stack->setXXTEAKeyAndSign("another", 7, qz::settings::kScriptSign,
                              int(strlen(qz::settings::kScriptSign)));
    EXPECT_EQ(read("file"), std::nullopt);  // tagged under another key: refused, never handed on as bytes
    setBuildKey();
    EXPECT_EQ(read("file"), plain);

    // Another stack that never sets a key leaves the engine's snapshot alone, even when it dies.
    CCLuaStack* other = new CCLuaStack();
    // This stack is set up and destroyed without a key, and neither step may clear the snapshot
    // that belongs to the first one.
    other->init();
    other->release();
    EXPECT_EQ(read("file"), plain);

    // The stack's death takes its key with it.
    cocos2d::CCLuaEngine::purgeDefaultEngine();
    EXPECT_FALSE(WqHelperFunc::cipherSnapshot()->enabled());
    EXPECT_EQ(read("file"), raw);
}

// Every loader that reads through the reader, with what it must make of the fixture.
struct NamedLoader {
    const char* name;
    const char* file;
    std::function<std::string()> fixture;
    // True means that the content came out right, not merely that something was loaded, so each
    // entry compares values known from its fixture.
    std::function<bool(const std::string& path)> loads;
};

std::vector<NamedLoader> namedLoaders() {
    return {
        {"property list", "list.plist", fixtures::plist,
         [](const std::string& path) {
             CCDictionary* dict = CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(path);
             return dict && dict->valueForKey("count")->getString() == "3";
         }},
        {"XML", "doc.xml", [] { return std::string("<root><a x='1'/></root>"); },
         [](const std::string& path) {
             struct Count : CCSAXDelegator {
                 int starts = 0;
                 void startElement(void*, const char*, const char**) override { ++starts; }
                 void endElement(void*, const char*) override {}
                 void textHandler(void*, const char*, int) override {}
             } count;
             CCSAXParser parser;
             parser.setDelegator(&count);
             // Two starts: root and the a inside it. The call with a path alone reads a file, so
             // it goes through the reader.
             return parser.parse(path.c_str()) && count.starts == 2;
         }},
        {"PVR v2", "t.pvr", fixtures::pvrV2,
         [](const std::string& path) {
             CCTexturePVR* pvr = CCTexturePVR::create(path.c_str());
             return pvr && pvr->getVersion() == 2 && pvr->getWidth() == 4 && pvr->getFormat() == 0;
         }},
        {"PVR v3", "t3.pvr", fixtures::pvrV3,
         [](const std::string& path) {
             CCTexturePVR* pvr = CCTexturePVR::create(path.c_str());
             return pvr && pvr->getVersion() == 3 && pvr->getWidth() == 8 && pvr->getFormat() == 2 &&
                    !pvr->hasAlpha();
         }},
        {"PVR in CCZ", "t.pvr.ccz", [] { return fixtures::ccz(fixtures::pvrV2()); },
         [](const std::string& path) {
             CCTexturePVR* pvr = CCTexturePVR::create(path.c_str());
             return pvr && pvr->getHeight() == 4;
         }},
        {"CCZ", "data.ccz", [] { return fixtures::ccz(std::string(1000, 'z') + "end"); },
         [](const std::string& path) {
             std::unique_ptr<unsigned char[]> out;
             int n = ZipUtils::ccInflateCCZFile(path.c_str(), &out);
             // The count is 1000 + 3 = 1003 without the closing zero. Comparing 4 bytes from
             // offset 1000 takes in "end" and that zero, so the buffer must be one byte longer
             // than the count.
             return n == 1003 && std::memcmp(out.get() + 1000, "end", 4) == 0;  // and the closing zero
         }},
        {"TGA", "pic.tga", fixtures::tgaRle,
         [](const std::string& path) {
             std::unique_ptr<tImageTGA> tga = tgaLoad(path.c_str());
             if (!tga || tga->status != TGA_OK || tga->width != 2 || tga->height != 2) return false;
             // 2 x 2 pixels of 3 bytes make 12. The file stores blue, green, red, so its FF 00 00
             // must come out as 00 00 FF, three times for the run, followed by the single white
             // pixel. The flipped flag follows from the fixture's top-row-first setting.
             const std::string rgb(reinterpret_cast<const char*>(tga->imageData.get()), 12);
             return rgb == std::string("\0\0\xFF\0\0\xFF\0\0\xFF\xFF\xFF\xFF", 12) && tga->flipped;
         }},
        {"image", "pic.png", fixtures::png2x1,
         [](const std::string& path) {
             CCImage image;
             bool ok = image.initWithImageFile(path.c_str()) && image.getWidth() == 2 &&
                       image.getHeight() == 1 && image.hasAlpha();
             CCImage threaded;
             bool threadOk = false;
             // The thread is joined in the same statement, so threadOk and the image are complete
             // before they are read.
             std::thread([&] { threadOk = threaded.initWithImageFileThreadSafe(path.c_str()); }).join();
             return ok && threadOk && threaded.getWidth() == 2;
         }},
    };
}

TEST_F(ResourceReaderTest, EveryNamedLoaderReadsPlainAndTaggedFiles) {
    for (const auto& loader : namedLoaders()) {
        // The two forms get different names, so a result remembered for one can't stand in for the
        // other.
        std::string plainPath = put(std::string("plain-") + loader.file, loader.fixture());
        std::string taggedPath = put(std::string("tagged-") + loader.file, loader.fixture(), true);
        EXPECT_TRUE(loader.loads(plainPath)) << loader.name << " plain";
        EXPECT_TRUE(loader.loads(taggedPath)) << loader.name << " tagged";
    }
}

TEST_F(ResourceReaderTest, EveryNamedLoaderFailsCleanlyOnGarbageTruncatedAndWronglyTaggedFiles) {
    const std::string sign = qz::settings::kScriptSign;
    for (const auto& loader : namedLoaders()) {
        std::string good = loader.fixture();
        // Each case fails at another point. Half a file and its first 20 bytes begin correctly but
        // stop early. The tag with 9 bytes isn't a whole number of 4-byte words, while the tag
        // with the last 8 bytes has a proper length but was never enciphered under this key. The
        // text of the missing case isn't used.
        const std::pair<const char*, std::string> bad[] = {
            {"garbage", std::string("\x13\x37\xC0\xDE garbage \xFF\xFE", 14)},
            {"truncated", good.substr(0, good.size() / 2)},
            {"header only", good.substr(0, 20)},
            {"tagged, does not decipher", sign + good.substr(0, 9)},
            {"tagged under another key", sign + good.substr(good.size() - 8)},
            {"missing", ""},
        };
        for (const auto& [what, bytes] : bad) {
            std::string name = std::string("bad-") + what + "-" + loader.file;
            // The missing case gets a path that is never written; the others are stored first.
            std::string path = std::string(what) == "missing" ? dir.file("none-" + name) : put(name, bytes);
            EXPECT_FALSE(loader.loads(path)) << loader.name << ": " << what;
        }
    }
}

TEST_F(ResourceReaderTest, LoadersOutsideTheListReadTaggedFilesAsTheyAre) {
    std::string raw = tagged("payload");
    put("file.dat", "payload", true);
    unsigned long size = 0;
    // This is the general file call, not the deciphering reader, so it returns the tag and the
    // enciphered bytes untouched.
    auto data = CCFileUtils::sharedFileUtils()->getFileData("file.dat", "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), size), raw);

    // The gzip form of PVR files is read plainly: tagged it is not a gzip file at all.
    std::unique_ptr<unsigned char[]> out;
    std::string gz = fixtures::gzipCompress(fixtures::pvrV2());
    put("plain.pvr.gz", gz);
    put("tagged.pvr.gz", gz, true);
    EXPECT_EQ(ZipUtils::ccInflateGZipFile(dir.file("plain.pvr.gz").c_str(), &out),
              int(fixtures::pvrV2().size()));
    EXPECT_NE(CCTexturePVR::create(dir.file("plain.pvr.gz").c_str()), nullptr);
    // out still holds the result of the successful call above, so the null check below shows that
    // a failure clears it.
    EXPECT_EQ(ZipUtils::ccInflateGZipFile(dir.file("tagged.pvr.gz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CCTexturePVR::create(dir.file("tagged.pvr.gz").c_str()), nullptr);
}

TEST_F(ResourceReaderTest, TextureCacheHandsPvrFilesToThePvrLoader) {
    // Three layers have to come off in order: the cipher, the CCZ compression, and then the PVR
    // header.
    put("sheet.pvr.ccz", fixtures::ccz(fixtures::pvrV3()), true);
    put("garbage.pvr", "not a texture");
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // Neither the table nor the default applies: the file names its own format.
    cache->setTexturesPixelForMat("sheet.pvr.ccz", kCCTexture2DPixelFormat_RGBA4444);
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB5A1);
    CCTexture2D* texture = cache->addImage("sheet.pvr.ccz");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGB565);
    EXPECT_EQ(texture->getContentSize(), CCSize(8, 2));
    // The same pointer means that the second request was answered from the cache.
    EXPECT_EQ(cache->addImage("sheet.pvr.ccz"), texture);
    EXPECT_EQ(cache->addImage("garbage.pvr"), nullptr);
    // Loading a PVR file must not leave its own format behind as the default for later images. The
    // default is global, which is why it is reset below.
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGB5A1);
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_Default);
    cache->removeAllTextures();
}

TEST_F(ResourceReaderTest, LoaderThreadsReadWhileTheKeyChanges) {
    const std::string plain = "read on a loader thread";
    std::string raw = tagged(plain);
    std::string path = put("shared", plain, true);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    std::thread loader([&] {
        while (!stop) {
            unsigned long size = 0;
            auto data = WqHelperFunc::getFileData(path.c_str(), "rb", &size);
            std::string got = data ? std::string(reinterpret_cast<const char*>(data.get()), size) : "";
            // Two results are allowed: the plain text when the key was set, the raw bytes when
            // there was none. A refused read gives an empty string and counts as wrong, so a key
            // that is seen half changed would show up here.
            if (got != plain && got != raw) ++wrong;
            ++reads;
        }
    });
    // Even rounds remove the key and odd ones set it. The loop runs for at least 200 changes and
    // goes on until 50 reads are done, so a loader thread that starts late still overlaps with
    // them.
    for (int i = 0; i < 200 || reads < 50; ++i) {
        if (i % 2) {
            setBuildKey();
        } else {
            stack->cleanupXXTEAKeyAndSign();
        }
    }
    // The flag has to be set before the join, as the loader loops until it sees it.
    stop = true;
    loader.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ResourceReaderTest, ScriptFormGivesTheWholeContentOnTheCallingState) {
    const std::string binary("a\0b", 3);
    put("tagged.bin", binary, true);
    put("plain.txt", "hello");
    put("tagged-empty", "", true);
    EXPECT_EQ(eval("WqHelperFunc:getFileData('missing.bin')"), "nil");
    EXPECT_EQ(eval("WqHelperFunc:getFileData('plain.txt')"), "hello");
    EXPECT_EQ(eval("WqHelperFunc:getFileData('tagged-empty') == ''"), "true");
    EXPECT_EQ(eval("#WqHelperFunc:getFileData('tagged.bin')"), "3");
    EXPECT_EQ(eval("WqHelperFunc:getFileData('tagged.bin') == 'a\\0b'"), "true");
    // From a coroutine, with values of its own below the call.
    EXPECT_EQ(eval("select(2, coroutine.resume(coroutine.create(function(x) "
                   "  local before = 'kept' "
                   "  local data = WqHelperFunc:getFileData('plain.txt') "
                   "  coroutine.yield(before .. ':' .. data .. ':' .. x) end), 'arg'))"),
              "kept:hello:arg");
    // The calls made through the coroutine and eval() may leave nothing behind on the main state.
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(run("WqHelperFunc:getFileData()"), "");  // a missing path is the caller's error
    EXPECT_NE(run("WqHelperFunc:getFileData({})"), "");
}

}  // namespace
