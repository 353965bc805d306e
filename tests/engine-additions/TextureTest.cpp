/*
 * Checks the way from picture bytes to a cached texture: decoding in CCImage, conversion in
 * CCTexture2D, then synchronous and asynchronous loading through CCTextureCache. Pictures are
 * encoded by the fixtures, and the loading tests write them under a ResourceRoot, which also gives
 * an empty cache and the RGBA8888 default. Much of it is about which pixel format wins: the one
 * registered for a path, the one remembered for a full path, or the default. Asynchronous results
 * arrive on the main run loop, so those tests run the loop before looking at what the Receiver or
 * the recorded script calls hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "runtime/engine/CCImage.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"
#include "runtime/foundation/NSRunLoop.h"
#include "tests/engine-additions/TextureFixtures.h"

USING_NS_CC;
using texfix::ResourceRoot;

namespace {

// Reads pixel i of a texture in a 16-bit format, in the machine's byte order. memcpy avoids
// reading a uint16_t from an address that may not be aligned for it.
uint16_t word(const CCTexture2D* t, std::size_t i = 0) {
    uint16_t v;
    std::memcpy(&v, t->getPixels().data() + 2 * i, 2);
    return v;
}

// ---- decoding

TEST(ImageDecodeTest, PngAndJpegAreToldFromTheirContent) {
    CCImage png;
    std::string bytes = texfix::solidPng(3, 2, 200, 100, 50, 128);
    ASSERT_TRUE(png.initWithImageData(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(png.getFormat(), CCImage::kFmtPng);
    EXPECT_EQ(png.getWidth(), 3u);
    EXPECT_EQ(png.getHeight(), 2u);
    EXPECT_TRUE(png.hasAlpha());
    EXPECT_TRUE(png.isPremultipliedAlpha());
    ASSERT_EQ(png.getDataLen(), 3u * 2 * 4);
    // Colour premultiplied by alpha 128/255.
    EXPECT_EQ(png.getData()[0], 100);
    // 100 * 128 / 255 is about 50.2 and 50 * 128 / 255 about 25.1, stored as 50 and 25; the alpha
    // byte itself stays 128.
    EXPECT_EQ(png.getData()[1], 50);
    EXPECT_EQ(png.getData()[2], 25);
    EXPECT_EQ(png.getData()[3], 128);

    CCImage opaque;
    bytes = texfix::opaquePng(2, 2, 10, 20, 30);
    ASSERT_TRUE(opaque.initWithImageData(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_FALSE(opaque.hasAlpha());
    EXPECT_EQ(opaque.getDataLen(), 2u * 2 * 3);
    EXPECT_EQ(opaque.getData()[2], 30);

    CCImage jpeg;
    bytes = texfix::solidJpeg(16, 8, 0, 0, 255);
    // The hint says PNG; the content wins.
    ASSERT_TRUE(jpeg.initWithImageData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFmtPng));
    EXPECT_EQ(jpeg.getFormat(), CCImage::kFmtJpg);
    EXPECT_EQ(jpeg.getWidth(), 16u);
    EXPECT_EQ(jpeg.getHeight(), 8u);
    EXPECT_FALSE(jpeg.hasAlpha());
    // JPEG is lossy, so the blue picture is checked with margins instead of exact values.
    EXPECT_GT(jpeg.getData()[2], 240);
    EXPECT_LT(jpeg.getData()[0], 15);
}

TEST(ImageDecodeTest, GarbageAndTruncatedPicturesFailCleanly) {
    const std::string png = texfix::solidPng(8, 8, 1, 2, 3, 4);
    const std::string jpeg = texfix::solidJpeg(32, 32, 9, 9, 9);
    const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
    // Cutting 20 bytes off the PNG removes the 12-byte end chunk and the 4-byte checksum of the
    // image data, and so 4 bytes of the data as well. The TIFF entry states its length of 11
    // because the zero byte inside would end a plain C string.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte", "x"},
        {"text", "this is not a picture at all"},
        {"PNG signature only", pngSignature},
        {"PNG header with garbage", pngSignature + std::string(64, '\x7f')},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG cut inside its image data", png.substr(0, png.size() - 20)},
        {"JPEG start only", std::string("\xFF\xD8\xFF", 3)},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
        {"TIFF", std::string("II*\0garbage", 11)},
    };
    // A failed decode must leave no half-made picture behind: no data and a width of 0.
    for (const auto& c : cases) {
        CCImage image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<int>(c.bytes.size()))) << c.what;
        EXPECT_EQ(image.getData(), nullptr) << c.what;
        EXPECT_EQ(image.getWidth(), 0u) << c.what;
    }
    CCImage none;
    EXPECT_FALSE(none.initWithImageData(nullptr, 10));
    EXPECT_FALSE(none.initWithImageFile("no/such/file.png"));
}

TEST(TextureTest, MakingATextureRefusesWhatItCannotHold) {
    ResourceRoot root;
    CCTexture2D texture;
    EXPECT_FALSE(texture.initWithImage(nullptr, 0));

    // One pixel wider than the limit. The image itself decodes, so it is the texture that has to
    // refuse it.
    std::string wide = texfix::solidPng(CCTexture2D::kMaxTextureSize + 1, 1, 1, 1, 1, 255);
    CCImage image;
    ASSERT_TRUE(image.initWithImageData(wide.data(), static_cast<int>(wide.size())));
    EXPECT_FALSE(texture.initWithImage(&image, 0));

    // Compressed formats cannot be made from decoded pixels, and unknown values are refused.
    std::string small = texfix::solidPng(2, 2, 1, 1, 1, 255);
    ASSERT_TRUE(image.initWithImageData(small.data(), static_cast<int>(small.size())));
    EXPECT_FALSE(texture.initWithImage(&image, kCCTexture2DPixelFormat_PVRTC4));
    EXPECT_FALSE(texture.initWithImage(&image, 42));
    // The same texture object takes a valid image after the refusals, so a refused call must leave
    // it usable.
    EXPECT_TRUE(texture.initWithImage(&image, kCCTexture2DPixelFormat_RGB5A1));
    EXPECT_EQ(texture.getPixelFormat(), kCCTexture2DPixelFormat_RGB5A1);
}

// ---- synchronous loads and the per-path table

TEST(TextureCacheTest, SynchronousLoadTakesTheFormatOfItsKind) {
    const std::string alphaPng = texfix::solidPng(4, 4, 255, 0, 0, 255);
    const std::string opaque = texfix::opaquePng(4, 4, 1, 2, 3);
    const std::string jpeg = texfix::solidJpeg(4, 4, 1, 2, 3);
    // defaultBefore is the default alpha format set just before the load, and expected is the
    // format of the texture made. The numbers in the registeredFormat column are pixel format
    // values: 6 gives RGBA4444 and 3 gives A8. In the rows for ./a.png and ui/a.png the path
    // loaded differs from the path registered, so the entry does not match and the default
    // decides.
    const struct {
        const char* file;  // written under the root and loaded as written
        std::string bytes;
        const char* registered;  // path registered in the table, or null
        int registeredFormat;
        CCTexture2DPixelFormat defaultBefore;
        CCTexture2DPixelFormat expected;
    } cases[] = {
        {"a.png", alphaPng, "a.png", 6, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGBA4444},
        {"./a.png", alphaPng, "a.png", 6, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGBA8888},
        {"ui/a.png", alphaPng, "a.png", 6, kCCTexture2DPixelFormat_RGB5A1, kCCTexture2DPixelFormat_RGB5A1},
        {"A.PNG", alphaPng, "A.PNG", 3, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_A8},
        // Registered 0 sets the default to RGBA8888 for this load.
        {"z.png", alphaPng, "z.png", 0, kCCTexture2DPixelFormat_RGBA4444, kCCTexture2DPixelFormat_RGBA8888},
        // Alpha pictures named as JPEG are made RGB565, registered or not.
        {"b.jpg", alphaPng, "b.jpg", 6, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGB565},
        {"c.jpeg", alphaPng, nullptr, 0, kCCTexture2DPixelFormat_RGBA4444, kCCTexture2DPixelFormat_RGB565},
        {"d.JPG", alphaPng, nullptr, 0, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGB565},
        // Other kinds keep the default; the table is not read for them.
        {"e.bin", alphaPng, "e.bin", 2, kCCTexture2DPixelFormat_RGBA4444, kCCTexture2DPixelFormat_RGBA4444},
        // Pictures without alpha never take the alpha format.
        {"f.png", opaque, "f.png", 6, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGB888},
        {"g.jpg", jpeg, nullptr, 0, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGB888},
    };
    for (const auto& c : cases) {
        ResourceRoot root;
        std::string rel = c.file;
        // The file is written without the leading ./ but loaded with it, since the spelling given
        // to addImage is what is under test.
        if (rel.rfind("./", 0) == 0) rel = rel.substr(2);
        ASSERT_TRUE(root.write(rel, c.bytes));
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        if (c.registered) cache->setTexturesPixelForMat(c.registered, c.registeredFormat);
        // This has to come after the ResourceRoot is made, as its constructor sets the default to
        // RGBA8888.
        CCTexture2D::setDefaultAlphaPixelFormat(c.defaultBefore);

        CCTexture2D* texture = cache->addImage(c.file);
        ASSERT_NE(texture, nullptr) << c.file;
        EXPECT_EQ(texture->getPixelFormat(), c.expected) << c.file;
        EXPECT_EQ(texture->getPixels().size(), 4u * 4 * CCTexture2D::bitsPerPixelForFormat(c.expected) / 8)
            << c.file;
        // A registered format may change the default during the load, so it must be back to its
        // old value afterwards.
        EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), c.defaultBefore) << c.file;
        // Cached under the full path: the second load is the same texture.
        EXPECT_EQ(cache->addImage(c.file), texture) << c.file;
        EXPECT_EQ(cache->textureForKey(CCFileUtils::sharedFileUtils()->fullPathForFilename(c.file).c_str()),
                  texture);
    }
}

TEST(TextureCacheTest, PixelsAreConvertedToTheChosenFormat) {
    ResourceRoot root;
    ASSERT_TRUE(root.write("red.png", texfix::solidPng(2, 1, 255, 0, 0, 255)));
    CCTextureCache::sharedTextureCache()->setTexturesPixelForMat("red.png", kCCTexture2DPixelFormat_RGBA4444);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage("red.png");
    ASSERT_NE(texture, nullptr);
    // Red 255, green 0, blue 0 and alpha 255 shrink to the nibbles F, 0, 0 and F, with red in the
    // highest one.
    EXPECT_EQ(word(texture, 0), 0xF00F);
    EXPECT_EQ(word(texture, 1), 0xF00F);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getContentSize().width, 2);
}

// An unregistered path answers with the current default. A later value replaces an earlier one,
// while 10 and -1 are refused and leave the 3 in place.
TEST(TextureCacheTest, RegisteringReplacesAndRefusesUnknownFormats) {
    ResourceRoot root;
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB5A1);
    EXPECT_EQ(cache->getTexturesPixelForMat("x.png"), kCCTexture2DPixelFormat_RGB5A1);
    cache->setTexturesPixelForMat("x.png", 6);
    cache->setTexturesPixelForMat("x.png", 3);
    EXPECT_EQ(cache->getTexturesPixelForMat("x.png"), 3);
    cache->setTexturesPixelForMat("x.png", 10);
    cache->setTexturesPixelForMat("x.png", -1);
    EXPECT_EQ(cache->getTexturesPixelForMat("x.png"), 3);
}

TEST(TextureCacheTest, FailedLoadsReturnNullAndRestoreTheDefault) {
    ResourceRoot root;
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const std::string png = texfix::solidPng(4, 4, 1, 2, 3, 4);
    ASSERT_TRUE(root.write("broken.png", png.substr(0, png.size() / 2)));
    ASSERT_TRUE(root.write("garbage.jpg", "not a picture"));
    ASSERT_TRUE(root.write("huge.png", texfix::solidPng(1, CCTexture2D::kMaxTextureSize + 1, 1, 1, 1, 255)));
    // With a format registered, the load of broken.png may switch the default before decoding
    // fails, which is what the check of the default in the loop guards against.
    cache->setTexturesPixelForMat("broken.png", 6);
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB5A1);
    for (const char* file : {"broken.png", "garbage.jpg", "huge.png", "missing.png", "sheet.pvr.ccz", ""}) {
        EXPECT_EQ(cache->addImage(file), nullptr) << file;
        EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGB5A1) << file;
    }
    EXPECT_EQ(cache->cachedTextureCount(), 0u);
    EXPECT_EQ(cache->addImage(nullptr), nullptr);
}

// ---- asynchronous loads

class Receiver : public CCObject {
  public:
    void loaded(CCObject* texture) {
        textures.push_back(static_cast<CCTexture2D*>(texture));
        // Once one call has come in on another thread the flag stays false, whatever thread later
        // calls use.
        onMainThread = onMainThread && NSRunLoop::isMainThread();
    }
    // Pointers are kept without a retain, so they count on the cache to keep the textures alive.
    std::vector<CCTexture2D*> textures;
    bool onMainThread = true;
};

struct ScriptCall {
    int handler;
    std::string event, type;
    CCObject* source;
};
std::vector<ScriptCall> g_scriptCalls;
// event and type are copied into strings, while source stays a bare pointer. The list is global
// because a plain function has no object to keep it in; SetUp empties it.
int recordScriptCall(int handler, const char* event, CCObject* source, const char* type) {
    g_scriptCalls.push_back({handler, event, type, source});
    return 0;
}

// Installs itself as the script engine from construction to destruction and notes the handlers
// that are let go meanwhile.
class HandlerReleases : public CCScriptEngineProtocol {
  public:
    HandlerReleases() { CCScriptEngineManager::sharedManager()->setScriptEngine(this); }
    ~HandlerReleases() override { CCScriptEngineManager::sharedManager()->removeScriptEngine(); }
    void removeScriptHandler(int handler) override { released.push_back(handler); }
    std::vector<int> released;
};

class AsyncTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();
        g_scriptCalls.clear();
        CCTextureCache::setScriptEventCaller(recordScriptCall);
        ASSERT_TRUE(root.write("a.png", texfix::solidPng(4, 4, 0, 255, 0, 255)));
        ASSERT_TRUE(root.write("b.png", texfix::solidPng(4, 4, 0, 0, 255, 255)));
    }
    void TearDown() override { CCTextureCache::setScriptEventCaller(nullptr); }

    CCTextureCache* cache() { return CCTextureCache::sharedTextureCache(); }
    bool waitForLoads() {
        // Completions run on the main run loop, so it has to turn for the count to reach 0; merely
        // sleeping would wait in vain.
        return NSRunLoop::mainRunLoop().runUntil([&] { return cache()->pendingAsyncCount() == 0; }, 10.0);
    }
    // The format of one script-form load of `path`.
    CCTexture2DPixelFormat loadAsync(const char* path, int format) {
        // A load that fails makes no script call, and the early return then keeps back() from
        // being used on an empty list. The -1 matches no real format, so the caller's comparison
        // fails too.
        std::size_t before = g_scriptCalls.size();
        cache()->addImageAsync(path, 77, static_cast<CCTexture2DPixelFormat>(format));
        EXPECT_TRUE(waitForLoads());
        EXPECT_EQ(g_scriptCalls.size(), before + 1);
        if (g_scriptCalls.size() != before + 1) return static_cast<CCTexture2DPixelFormat>(-1);
        return static_cast<CCTexture2D*>(g_scriptCalls.back().source)->getPixelFormat();
    }

    // engine is declared after root and so is destroyed first: the script engine is already gone
    // when root purges the cache.
    ResourceRoot root;
    HandlerReleases engine;
};

TEST_F(AsyncTextureTest, DecodesOffTheMainThreadAndCompletesOnIt) {
    auto* receiver = new Receiver();
    cache()->addImageAsync("a.png", receiver, callfuncO_selector(Receiver::loaded));
    EXPECT_EQ(receiver->retainCount(), 2u);  // held until the completion
    EXPECT_EQ(cache()->pendingAsyncCount(), 1u);
    ASSERT_TRUE(waitForLoads());
    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_TRUE(receiver->onMainThread);
    EXPECT_EQ(receiver->textures[0], cache()->textureForKey(root.full("a.png").c_str()));
    EXPECT_EQ(receiver->textures[0], cache()->addImage("a.png"));
    // The count is back to the reference from new, so the completion gave up its hold.
    EXPECT_EQ(receiver->retainCount(), 1u);

    // Already cached: completes at once.
    cache()->addImageAsync("a.png", receiver, callfuncO_selector(Receiver::loaded));
    EXPECT_EQ(receiver->textures.size(), 2u);
    EXPECT_EQ(receiver->textures[1], receiver->textures[0]);
    receiver->release();
}

TEST_F(AsyncTextureTest, ScriptHandlerGetsTheTextureAndIsReleased) {
    cache()->addImageAsync("a.png", 41, kCCTexture2DPixelFormat_RGBA8888);
    ASSERT_TRUE(waitForLoads());
    ASSERT_EQ(g_scriptCalls.size(), 1u);
    EXPECT_EQ(g_scriptCalls[0].handler, 41);
    EXPECT_EQ(g_scriptCalls[0].event, "addImageAsync");
    EXPECT_EQ(g_scriptCalls[0].type, "CCTexture2D");
    EXPECT_EQ(g_scriptCalls[0].source, cache()->textureForKey(root.full("a.png").c_str()));
    EXPECT_EQ(engine.released, std::vector<int>{41});
}

TEST_F(AsyncTextureTest, NonZeroFormatIsOnlyASwitchForTheRegisteredFormat) {
    cache()->setTexturesPixelForMat("a.png", kCCTexture2DPixelFormat_RGBA4444);
    cache()->setTexturesPixelForMat("b.png", kCCTexture2DPixelFormat_RGBA4444);
    // Any non-zero value applies the registered format, whatever its own value.
    EXPECT_EQ(loadAsync("a.png", kCCTexture2DPixelFormat_A8), kCCTexture2DPixelFormat_RGBA4444);
    // 0 ignores the table: the default at the time the texture is made.
    EXPECT_EQ(loadAsync("b.png", 0), kCCTexture2DPixelFormat_RGBA8888);
}

TEST_F(AsyncTextureTest, RememberedFormatsStayForLaterLoadsOfTheFullPath) {
    cache()->setTexturesPixelForMat("a.png", kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(loadAsync("a.png", 1), kCCTexture2DPixelFormat_RGBA4444);
    // Without this the next load would be answered from the cache and show nothing about the
    // format choice.
    cache()->removeTextureForKey(root.full("a.png").c_str());
    cache()->setTexturesPixelForMat("a.png", kCCTexture2DPixelFormat_RGB5A1);
    // Format 0 does not touch the dictionary, so the stale entry decides.
    EXPECT_EQ(loadAsync("a.png", 0), kCCTexture2DPixelFormat_RGBA4444);
    cache()->removeTextureForKey(root.full("a.png").c_str());
    // So does a target-form load.
    auto* receiver = new Receiver();
    cache()->addImageAsync("a.png", receiver, callfuncO_selector(Receiver::loaded));
    ASSERT_TRUE(waitForLoads());
    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_EQ(receiver->textures[0]->getPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    receiver->release();
}

TEST_F(AsyncTextureTest, FormatZeroMeansTheDefaultOnlyInTheAsynchronousPath) {
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    cache()->setTexturesPixelForMat("a.png", 0);
    cache()->setTexturesPixelForMat("b.png", 0);
    // Synchronous: the registered 0 is set as the default, so RGBA8888.
    ASSERT_NE(cache()->addImage("a.png"), nullptr);
    EXPECT_EQ(cache()->addImage("a.png")->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    // Asynchronous: the remembered 0 means the default when the texture is made.
    EXPECT_EQ(loadAsync("b.png", 1), kCCTexture2DPixelFormat_RGBA4444);
}

TEST_F(AsyncTextureTest, UnreadablePicturesCompleteNothing) {
    const std::string png = texfix::solidPng(4, 4, 1, 2, 3, 4);
    // The cut lies in the image data, so the header is still whole and the failure comes during
    // decoding.
    ASSERT_TRUE(root.write("cut.png", png.substr(0, png.size() - 20)));
    CCLogCapture::clear();
    auto* receiver = new Receiver();
    cache()->addImageAsync("cut.png", receiver, callfuncO_selector(Receiver::loaded));
    cache()->addImageAsync("missing.png", receiver, callfuncO_selector(Receiver::loaded));
    cache()->addImageAsync("cut.png", 5, kCCTexture2DPixelFormat_RGB565);
    ASSERT_TRUE(waitForLoads());
    EXPECT_TRUE(receiver->textures.empty());
    EXPECT_TRUE(g_scriptCalls.empty());
    EXPECT_EQ(receiver->retainCount(), 1u);
    // Handler 5 is released although it was not called, and the receiver's references are given
    // back, so a failed load must leak neither.
    EXPECT_EQ(engine.released, std::vector<int>{5});
    EXPECT_EQ(cache()->cachedTextureCount(), 0u);
    EXPECT_TRUE(CCLogCapture::contains("cannot load " + root.full("cut.png")));
    EXPECT_TRUE(CCLogCapture::contains("cannot find missing.png"));
    receiver->release();
}

TEST_F(AsyncTextureTest, PurgingTheCacheDropsPendingCompletions) {
    auto* receiver = new Receiver();
    cache()->addImageAsync("a.png", receiver, callfuncO_selector(Receiver::loaded));
    cache()->addImageAsync("b.png", receiver, callfuncO_selector(Receiver::loaded));
    CCTextureCache::purgeSharedTextureCache();
    // The wait watches the receiver's retain count instead of the cache's pending count, because
    // the cache that took the loads has been purged. A count of 1 means both loads have given up
    // their hold and just the test's own reference is left.
    NSRunLoop::mainRunLoop().runUntil([&] { return receiver->retainCount() == 1; }, 10.0);
    EXPECT_TRUE(receiver->textures.empty());
    EXPECT_EQ(receiver->retainCount(), 1u);
    receiver->release();
}

}  // namespace
