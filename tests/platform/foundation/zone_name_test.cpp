// Time-zone names the host takes: names of the zone database only.
#include "platform/foundation/zone_name.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/foundation/calendar.hpp"
#include "support/test_support.hpp"

namespace {

TEST(ZoneNameTest, OnlyNamesOfTheZoneDatabaseAreZones) {
    struct Case {
        const char* name;
        bool zone;
    };
    const Case cases[] = {
        {"Europe/Moscow", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+3", true},
        {"America/Port-au-Prince", true},
        {"UTC", true},
        {"/usr/share/zoneinfo/Europe/Moscow", false},
        {"Europe/../Europe/Moscow", false},
        {"./Europe/Moscow", false},
        {"Europe//Moscow", false},
        {"Europe/Moscow/", false},
        {"libc:Europe/Moscow", false},
        {"file:Europe/Moscow", false},
        {"localtime", false},
        {"Europe/Mos cow", false},
        {"", false},
        {"Mars/Base", false},  // a name, but not in the database
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foundation::zoneNameResolves(c.name), c.zone);
        EXPECT_EQ(foundation::Calendar::inZone(c.name).has_value(), c.zone);
    }
}

TEST(ZoneNameTest, AFifoInTheZoneFolderIsNoZoneAndIsNotWaitedFor) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Europe");
    ASSERT_EQ(::mkfifo((dir.path() / "Europe" / "Fifo").c_str(), 0600), 0);
    ::setenv("TZDIR", dir.path().c_str(), 1);
    EXPECT_FALSE(foundation::zoneNameResolves("Europe/Fifo"));
    ::unsetenv("TZDIR");
}

}  // namespace
