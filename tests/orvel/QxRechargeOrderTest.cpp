// The recharge screens' order helper: fen of float yuan amounts, the refused amounts, the "|" check, the sign
// against the peer's own digest, the time as 64-bit text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/View/Pay/QxRechargeOrder.h"
#include "runtime/foundation/NSDate.h"
#include "tests/support/PlatformApiPeer.h"

namespace {

TEST(QxRechargeOrderTest, FenIsTheNearestFenOfTheFloatAmount) {
    // 21474836.0f is one of the floats that hold their value exactly, since above 16777216 they
    // step by 2, and its 2147483600 fen lies just under the 32-bit limit of 2147483647.
    struct Case {
        float yuan;
        std::int32_t fen;
    };
    // Truncation gives 209 for 2.10 and 52 for 0.53; the whole amounts stay.
    for (const Case c : {Case{6, 600}, Case{19.99f, 1999}, Case{1, 100}, Case{2.10f, 210}, Case{0.53f, 53},
                         Case{0.01f, 1}, Case{30, 3000}, Case{21474836.0f, 2147483600}})
        EXPECT_EQ(QxRechargeOrder::fenOfAmount(c.yuan), c.fen) << c.yuan;
}

// 0.004 yuan is 0.4 fen and rounds to nothing, so it is refused like zero. 21474836.48 yuan would
// be 2147483648 fen, one more than a signed 32-bit field holds. Infinities and NaN must be refused
// before a conversion to an integer, which is undefined for them.
TEST(QxRechargeOrderTest, AmountsTheFieldCannotCarryAreRefused) {
    for (const double yuan : {0.0, -1.0, 0.004, -0.01, 21474836.48, 1e10, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(QxRechargeOrder::fenOfAmount(yuan)) << yuan;
    // The upper bound is inclusive: 2147483647 fen still passes.
    EXPECT_EQ(QxRechargeOrder::fenOfAmount(21474836.47), std::numeric_limits<std::int32_t>::max());
}

TEST(QxRechargeOrderTest, TheGameFieldsAreSignedWithTheSecretAndASeparatorInAnyStopsTheOrder) {
    auto data = KGameData::shareInstance();
    data->areaId = "s1";
    data->areaName = "server one";
    data->roleId = "r9";
    data->callbackInfo = "info";
    data->notifyUrl = "http://n/";
    KUser::shareInstance()->setOldUid("7");
    // After 2038 the time no longer fits 32 bits.
    NSDate::setNow(4102444800.5);
    // The time is taken inside current(), so the real clock can return straight after. The half
    // second is dropped, not rounded up.
    QxRechargeOrder order = QxRechargeOrder::current();
    NSDate::useSystemTime();
    EXPECT_EQ(order.time, "4102444800");
    EXPECT_TRUE(order.fieldsCanBeJoined());
    // The peer joins the seven values in this order, so moving a field in the order's own list
    // changes the digest.
    EXPECT_EQ(order.signWithSecret("secret"),
              qz::test::PlatformApiPeer::orderSign({"7", "s1", "server one", "r9", "info", "http://n/", "4102444800"},
                                                   "secret"));
    // An empty field keeps its place between two separators.
    EXPECT_EQ(QxRechargeOrder::join({"a", "", "b"}), "a||b");
    EXPECT_EQ(QxRechargeOrder::join({"a", "b"}, ","), "a,b");

    for (std::string QxRechargeOrder::*field :
         {&QxRechargeOrder::userId, &QxRechargeOrder::areaId, &QxRechargeOrder::areaName, &QxRechargeOrder::roleId,
          &QxRechargeOrder::callbackInfo, &QxRechargeOrder::notifyUrl}) {
        // A fresh copy per round leaves one bad field at a time, so a field missing from the check
        // cannot hide behind another.
        QxRechargeOrder bad = order;
        bad.*field += "|x";
        EXPECT_FALSE(bad.fieldsCanBeJoined()) << bad.*field;
    }
    // The singletons outlive this test. The EXPECT checks above do not return early, so this
    // clearing is reached even after a failure.
    data->areaId.clear();
    data->areaName.clear();
    data->roleId.clear();
    data->callbackInfo.clear();
    data->notifyUrl.clear();
    KUser::shareInstance()->setOldUid("");
}

}  // namespace
