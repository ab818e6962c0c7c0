#include "activity/calorie_activity_attributes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>

namespace quillon {
namespace {

using foundation::DecodingError;
using State = CalorieActivityAttributes::ContentState;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

const std::string kState = R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})";
const State kRecord{1200, 2000, 80, 45, 130};

foundation::Result<State> decodeState(const std::string& json) {
    return foundation::JSONDecoder().decode<State>(json);
}

std::string encode(const State& s) {
    return foundation::JSONEncoder().encode(s);
}

std::string replaced(std::string json, const std::string& from, const std::string& to) {
    json.replace(json.find(from), from.size(), to);
    return json;
}

TEST(ContentStateTest, DecodesFiveIntegersWhateverTheirOrderIgnoringOtherMembers) {
    const std::string variants[] = {
        kState,
        R"({"carbs":130,"fat":45,"protein":80,"target":2000,"eaten":1200})",
        R"({"day":"2026-12-12","eaten":1200,"target":2000,"Eaten":7,"protein":80,"fat":45,)"
        R"("carbs":130,"extra":{"nested":[1,2,null]}})",
        // Whole numbers written as decimals are integers to the platform's decoder.
        R"({"eaten":1.2e3,"target":2000.0,"protein":80,"fat":45,"carbs":130})",
    };
    for (const auto& json : variants) {
        SCOPED_TRACE(json);
        auto r = decodeState(json);
        ASSERT_TRUE(r.ok()) << r.error().description();
        EXPECT_EQ(*r, kRecord) << encode(*r);
    }
    // No invariant between the fields: negatives, zero and eaten above target all come through.
    auto odd = decodeState(R"({"eaten":-100,"target":0,"protein":-5,"fat":0,"carbs":12})");
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(*odd, (State{-100, 0, -5, 0, 12}));
}

TEST(ContentStateTest, TheFirstFailingMemberInFieldOrderFailsTheWholeState) {
    struct Case {
        std::string json;
        DecodingError::Kind kind;
        std::string key;
    };
    const Case cases[] = {
        // The first four members read fine; the missing fifth still fails the state.
        {replaced(kState, R"(,"carbs":130)", ""), DecodingError::Kind::keyNotFound, "carbs"},
        // A name differing only in case is another member: "eaten" is missing.
        {replaced(kState, R"("eaten")", R"("Eaten")"), DecodingError::Kind::keyNotFound, "eaten"},
        {replaced(kState, R"("fat":45)", R"("fat":null)"), DecodingError::Kind::valueNotFound,
         "fat"},
        {replaced(kState, R"("eaten":1200)", R"("eaten":"1200")"),
         DecodingError::Kind::typeMismatch, "eaten"},
        {replaced(kState, R"("target":2000)", R"("target":2000.5)"),
         DecodingError::Kind::typeMismatch, "target"},
        {replaced(kState, R"("protein":80)", R"("protein":9223372036854775808)"),
         DecodingError::Kind::typeMismatch, "protein"},
        {replaced(kState, R"("carbs":130)", R"("carbs":true)"), DecodingError::Kind::typeMismatch,
         "carbs"},
        // Two faults: the one earlier in field order is reported, whatever the text order.
        {R"({"carbs":null,"eaten":1,"target":2,"protein":[],"fat":1})",
         DecodingError::Kind::typeMismatch, "protein"},
        {"[" + kState + "]", DecodingError::Kind::typeMismatch, ""},
        {"{}", DecodingError::Kind::keyNotFound, "eaten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto r = decodeState(c.json);
        ASSERT_FALSE(r.ok()) << encode(*r);
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().key, c.key);
    }
    EXPECT_EQ(decodeState(replaced(kState, R"(,"carbs":130)", "")).error().description(),
              R"(keyNotFound: "carbs")");
}

