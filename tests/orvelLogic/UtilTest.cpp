// The integration layer's utilities, factory and records: device fields, defaults, images, the location fix,
// the address reader and the statistics entry points' dictionary.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "orvelLogic/Factories/QxPlatformSDKFactory.h"
#include "orvelLogic/Model/QxIntegratedSDKStatistics.h"
#include "orvelLogic/Util/QxUtil.h"
#include "orvelLogic/Util/network/QxURLConnection.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "tests/orvelLogic/IntegrationFixture.h"

namespace qz::test {
namespace {

// The tests rely on the fixture's bundle, loop, api and configuration(). They also change
// process-wide platform objects such as UIScreen, NSDate and UIDevice through setters, so the
// order of statements within a test matters.
class Util : public IntegrationFixture {};

TEST_F(Util, DeviceFields) {
    EXPECT_EQ(QxUtil::resolutionString(), "1136*640");
    // 414 by 736 points at scale 3 must give 414 * 3 = 1242 and 736 * 3 = 2208 pixels, with the
    // width first.
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 414, 736));
    UIScreen::mainScreen()->setScale(3);
    EXPECT_EQ(QxUtil::resolutionString(), "1242*2208");

    EXPECT_EQ(QxUtil::deviceUniqueIdentifier(), kIdfa);
    EXPECT_EQ(QxUtil::utmaFromIdfa(), utma());
    // With system version 5.1 there is no identifier to report, and both the identifier and the
    // value derived from it become "0" instead of an empty string.
    UIDevice::currentDevice()->setSystemVersion("5.1");
    EXPECT_EQ(QxUtil::deviceUniqueIdentifier(), "0");
    EXPECT_EQ(QxUtil::utmaFromIdfa(), "0");

    // The shared network and carrier rules, as this layer reports them.
    EXPECT_EQ(QxUtil::currentReachableStatus(), "3");
    // Flags of 0 mean the network is not reachable, so the status moves from "3" to "4".
    SCNetworkReachability::setFlags(0);
    EXPECT_EQ(QxUtil::currentReachableStatus(), "4");
    EXPECT_EQ(QxUtil::carrierCode(), "1");
    CTTelephonyNetworkInfo::setCarrier(CTCarrier{"C", "460", "11"});
    EXPECT_EQ(QxUtil::carrierCode(), "4");
    // Having no carrier gives the same "4" as the 460/11 carrier above, so a reader of the code
    // cannot tell the two apart.
    CTTelephonyNetworkInfo::setCarrier(std::nullopt);
    EXPECT_EQ(QxUtil::carrierCode(), "4");

    EXPECT_EQ(QxUtil::timeString(), "1400000000");
    // 4294967296 is 2^32, so a time cut to 32 bits would print as 5. The full number shows that
    // the seconds stay wide.
    NSDate::setNow(4294967296.0 + 5);
    EXPECT_EQ(QxUtil::timeString(), "4294967301");

    const std::string r = QxUtil::randomNumber(10);
    EXPECT_EQ(r, kNonce);
    EXPECT_EQ(QxUtil::randomNumber(0), "");
    // With the bounds reversed, the first argument comes back.
    EXPECT_EQ(QxUtil::getRandomNumber(7, 3), 7);
    EXPECT_EQ(QxUtil::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Util, LocationAnswersAtOnceAndTheFixEndsAtTheFirstUpdate) {
    // The string puts longitude before latitude, with six decimals. CLLocation takes them the
    // other way round, so {39.9, 116.4} below reads back as "116.400000,39.900000".
    EXPECT_EQ(QxUtil::defaultUtil()->currentLocation(), "121.473700,31.230400");
    CLLocationManager::setLastKnownLocation(std::nullopt);
    EXPECT_EQ(QxUtil::defaultUtil()->currentLocation(), "0.000000,0.000000");

    // With services enabled, currentLocation() also starts a fix, but it does not wait for it. The
    // call still returns zeros until a location has been delivered.
    CLLocationManager::setServicesEnabled(true);
    auto util = QxUtil::defaultUtil();
    EXPECT_EQ(util->currentLocation(), "0.000000,0.000000");
    // Holding the manager here lets the test ask it whether updates stopped after the util that
    // started them is gone.
    std::shared_ptr<CLLocationManager> manager = util->locationManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->isUpdating());
    EXPECT_TRUE(manager->authorizationRequested());
    EXPECT_EQ(manager->distanceFilter, 5);
    std::weak_ptr<QxUtil> weak = util;
    util.reset();
    EXPECT_FALSE(weak.expired());  // kept by its fix
    CLLocationManager::deliverLocation(CLLocation{39.9, 116.4});
    // The util is released while the loop runs, not necessarily inside deliverLocation(), so the
    // test turns the loop until the weak pointer expires.
    ASSERT_TRUE(loop.runUntil([&] { return weak.expired(); }, 10));
    EXPECT_FALSE(manager->isUpdating());
    // A new util sees the delivered position, so the result outlives the object that asked for it.
    EXPECT_EQ(QxUtil::defaultUtil()->currentLocation(), "116.400000,39.900000");

    // A failure ends a fix too.
    util = QxUtil::defaultUtil();
    util->currentLocation();
    weak = util;
    util.reset();
    CLLocationManager::deliverError("denied");
    EXPECT_TRUE(loop.runUntil([&] { return weak.expired(); }, 10));
}

