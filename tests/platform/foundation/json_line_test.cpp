// The line reader and the decoder are one reader: what one refuses, the other refuses too.
#include "platform/foundation/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using foundation::DecodingError;
using foundation::JSONDecoder;
using foundation::JSONLineMember;
using foundation::jsonLineMembers;
using foundation::kMaxJSONDepth;
using Kind = JSONLineMember::Kind;

// Objects nested `levels` deep, the innermost empty.
std::string nest(int levels) {
    std::string s;
    for (int i = 1; i < levels; ++i) s += "{\"a\":";
    s += "{}";
    for (int i = 1; i < levels; ++i) s += "}";
    return s;
}

// Why the line reader refused `text`, or "" when it read it.
std::string lineRefusal(std::string_view text, int maxDepth = kMaxJSONDepth) {
    auto read = jsonLineMembers(text, maxDepth);
    if (const auto* why = std::get_if<std::string>(&read)) return *why;
    return "";
}

// The decoder and the line reader read text the same way, so a text one of them refuses the other
// refuses too; each words the refusal in its own manner.
TEST(JSONLineTest, BadTextIsRefusedByTheDecoderAndTheLineReaderAlike) {
    using DK = DecodingError::Kind;
    struct Case {
        const char* name;
        std::string text;
        DK decoder;
        const char* line;  // the start of the line reader's message
    };
    const std::string invalid = "not valid JSON (at byte ";
    const Case cases[] = {
        {"lone high surrogate", R"({"s": "\ud800"})", DK::dataCorrupted, invalid.c_str()},
        {"lone low surrogate", R"({"s": "\udc00"})", DK::dataCorrupted,
         "not valid JSON (a lone surrogate escape)"},
        {"high surrogate after high", R"({"s": "\ud800\ud800"})", DK::dataCorrupted,
         invalid.c_str()},
        {"lone surrogate in a key", R"({"\udfff": 1})", DK::dataCorrupted,
         "not valid JSON (a lone surrogate escape)"},
        {"lone surrogate deep inside a member", R"({"a": [1, {"s": "x\udc00y"}]})",
         DK::dataCorrupted, "not valid JSON (a lone surrogate escape)"},
        {"invalid UTF-8 bytes", "{\"s\": \"\xff\xfe\"}", DK::dataCorrupted, invalid.c_str()},
        {"overlong encoding", "{\"s\": \"\xc0\xaf\"}", DK::dataCorrupted, invalid.c_str()},
        {"surrogate encoded as UTF-8", "{\"s\": \"\xed\xa0\x80\"}", DK::dataCorrupted,
         invalid.c_str()},
        {"sequence cut short by the end", "{\"s\": \"\xe2\x82", DK::dataCorrupted, invalid.c_str()},
        {"NUL byte", std::string("{\"v\": 1\0}", 9), DK::dataCorrupted,
         "not valid JSON (a NUL byte)"},
        {"nesting past the limit", nest(kMaxJSONDepth + 1), DK::dataCorrupted, "nested too deeply"},
        {"nesting far past any stack", "{\"a\":" + std::string(1'000'000, '['), DK::dataCorrupted,
         "nested too deeply"},
        {"trailing garbage", R"({"v": 1} x)", DK::dataCorrupted, invalid.c_str()},
        {"a second object", R"({"v": 1}{"v": 2})", DK::dataCorrupted, invalid.c_str()},
        {"unfinished object", R"({"v": 1)", DK::dataCorrupted, invalid.c_str()},
        {"empty text", "", DK::dataCorrupted, invalid.c_str()},
        {"a number past a double", R"({"v": 1e400})", DK::dataCorrupted, invalid.c_str()},
        {"an array", R"([{"v": 1}])", DK::typeMismatch, "expected a JSON object"},
        {"a string", R"("{}")", DK::typeMismatch, "expected a JSON object"},
        {"null", "null", DK::typeMismatch, "expected a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = JSONDecoder().container(c.text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind, c.decoder);
        EXPECT_EQ(lineRefusal(c.text).rfind(c.line, 0), 0u) << lineRefusal(c.text);
    }
}

TEST(JSONLineTest, TextTheDecoderReadsTheLineReaderReadsToo) {
    const std::string cases[] = {
        R"({"s": "\ud83c\udf4e \u0436"})",  // a paired surrogate
        "{\"s\": \"\xf0\x9f\x8d\x8e \xd0\xb6\"}",
        nest(kMaxJSONDepth),
        " {}\t",
        R"({"v": -0.5e-3, "a": [], "o": {}, "t": true, "n": null})",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_TRUE(JSONDecoder().container(text).ok());
        EXPECT_EQ(lineRefusal(text), "");
    }
}

TEST(JSONLineTest, MembersKeepTheirTextAsWrittenInOrder) {
    const std::string line =
        "{ \"n\" : 9007199254740993.0 ,\"s\":\"a\\\"\\u0436\\n\", \"o\": { \"x\" : [1, {}] },"
        "\"t\":true,\"f\" :false, \"z\":null,\"a\":[ ],\"n\":-1E+2}";
    auto read = jsonLineMembers(line, 4);
    ASSERT_TRUE(std::holds_alternative<std::vector<JSONLineMember>>(read))
        << std::get<std::string>(read);
    const auto& members = std::get<std::vector<JSONLineMember>>(read);
    struct Expected {
        const char* key;
        Kind kind;
        std::string raw;
        std::string text;
        bool boolean;
    };
    const Expected expected[] = {
        {"n", Kind::number, "9007199254740993.0", "", false},
        {"s", Kind::string, R"("a\"\u0436\n")", "a\"\xd0\xb6\n", false},
        {"o", Kind::object, R"({ "x" : [1, {}] })", "", false},
        {"t", Kind::boolean, "true", "", true},
        {"f", Kind::boolean, "false", "", false},
        {"z", Kind::null, "null", "", false},
        {"a", Kind::array, "[ ]", "", false},
        {"n", Kind::number, "-1E+2", "", false},  // a repeated key is listed again
    };
    ASSERT_EQ(members.size(), std::size(expected));
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(members[i].key, expected[i].key);
        EXPECT_EQ(members[i].kind, expected[i].kind);
        EXPECT_EQ(members[i].raw, expected[i].raw);
        EXPECT_EQ(members[i].text, expected[i].text);
        EXPECT_EQ(members[i].boolean, expected[i].boolean);
        // The raw text is a view of the caller's line, not of a rewritten copy.
        EXPECT_GE(members[i].raw.data(), line.data());
        EXPECT_LE(members[i].raw.data() + members[i].raw.size(), line.data() + line.size());
    }
}

TEST(JSONLineTest, TheCallerNarrowsTheDepthLimitButNeverWidensIt) {
    struct Case {
        int levels;
        int maxDepth;
        bool read;
    };
    const Case cases[] = {
        {3, 3, true},
        {4, 3, false},
        {1, 1, true},
        {2, 1, false},
        {kMaxJSONDepth, 10'000, true},
        {kMaxJSONDepth + 1, 10'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + " levels, at most " + std::to_string(c.maxDepth));
        EXPECT_EQ(lineRefusal(nest(c.levels), c.maxDepth), c.read ? "" : "nested too deeply");
    }
}

}  // namespace