TEST(ContentStateTest, CodingKeysMatchTheirTextsExactlyAndInFieldOrder) {
    const char* names[] = {"eaten", "target", "protein", "fat", "carbs"};
    for (std::size_t i = 0; i < State::allCodingKeys.size(); ++i) {
        EXPECT_EQ(State::stringValue(State::allCodingKeys[i]), names[i]);
        EXPECT_EQ(State::codingKey(names[i]), State::allCodingKeys[i]);
    }
    for (const char* text : {"Eaten", "EATEN", " eaten", "eaten ", "carb", "0", "day", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(State::codingKey(text).has_value());
    }
    EXPECT_EQ(CalorieActivityAttributes::codingKey("day"),
              CalorieActivityAttributes::CodingKeys::day);
    EXPECT_FALSE(CalorieActivityAttributes::codingKey("Day").has_value());
}

TEST(ContentStateTest, EncodesInFieldOrderAndRoundTrips) {
    EXPECT_EQ(encode(kRecord), kState);
    for (const State& s : {kRecord, State{0, 0, 0, 0, 0}, State{kMin, kMax, -1, kMin, kMax}}) {
        SCOPED_TRACE(encode(s));
        auto back = decodeState(encode(s));
        ASSERT_TRUE(back.ok()) << back.error().description();
        EXPECT_EQ(*back, s);
    }
}

TEST(CalorieActivityAttributesTest, DecodesDayAsRequiredTextAndRoundTrips) {
    const auto decode = [](const std::string& json) {
        return foundation::JSONDecoder().decode<CalorieActivityAttributes>(json);
    };
    for (const std::string day : {"2026-12-12", "", "суббота, 12 декабря"}) {
        SCOPED_TRACE(day);
        const std::string json = foundation::JSONEncoder().encode(CalorieActivityAttributes{day});
        auto back = decode(json);
        ASSERT_TRUE(back.ok()) << json;
        EXPECT_EQ(back->day, day);
    }
    EXPECT_EQ(foundation::JSONEncoder().encode(CalorieActivityAttributes{"2026-12-12"}),
              R"({"day":"2026-12-12"})");
    auto extra = decode(R"({"eaten":1,"day":"d"})");
    ASSERT_TRUE(extra.ok());
    EXPECT_EQ(extra->day, "d");

    struct Case {
        std::string json;
        DecodingError::Kind kind;
    };
    for (const Case& c : {Case{"{}", DecodingError::Kind::keyNotFound},
                          Case{R"({"Day":"d"})", DecodingError::Kind::keyNotFound},
                          Case{R"({"day":null})", DecodingError::Kind::valueNotFound},
                          Case{R"({"day":20261212})", DecodingError::Kind::typeMismatch}}) {
        SCOPED_TRACE(c.json);
        auto r = decode(c.json);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().key, "day");
    }
}

TEST(ContentStateTest, EqualityTakesEveryFieldAndEqualStatesHashAlike) {
    const std::hash<State> hash;
    const State same{1200, 2000, 80, 45, 130};
    EXPECT_EQ(kRecord, same);
    EXPECT_EQ(hash(kRecord), hash(same));
    const State differing[] = {{1201, 2000, 80, 45, 130},
                               {1200, 2001, 80, 45, 130},
                               {1200, 2000, 81, 45, 130},
                               {1200, 2000, 80, 46, 130},
                               {1200, 2000, 80, 45, 131}};
    for (const auto& other : differing) {
        SCOPED_TRACE(encode(other));
        EXPECT_NE(kRecord, other);
    }
    // Fields are combined in order, so the same values in other fields do not collide, as a
    // plain sum or xor of the fields would.
    EXPECT_NE(hash(kRecord), hash(State{130, 45, 80, 2000, 1200}));
    EXPECT_NE(hash(kRecord), hash(State{2000, 1200, 80, 45, 130}));
    std::unordered_set<State> set{std::begin(differing), std::end(differing)};
    set.insert(same);
    set.insert(kRecord);
    EXPECT_EQ(set.size(), std::size(differing) + 1);
}

TEST(ContentStateTest, RemainingCaloriesAndRingFraction) {
    struct Case {
        std::int64_t target;
        std::int64_t eaten;
        std::int64_t remaining;
        double fraction;
    };
    const Case cases[] = {
        {2000, 1200, 800, 0.6},
        {2000, 1000, 1000, 0.5},
        {2000, 2000, 0, 1},
        {2000, 2500, 0, 1},
        {2000, 3000, 0, 1},
        {0, 0, 0, 0},
        {0, 500, 0, 0},
        {-5, 0, 0, 0},
        {-5, -100, 95, 0},
        {2000, -100, 2100, -0.05},
        {1, kMax, 0, 1},
        // Differences beyond Int64 saturate rather than overflow.
        {kMax, -1, kMax, -1 / static_cast<double>(kMax)},
        {kMax, kMin, kMax, -1},
        {kMin, kMax, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " target, " + std::to_string(c.eaten) + " eaten");
        const State s{c.eaten, c.target, 0, 0, 0};
        EXPECT_EQ(remainingCalories(s), c.remaining);
        EXPECT_DOUBLE_EQ(ringFraction(s), c.fraction);
    }
}

}  // namespace
}  // namespace quillon