TEST_F(Util, DefaultsEscapingImagesAndAlerts) {
    EXPECT_EQ(QxUtil::valueOfUserDefaultsForKey(std::nullopt), "");
    EXPECT_EQ(QxUtil::valueOfUserDefaultsForKey("firstActive"), "");
    // The value comes first and the key second, the reverse of what many setters do.
    QxUtil::setUserDefaultsValue("0", "firstActive");
    EXPECT_EQ(QxUtil::valueOfUserDefaultsForKey("firstActive"), "0");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("firstActive"), Json::Value("0"));
    // The getter answers only for text: a stored number reads as "", just like a missing key.
    QxUtil::setUserDefaultsValue(7, "count");
    EXPECT_EQ(QxUtil::valueOfUserDefaultsForKey("count"), "");

    // The characters : / ? and & are escaped, while = and + and non-ASCII text pass through
    // unchanged. It is therefore not a general percent-encoder.
    const std::vector<std::pair<std::string, std::string>> encodings = {
        {"http://a.b/c?d&e", "http%3A%2F%2Fa.b%2Fc%3Fd%26e"}, {"a=b+c", "a=b+c"}, {"", ""}, {"测", "测"}};
    for (const auto& [in, out] : encodings) EXPECT_EQ(QxUtil::makeEncodeHttpTypeParaForString(in), out);

    // The name resolves to a path only once the file exists, so the same call gives "" here and
    // the full path after the write below.
    EXPECT_EQ(QxUtil::locaImageByName("xv_close"), "");
    ASSERT_TRUE(bundle.write("XvImages.bundle/xv_close.png", "png"));
    EXPECT_EQ(QxUtil::locaImageByName("xv_close"), bundle.file("XvImages.bundle/xv_close.png"));
    EXPECT_EQ(QxUtil::locaImageByName("../Info"), "");
    EXPECT_EQ(QxUtil::locaImageByName("missing"), "");

    // Pairs are joined in the order given, without sorting by key. Code that needs a sorted string
    // must order them first.
    EXPECT_EQ(QxUtil::parameterStringFromDictionary({{"b", "2"}, {"a", "1"}}), "b=2&a=1");
    // Only the length of 19 characters is compared, because the text depends on the local time
    // zone.
    EXPECT_EQ(QxUtil::getTimeLocal().size(), std::string("yyyy-MM-dd HH:mm:ss").size());

    QxUtil::showSimpleAlertWithMessage("订单失败", std::string("提示"));
    auto alert = UIAlertView::lastShownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "订单失败");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    // Both returned pointers live until the end of this expression, so their difference proves two
    // separate objects and not a reused address.
    EXPECT_NE(QxUtil::defaultUtil(), QxUtil::defaultUtil());
}

TEST_F(Util, FactoryAddressReaderAndStatisticsDictionary) {
    EXPECT_EQ(QxPlatformSDKFactory::channelForSDK(), "xv");
    EXPECT_EQ(QxPlatformSDKFactory::platformVersionForSDK(), "2.4");
    EXPECT_EQ(QxPlatformSDKFactory::channelNumForSDK(), "0");
    EXPECT_FALSE(QxPlatformSDKFactory::canShowAccountCenter());
    EXPECT_EQ(QxPlatformSDKFactory::factory(), QxPlatformSDKFactory::factory());
    EXPECT_TRUE(QxPlatformSDKFactory::factory());
    EXPECT_EQ(QxPlatformSDKFactory::sdkInstance(), QxPlatformSDKFactory::sdkInstance());  // the one adapter

    EXPECT_EQ(QxURLConnection::addressOfInterface("lo"), "127.0.0.1");
    EXPECT_EQ(QxURLConnection::addressOfInterface("qz-none0"), "error");
    // Both sides take the same lookup, so this holds on a host without en0 too, where the two give
    // "error".
    EXPECT_EQ(QxURLConnection::deviceIPAdress(), QxURLConnection::addressOfInterface("en0"));
    EXPECT_EQ(QxURLConnection().getIPAddress(), QxURLConnection::deviceIPAdress());

    // Types 0 to 2 have names; values on either side of that range, 3 and -1, give an empty sType.
    const std::vector<std::pair<int, std::string>> types = {
        {0, "role_add"}, {1, "role_login"}, {2, "role_level"}, {3, ""}, {-1, ""}};
    for (const auto& [type, name] : types) {
        const Json::Value d =
            QxIntegratedSDKStatistics::roleStatisticsDictionary("r", "n", "1", "s", "S", "v", "b", type);
        EXPECT_EQ(d["sType"].asString(), name);
        // No login dates have been recorded yet, so the key is left out entirely instead of being
        // set to zero.
        EXPECT_FALSE(d.isMember("use_time"));
    }
    // The request is placed 95.7 seconds before the current time. The role_login call below
    // records the success time as kNow, and the dictionary built afterwards reports the difference
    // cut to whole seconds, "95".
    configuration().loginRequestDate = kNow - 95.7;
    QxIntegratedSDKStatistics::requestGameRoleStatisticsWithRoleId("r", "n", "1", "s", "S", "v", "b", 1);
    ASSERT_TRUE(configuration().loginSuccessDate);
    EXPECT_EQ(*configuration().loginSuccessDate, kNow);
    const Json::Value d =
        QxIntegratedSDKStatistics::roleStatisticsDictionary("r", "n", "1", "s", "S", "v", "b", 1);
    EXPECT_EQ(d["use_time"].asString(), "95");
    EXPECT_EQ(d["roleId"].asString(), "r");
    EXPECT_EQ(d["vip_level"].asString(), "v");
    // The statistics request is sent asynchronously, so its call must have arrived before
    // calls()[0] can be read.
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(api.calls()[0].value("ac"), "role_login");
    EXPECT_EQ(api.calls()[0].value("role_level"), "1");
}

}  // namespace
}  // namespace qz::test
