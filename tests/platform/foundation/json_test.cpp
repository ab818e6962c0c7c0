#include "platform/foundation/json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using foundation::DecodingError;
using foundation::JSONDecoder;
using Kind = DecodingError::Kind;

// Reads member "v" of a one-member document as Int64.
foundation::Result<std::int64_t> int64Member(const std::string& valueText) {
    auto c = JSONDecoder().container("{\"v\": " + valueText + "}");
    if (!c) return c.error();
    return c->decodeInt64("v");
}

TEST(JSONDecoderTest, Int64MembersFollowThePlatformReader) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;  // none: expect `error`
        Kind error = Kind::typeMismatch;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {"1200", 1200},
        {"-0", 0},
        {"-42", -42},
        {"1.0", 1},
        {"1e2", 100},
        {"-2.5e1", -25},
        {"1.5", std::nullopt},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"9223372036854775807.0", max},  // exact, though its double would be 2^63
        {"1e19", std::nullopt},
        {"-9223372036854775809.0", std::nullopt},  // its double is exactly -2^63
        {"-92233720368547758.08e2", std::numeric_limits<std::int64_t>::min()},
        {"1e-400", std::nullopt},  // its double is 0
        {"0.000", 0},
        {"12.50e1", 125},
        {"1e400", std::nullopt, Kind::dataCorrupted},  // not a representable number at all
        {"\"12\"", std::nullopt},
        {"true", std::nullopt},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
        {"null", std::nullopt, Kind::valueNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = int64Member(c.text);
        if (c.value) {
            ASSERT_TRUE(r.ok()) << r.error().description();
            EXPECT_EQ(*r, *c.value);
        } else {
            ASSERT_FALSE(r.ok()) << *r;
            EXPECT_EQ(r.error().kind, c.error);
        }
    }
}

TEST(JSONDecoderTest, ErrorsNameTheKeyInThePlatformManner) {
    auto c = JSONDecoder().container(R"({"fat": null, "eaten": "x"})");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->decodeInt64("carbs").error().description(), "keyNotFound: \"carbs\"");
    EXPECT_EQ(c->decodeInt64("fat").error().description(), "valueNotFound: \"fat\"");
    EXPECT_EQ(c->decodeInt64("eaten").error().description(), "typeMismatch: \"eaten\"");
    EXPECT_EQ(c->decodeInt64("Eaten").error().kind, Kind::keyNotFound);  // case-sensitive
}

TEST(JSONDecoderTest, FirstOfRepeatedKeysWinsWhateverFollows) {
    auto c =
        JSONDecoder().container(R"({"a": 1, "a": {"x": [1, {"a": 9}]}, "b": [2], "a": 3, "c": 4})");
    ASSERT_TRUE(c.ok()) << c.error().description();
    EXPECT_EQ(*c->decodeInt64("a"), 1);
    EXPECT_EQ(*c->decodeInt64("c"), 4);  // the dropped object did not swallow later members
    auto nested = JSONDecoder().container(R"({"o": {"k": 1, "k": 2}, "o": 5})");
    ASSERT_TRUE(nested.ok());
    EXPECT_EQ(*nested->nestedContainer("o")->decodeInt64("k"), 1);
}

TEST(JSONDecoderTest, DocumentsThatAreNotAKeyedObjectFail) {
    struct Case {
        std::string text;
        Kind kind;
    };
    const Case cases[] = {
        {"[{\"v\": 1}]", Kind::typeMismatch},
        {"42", Kind::typeMismatch},
        {"null", Kind::typeMismatch},
        {"", Kind::dataCorrupted},
        {"{\"v\": 1", Kind::dataCorrupted},
        {"{\"v\": 1} x", Kind::dataCorrupted},
        {"{\"s\": \"\xff\xfe\"}", Kind::dataCorrupted},  // invalid UTF-8
        {"{\"s\": \"\xc0\xaf\"}", Kind::dataCorrupted},  // overlong encoding
        {"{\"s\": \"\xf0", Kind::dataCorrupted},         // a sequence cut short by the end
        {"{\"s\": \"\xe2\x82", Kind::dataCorrupted},
        {R"({"s": "\udc00"})", Kind::dataCorrupted},            // a lone low surrogate
        {R"({"s": "\ud800"})", Kind::dataCorrupted},            // a lone high surrogate
        {R"({"s": "a\udfffb", "v": 1})", Kind::dataCorrupted},  // inside text
        {R"({"\udc00": 1})", Kind::dataCorrupted},              // in a key
        {R"({"s": "\ud800\ud800"})", Kind::dataCorrupted},      // high after high
        {std::string("{\"v\": 1}\0", 9), Kind::dataCorrupted},  // nothing may follow, not even NUL
        {std::string("{\"v\": 1\0}", 9), Kind::dataCorrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = JSONDecoder().container(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
    }
}

TEST(JSONDecoderTest, APairedSurrogateIsOneCharacter) {
    auto c = JSONDecoder().container(R"({"s": "\ud83c\udf4e \u0436"})");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(*c->decodeString("s"), "\xf0\x9f\x8d\x8e \xd0\xb6");
}

TEST(JSONDecoderTest, NestingIsLimitedTo512LevelsWithoutExhaustingTheStack) {
    auto nest = [](int levels) {
        std::string s;
        for (int i = 1; i < levels; ++i) s += "{\"a\":";
        s += "{}";
        for (int i = 1; i < levels; ++i) s += "}";
        return s;
    };
    EXPECT_TRUE(JSONDecoder().container(nest(512)).ok());
    auto deep = JSONDecoder().container(nest(513));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().kind, Kind::dataCorrupted);
    // Far beyond any stack: refused as data, never a crash.
    std::string arrays = "{\"a\":" + std::string(1'000'000, '[');
    EXPECT_EQ(JSONDecoder().container(arrays).error().kind, Kind::dataCorrupted);
}

TEST(JSONEncoderTest, WritesMembersInTheOrderGiven) {
    foundation::KeyedEncodingContainer inner;
    inner.encode("z", std::int64_t{1});
    foundation::KeyedEncodingContainer c;
    c.encode("b", std::int64_t{-5});
    c.encode("a", std::string("текст"));
    c.encode("n", inner);
    EXPECT_EQ(c.json(), R"({"b":-5,"a":"текст","n":{"z":1}})");
}

}  // namespace
