#include "data/nutrition_widget_snapshot.hpp"

#include <gtest/gtest.h>

#include "system/system_fixture.hpp"

namespace quillon {
namespace {

using foundation::DecodingError;
using testing::sameSnapshot;
using testing::show;

const std::string kFull =
    R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,)"
    R"("fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})";
const NutritionWidgetSnapshot kFullRecord{500, 2000, 45, 120, 30, 70, 100, 250, 1797022800};

foundation::Result<NutritionWidgetSnapshot> decode(const std::string& json) {
    return foundation::JSONDecoder().decode<NutritionWidgetSnapshot>(json);
}

TEST(NutritionWidgetSnapshotTest, DecodesNineWholeNumbersWhateverTheOrderAndExtras) {
    const std::string variants[] = {
        kFull,
        R"({"dateEpoch":1797022800,"carbsGoal":250,"carbsConsumed":100,"fatsGoal":70,)"
        R"("fatsConsumed":30,"proteinsGoal":120,"proteinsConsumed":45,"caloriesGoal":2000,)"
        R"("caloriesConsumed":500})",
        R"({"version":3,"name":{"x":[1]},)" + kFull.substr(1),
    };
    for (const auto& json : variants) {
        SCOPED_TRACE(json);
        auto r = decode(json);
        ASSERT_TRUE(r.ok()) << r.error().description();
        EXPECT_TRUE(sameSnapshot(*r, kFullRecord)) << show(*r);
    }
    auto negative = decode(R"({"caloriesConsumed":-50,"caloriesGoal":0,"proteinsConsumed":-1,)"
                           R"("proteinsGoal":0,"fatsConsumed":0,"fatsGoal":-3,"carbsConsumed":0,)"
                           R"("carbsGoal":0,"dateEpoch":-86400})");
    ASSERT_TRUE(negative.ok());
    EXPECT_TRUE(sameSnapshot(*negative, {-50, 0, -1, 0, 0, -3, 0, 0, -86400}));
}

TEST(NutritionWidgetSnapshotTest, TheFirstFailingKeyInFieldOrderFailsTheWhole) {
    auto replace = [](std::string json, const std::string& from, const std::string& to) {
        json.replace(json.find(from), from.size(), to);
        return json;
    };
    struct Case {
        std::string json;
        DecodingError::Kind kind;
        std::string key;
    };
    const Case cases[] = {
        {replace(kFull, R"(,"dateEpoch":1797022800)", ""), DecodingError::Kind::keyNotFound,
         "dateEpoch"},
        {replace(kFull, R"("fatsGoal":70)", R"("fatsGoal":"70")"),
         DecodingError::Kind::typeMismatch, "fatsGoal"},
        {replace(kFull, R"("carbsGoal":250)", R"("carbsGoal":true)"),
         DecodingError::Kind::typeMismatch, "carbsGoal"},
        {replace(kFull, R"("proteinsGoal":120)", R"("proteinsGoal":null)"),
         DecodingError::Kind::valueNotFound, "proteinsGoal"},
        {replace(kFull, R"("caloriesGoal":2000)", R"("caloriesGoal":2000.5)"),
         DecodingError::Kind::typeMismatch, "caloriesGoal"},
        {replace(kFull, R"("caloriesConsumed")", R"("CaloriesConsumed")"),
         DecodingError::Kind::keyNotFound, "caloriesConsumed"},
        // Two faults: the earlier field in field order is the one reported.
        {replace(replace(kFull, R"("carbsGoal":250)", R"("carbsGoal":null)"),
                 R"("fatsConsumed":30)", R"("fatsConsumed":[])"),
         DecodingError::Kind::typeMismatch, "fatsConsumed"},
        {"[" + kFull + "]", DecodingError::Kind::typeMismatch, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto r = decode(c.json);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().key, c.key);
    }
}

TEST(NutritionWidgetSnapshotTest, EncodesAllNineKeysInFieldOrderAndRoundTrips) {
    EXPECT_EQ(foundation::JSONEncoder().encode(kFullRecord), kFull);
    const NutritionWidgetSnapshot extremes{INT64_MIN, INT64_MAX, -1, 0, 1, 2, 3, 4, INT64_MIN};
    auto back = decode(foundation::JSONEncoder().encode(extremes));
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(sameSnapshot(*back, extremes));
}

TEST(NutritionWidgetSnapshotTest, CodingKeysHaveOnlyATextForm) {
    for (auto key : NutritionWidgetSnapshot::allCodingKeys) {
        auto text = NutritionWidgetSnapshot::stringValue(key);
        EXPECT_EQ(NutritionWidgetSnapshot::codingKey(text), key) << text;
    }
    for (const char* other : {"caloriesconsumed", "dateEpoch ", "", "0", "calories"})
        EXPECT_FALSE(NutritionWidgetSnapshot::codingKey(other).has_value()) << other;
}

}  // namespace
}  // namespace quillon
