#include "platform/foundation/os_version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace foundation {
namespace {

TEST(OperatingSystemVersionTest, ComparesMajorThenMinorThenPatch) {
    struct Case {
        OperatingSystemVersion running;
        OperatingSystemVersion threshold;
        bool atLeast;
    };
    const Case cases[] = {
        {{16, 0, 3}, {16, 1, 0}, false}, {{16, 1, 0}, {16, 1, 0}, true},
        {{16, 0, 9}, {16, 1, 0}, false}, {{17, 0, 0}, {16, 1, 0}, true},
        {{17, 0, 0}, {16, 9, 9}, true},  {{16, 7, 2}, {17, 0, 0}, false},
        {{17, 0, 0}, {17, 0, 0}, true},  {{18, 2, 0}, {17, 0, 0}, true},
        {{16, 1, 0}, {16, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running.text() + " against " + c.threshold.text());
        EXPECT_EQ(c.running >= c.threshold, c.atLeast);
    }
}

// The running version is read on the first check and kept for the life of the process, so a
// later change of the host's setting does not change the answer halfway through a run.
TEST(OperatingSystemVersionTest, RunningVersionIsReadOnceOnTheFirstCheck) {
    setOperatingSystemVersion({16, 0, 3});
    EXPECT_FALSE(isPlatformVersionAtLeast(16, 1, 0));
    EXPECT_TRUE(isPlatformVersionAtLeast(16, 0, 3));
    setOperatingSystemVersion({18, 2, 0});
    EXPECT_FALSE(isPlatformVersionAtLeast(17, 0, 0));
    setOperatingSystemVersion(kNewestSimulatedVersion);
}

}  // namespace
}  // namespace foundation
