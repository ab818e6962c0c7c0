#include "platform/foundation/calendar.hpp"

#include <gtest/gtest.h>

namespace {

using foundation::Calendar;
using foundation::Date;

TEST(CalendarTest, StartOfDayIsTheFirstMomentOfTheLocalDateThatExists) {
    struct Case {
        const char* zone;
        double moment;    // a moment inside the day
        double expected;  // the start of that day
        const char* why;
    };
    const Case cases[] = {
        {"Europe/Moscow", 1797066000, 1797022800, "an ordinary day (12:00 +03:00)"},
        {"Europe/Moscow", 1797022800, 1797022800, "exactly midnight"},
        {"Europe/Moscow", 1797022799.5, 1796936400, "half a second before midnight"},
        {"America/Sao_Paulo", 1541340000, 1541300400, "midnight skipped: 01:00 -02:00"},
        {"America/Havana", 1730653200, 1730606400, "midnight repeated: the earlier 00:00 -04:00"},
        {"America/St_Johns", 1289144400, 1289097000, "00:00-00:01 repeated: the earlier, -02:30"},
        {"Pacific/Apia", 1325282400, 1325239200, "the day after the skipped 30 December"},
        {"Pacific/Apia", 1325237400, 1325152800, "29 December, last day before the skip"},
        {"UTC", -1.5, -86400, "before 1970"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + ": " + c.why);
        auto cal = Calendar::inZone(c.zone);
        ASSERT_TRUE(cal.has_value());
        EXPECT_EQ(cal->startOfDay(Date{c.moment}).timeIntervalSince1970(), c.expected);
    }
}

TEST(CalendarTest, AddingMinutesAddsElapsedTimeEvenAcrossAClockChange) {
    auto cal = Calendar::inZone("America/Sao_Paulo");
    ASSERT_TRUE(cal.has_value());
    // 23:50 on 3 November 2018, ten minutes before the skipped midnight.
    auto later = cal->date(Calendar::Component::minute, 30, Date{1541296200}, false);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->timeIntervalSince1970(), 1541296200 + 1800);
    EXPECT_FALSE(cal->date(Calendar::Component::minute, 30, Date{1e300}, false).has_value());
    EXPECT_FALSE(cal->date(Calendar::Component::minute, std::numeric_limits<long long>::min(),
                           Date{0}, false)
                     .has_value());
}

TEST(CalendarTest, UnknownZonesAreRefused) {
    EXPECT_FALSE(Calendar::inZone("Mars/Olympus_Mons").has_value());
    EXPECT_FALSE(foundation::loadTimeZone("Nowhere/Atall").has_value());
}

}  // namespace
