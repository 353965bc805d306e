/*
 * Checks three plain parts of the program without any screen or network: the defaults of fresh
 * model records, what copy() duplicates and what it shares, and the form encoding done by
 * urlencode. The copy test follows a single record through its copy and a second-level copy, so
 * its lines depend on the order in which texts are changed and owners released.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/Model/KGameInfo.h"
#include "orvel/Class/Model/KGameInfoDetails.h"
#include "orvel/Class/Model/KMenu.h"
#include "orvel/Class/Model/KNotice.h"
#include "orvel/Class/Public/URLEncode.h"

namespace {

TEST(ModelsTest, FreshRecordsHoldTheirDefaults) {
    KNotice notice;
    EXPECT_EQ(notice.type, 0);
    EXPECT_FALSE(notice.title || notice.content);
    KMenu menu;
    EXPECT_FALSE(menu.name || menu.img || menu.img2 || menu.gourl);
    EXPECT_EQ(menu.view, 0);
    KGameInfo info;
    EXPECT_EQ(info.gameId, 0);
    // The joined text is empty only if each of the five strings is, so one comparison covers them
    // all.
    EXPECT_EQ(info.name + info.goURL + info.type + info.size + info.iconURL, "");
    EXPECT_EQ(info.star, 0.0f);
    EXPECT_FALSE(info.details);
    KGameInfoDetails details;
    EXPECT_FALSE(details.imageURLs);
    EXPECT_EQ(details.version + details.platform + details.introduction, "");
}

TEST(ModelsTest, CopiesOwnTheirTextsAndShareDetailsAndImageList) {
    auto source = std::make_shared<KGameInfo>();
    source->gameId = 7;
    source->name = "三国";
    source->star = 4.5f;
    source->details = std::make_shared<KGameInfoDetails>();
    source->details->imageURLs = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"a.png"});
    source->details->version = "1.0";

    auto copy = source->copy();
    copy->name = "水浒";
    EXPECT_EQ(source->name, "三国");
    EXPECT_EQ(copy->gameId, 7);
    EXPECT_EQ(copy->star, 4.5f);
    EXPECT_EQ(copy->details, source->details);  // one details record
    copy->details->version = "2.0";
    EXPECT_EQ(source->details->version, "2.0");

    // Copying the details record itself goes one level deeper: the version text splits off, while
    // the image list is still the same object.
    auto detailsCopy = source->details->copy();
    EXPECT_NE(detailsCopy, source->details);
    EXPECT_EQ(detailsCopy->imageURLs, source->details->imageURLs);  // one image list
    detailsCopy->version = "3.0";
    EXPECT_EQ(source->details->version, "2.0");

    // Releasing the source leaves the copy's shared records alive.
    std::weak_ptr<KGameInfoDetails> details = source->details;
    // copy still owns the details, so the weak pointer expires only at copy.reset(). detailsCopy
    // is a separate record and does not keep it alive.
    source.reset();
    EXPECT_FALSE(details.expired());
    copy.reset();
    EXPECT_TRUE(details.expired());
}

TEST(URLEncodeTest, FormEncodingByteByByte) {
    struct Case {
        std::string text, encoded;
    };
    // The explicit length 3 keeps the zero byte inside the text; built from the bare literal, the
    // string would stop after "a". Bytes above 0x7F are escaped one by one, so one Chinese
    // character gives three escapes.
    for (const auto& k : std::vector<Case>{
             {"", ""},
             {"a b&c/d", "a+b%26c%2Fd"},
             {"-._~", "-._~"},
             {"AZaz09", "AZaz09"},
             {"中", "%E4%B8%AD"},
             {"+=?%#", "%2B%3D%3F%25%23"},
             {std::string("a\0b", 3), "a%00b"},
             {"\x7f\xff", "%7F%FF"},
         }) {
        EXPECT_EQ(urlencode(k.text), k.encoded) << k.text;
    }
}

}  // namespace
