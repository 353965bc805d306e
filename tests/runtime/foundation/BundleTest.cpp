#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/foundation/NSBundle.h"
#include "runtime/foundation/PropertyList.h"
#include "tests/support/TempDir.h"

namespace {

TEST(PropertyListTest, TypedAndTextLeaves) {
    const std::string xml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
        "<key>name</key><string> a &amp; b </string><key>n</key><integer> -12 </integer>"
        "<key>r</key><real>1.5</real><key>on</key><true/><key>off</key><false/>"
        "<key>list</key><array><string>x</string><dict><key>k</key><date>2021-01-01T00:00:00Z</date></dict></array>"
        "</dict></plist>";
    Json::Value typed, text;
    ASSERT_TRUE(PropertyList::parse(xml, typed));
    EXPECT_EQ(typed["name"].asString(), " a & b ");
    EXPECT_EQ(typed["n"].asInt64(), -12);
    EXPECT_DOUBLE_EQ(typed["r"].asDouble(), 1.5);
    EXPECT_TRUE(typed["on"].asBool());
    EXPECT_FALSE(typed["off"].asBool());
    EXPECT_EQ(typed["list"][1]["k"].asString(), "2021-01-01T00:00:00Z");
    ASSERT_TRUE(PropertyList::parse(xml, text, PropertyList::Leaves::AsText));
    EXPECT_EQ(text["n"].asString(), "-12");
    EXPECT_EQ(text["on"].asString(), "1");

    Json::Value none;
    for (const char* bad : {"<plist><dict><key>n</key><integer>1x</integer></dict></plist>",
                            "<plist><dict><key>r</key><real>nan</real></dict></plist>",
                            "<plist><string>a</string></plist>", "<plist><dict><key>a</key></dict></plist>",
                            "<plist><dict/><dict/></plist>", "bplist00"})
        EXPECT_FALSE(PropertyList::parse(bad, none)) << bad;
}

TEST(BundleTest, ResourcesAndInformationStayInsideTheBundle) {
    qz::test::TempDir dir{"bundle"};
    ASSERT_TRUE(dir.write("app/Info.plist",
                          "<plist><dict><key>CFBundleShortVersionString</key><string>1.2</string>"
                          "<key>CFBundleVersion</key><string>34</string></dict></plist>"));
    ASSERT_TRUE(dir.write("app/Qqq_Image.bundle/close.png", "png"));
    ASSERT_TRUE(dir.write("app/config.json", "{}"));
    ASSERT_TRUE(dir.write("secret.txt", "outside"));
    ASSERT_EQ(::symlink(dir.file("secret.txt").c_str(), dir.file("app/link.txt").c_str()), 0);

    auto bundle = NSBundle::bundleWithPath(dir.file("app"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->pathForResource("config", "json"), dir.file("app/config.json"));
    EXPECT_EQ(bundle->pathForResource("close", "png", "Qqq_Image.bundle"), dir.file("app/Qqq_Image.bundle/close.png"));
    EXPECT_EQ(bundle->pathForResource("Qqq_Image", "bundle"), dir.file("app/Qqq_Image.bundle"));
    EXPECT_EQ(bundle->pathForResource("missing", "json"), "");
    EXPECT_EQ(bundle->pathForResource("../secret", "txt"), "");
    EXPECT_EQ(bundle->pathForResource("secret", "txt", ".."), "");
    EXPECT_EQ(bundle->pathForResource("secret", "txt", dir.path()), "");  // absolute folder
    EXPECT_EQ(bundle->pathForResource("link", "txt"), "");                 // a link out of the bundle
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").asString(), "1.2");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion").asString(), "34");
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("absent").isNull());

    EXPECT_FALSE(NSBundle::bundleWithPath(dir.file("none")));
    EXPECT_FALSE(NSBundle::bundleWithPath(dir.file("secret.txt")));
    ASSERT_TRUE(dir.write("bad/Info.plist", "<plist><dict>"));
    EXPECT_TRUE(NSBundle::bundleWithPath(dir.file("bad"))->infoDictionary().isObject());
    EXPECT_EQ(NSBundle::bundleWithPath(dir.file("bad"))->infoDictionary().size(), 0u);
}

}  // namespace
