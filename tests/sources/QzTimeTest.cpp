// Server time shown in the device's own zone (TZ), the hour offset rule, and the script module's numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "sources/QzTime.h"
#include "sources/QzTime_luabinding.h"
#include "tests/support/ScriptFixture.h"

namespace {

// Sets TZ for one test and puts the old value back.
class ZoneScope {
  public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset makes the C library take up the new zone.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Stays empty when TZ was not set at all, so the destructor can unset it again instead of
    // leaving an empty value behind.
    std::optional<std::string> old_;
};

// Gathers the fields in the order year, month, day, hour, minute, second and daylight saving flag,
// for the time last given to setTimeAndZone.
std::vector<int> formatTime() {
    std::vector<int> f(7);
    QzTime::getFormatTime(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]);
    return f;
}

constexpr long k2015 = 1420070400;             // 2015-01-01 00:00:00 UTC
constexpr long kJuly2015 = 1435752000;         // 2015-07-01 12:00:00 UTC
constexpr std::time_t kHalfPast = 1420115400;  // 2015-01-01 12:30:00 UTC

}  // namespace

TEST(QzTime, FieldsAndHourOffsetInEachZone) {
    struct Zone {
        const char* tz;
        std::vector<int> fields;  // of 2015-01-01 00:00:00 UTC
        int offset;               // at 12:30 UTC
    };
    // POSIX zone strings count hours west of Greenwich as positive, so "<+08>-8" is eight hours
    // ahead of UTC.
    const std::vector<Zone> zones = {
        {"<+08>-8", {2015, 1, 1, 8, 0, 0, 0}, 8},       {"<-05>5", {2014, 12, 31, 19, 0, 0, 0}, -5},
        {"<+14>-14", {2015, 1, 1, 14, 0, 0, 0}, -10},    // 26 - 12 - 24: folded into -12..12
        {"<+0530>-5:30", {2015, 1, 1, 5, 30, 0, 0}, 6},  // 18:00 local against 12:30 UTC: hours only
        {"UTC0", {2015, 1, 1, 0, 0, 0, 0}, 0},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.tz);
        ZoneScope scope(z.tz);
        QzTime::setTimeAndZone(k2015, "server zone");
        EXPECT_EQ(formatTime(), z.fields);
        // This takes its own instant and does not use the time stored two lines above.
        EXPECT_EQ(QzTime::timeZoneAt(kHalfPast), z.offset);
    }
    ZoneScope india("<+0530>-5:30");
    // Only the hour numbers are subtracted: 17 - 12 gives 5 here, while a quarter of an hour later
    // 18 - 12 gives 6 in the same zone.
    EXPECT_EQ(QzTime::timeZoneAt(kHalfPast - 15 * 60), 5) << "12:15 UTC is 17:45 local";
    EXPECT_EQ(sharedZone, "server zone") << "stored, not consulted";
}

TEST(QzTime, DaylightSavingFlagFollowsTheLocalDate) {
    // Daylight saving runs from the second Sunday in March to the first Sunday in November, so
    // July falls inside it and January outside.
    ZoneScope eastern("EST5EDT,M3.2.0,M11.1.0");
    QzTime::setTimeAndZone(kJuly2015, "");
    EXPECT_EQ(formatTime(), (std::vector<int>{2015, 7, 1, 8, 0, 0, 1}));
    EXPECT_EQ(QzTime::timeZoneAt(kJuly2015), -4);
    QzTime::setTimeAndZone(k2015, "");
    EXPECT_EQ(formatTime(), (std::vector<int>{2014, 12, 31, 19, 0, 0, 0}));
    EXPECT_EQ(QzTime::timeZoneAt(k2015), -5);
}

TEST(QzTime, EpochAndTheEndsOfThirtyTwoBits) {
    ZoneScope utc("UTC0");
    QzTime::setTimeAndZone(0, "");
    EXPECT_EQ(formatTime(), (std::vector<int>{1970, 1, 1, 0, 0, 0, 0}));
    // Saturation and truncation differ clearly here: the low 32 bits of 2^40 are all zero, so
    // cutting them off would give 1970 and not 2038.
    QzTime::setTimeAndZone(1L << 40, "");
    EXPECT_EQ(sharedTime, INT32_MAX);
    EXPECT_EQ(formatTime(), (std::vector<int>{2038, 1, 19, 3, 14, 7, 0}));
    QzTime::setTimeAndZone(-(1L << 40), "");
    EXPECT_EQ(sharedTime, INT32_MIN);
    EXPECT_EQ(formatTime(), (std::vector<int>{1901, 12, 13, 20, 45, 52, 0}));
    int year = 0;
    // Null pointers are allowed for fields the caller does not want; the year still comes from the
    // stored minimum.
    QzTime::getFormatTime(&year, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(year, 1901);
}

class QzTimeScript : public qz::test::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        luaopen_QzTime_luabinding(L);
    }
};

TEST_F(QzTimeScript, SecondsSaturateAndSevenFieldsComeBack) {
    ZoneScope shanghai("<+08>-8");
    struct Seconds {
        const char* script;
        std::int32_t stored;
    };
    // Fractions are cut towards zero, so -1.9 becomes -1. Values out of range and infinity stop at
    // the 32-bit limits, not-a-number becomes 0, and a numeric string is converted.
    const std::vector<Seconds> table = {
        {"1420070400.9", 1420070400}, {"-1.9", -1}, {"1e12", INT32_MAX},
        {"-1e12", INT32_MIN},         {"0/0", 0},   {"1/0", INT32_MAX},
        {"'1420070400'", 1420070400},
    };
    for (const Seconds& s : table) {
        SCOPED_TRACE(s.script);
        ASSERT_TRUE(run(std::string("QzTime:setTimeAndZone(") + s.script + ", 'GMT+8')"));
        EXPECT_EQ(sharedTime, s.stored);
        EXPECT_EQ(sharedZone, "GMT+8");
    }
    // The arguments to getFormatTime are only placeholders: the values 1 to 7 do not affect the
    // results, and leaving them out gives the same seven fields.
    ASSERT_TRUE(
        run("QzTime:setTimeAndZone(1420070400, '')\n"
            "fields = { QzTime:getFormatTime(1, 2, 3, 4, 5, 6, 7) }\n"
            "short = { QzTime:getFormatTime() }\n"
            "zone = QzTime:getTimeZone()\n"));
    EXPECT_EQ(list("fields"), (std::vector<std::string>{"2015", "1", "1", "8", "0", "0", "0"}));
    EXPECT_EQ(list("short"), list("fields"));
    // This zone has no daylight saving, so 8 holds for any current instant.
    EXPECT_EQ(global("zone"), "8");
    EXPECT_NE(
        runError("QzTime:getFormatTime(1, 2, 3, 4, 5, 6, 7, 8)").find("error in function 'getFormatTime'"),
        std::string::npos);
    // Unlike the numeric string in the table, text that is not a number is rejected.
    EXPECT_NE(runError("QzTime:setTimeAndZone('soon', '')").find("error in function 'setTimeAndZone'"),
              std::string::npos);
}
