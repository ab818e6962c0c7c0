// A host for the system's code under test: a temporary container root, a fixed clock and zone.
#pragma once

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "data/snapshot_store.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "support/test_support.hpp"

namespace quillon::testing {

class HostFixture : public ::testing::Test {
  protected:
    // The platform's calls on this thread are served under `context`; a test thread of its own
    // installs it too.
    void SetUp() override {
        context.containerRoot = dir.path();
        setZone("Europe/Moscow");
        setNow(1797066000);  // 2026-12-12 12:00 +03:00
        scope.emplace(context);
    }
    void TearDown() override { scope.reset(); }

    void setNow(double seconds) {
        context.clock = foundation::fixedClock(foundation::Date{seconds});
    }
    void setZone(const std::string& zone) {
        auto loaded = foundation::loadTimeZone(zone);
        ASSERT_TRUE(loaded.has_value());
        context.zone = *loaded;
    }
    std::filesystem::path plist() const {
        return foundation::UserDefaults::plistPath(dir.path(), kSnapshotSuiteName);
    }

    // Stores bytes under the snapshot key as the phone app does: data, or a string if asked.
    void store(const std::string& bytes, bool asString = false, bool binary = true) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, kSnapshotKey,
                            asString ? plist_new_string(bytes.c_str())
                                     : plist_new_data(bytes.data(), bytes.size()));
        char* out = nullptr;
        std::uint32_t len = 0;
        if (binary)
            plist_to_bin(dict, &out, &len);
        else
            plist_to_xml(dict, &out, &len);
        testing_support::writeFile(plist(), std::string(out, len));
        std::free(out);
        plist_free(dict);
    }

    static std::string recordJSON(const NutritionWidgetSnapshot& s) {
        return foundation::JSONEncoder().encode(s);
    }

    testing_support::TempDir dir;
    foundation::PlatformContext context;
    std::optional<foundation::ContextScope> scope;
};

inline bool sameSnapshot(const NutritionWidgetSnapshot& a, const NutritionWidgetSnapshot& b) {
    for (auto key : NutritionWidgetSnapshot::allCodingKeys)
        if (a.field(key) != b.field(key)) return false;
    return true;
}

inline std::string show(const NutritionWidgetSnapshot& s) {
    return foundation::JSONEncoder().encode(s);
}

}  // namespace quillon::testing
