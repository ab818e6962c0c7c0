// The host's JSON spelling, HTML pages, and input read a line at a time.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"
#include "support/test_support.hpp"

namespace {

using host::json::Value;

TEST(JsonOutputTest, NumbersMomentsAndPolicies) {
    struct Case {
        double value;
        Value number;
        Value points;
    };
    const Case cases[] = {
        {158, Value(158), Value(158)},
        {-0.0, Value(0), Value(0)},
        {89.66666666666666, Value(89.66666666666666), Value(89.667)},
        {52.33, Value(52.33), Value(52.33)},
        {9007199254740991.0, Value(9007199254740991), Value(9007199254740991)},
        {9007199254740992.0, Value(9007199254740992.0), Value(9007199254740992.0)},
        {1e300, Value(1e300), Value(1e300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto n = host::json::number(c.value);
        EXPECT_EQ(n.dump(), c.number.dump());
        EXPECT_EQ(host::json::points(c.value).dump(), c.points.dump());
    }
    // Far-apart whole seconds never overflow.
    EXPECT_GT(host::json::seconds(INT64_MIN, INT64_MAX).get<double>(), 1.8e19);

    foundation::PlatformContext moscow;
    moscow.zone = *foundation::loadTimeZone("Europe/Moscow");
    const foundation::ContextScope scope(moscow);
    // The real clock's fractions of a second are not printed.
    EXPECT_EQ(host::json::moment(foundation::Date{1797066000.987654}), "2026-12-12T12:00:00+03:00");
    EXPECT_EQ(
        host::json::policy(widgetkit::TimelineReloadPolicy::after(foundation::Date{1797066000})),
        (Value{{"after", "2026-12-12T12:00:00+03:00"}}));
    EXPECT_EQ(host::json::policy(widgetkit::TimelineReloadPolicy::never()),
              (Value{{"never", true}}));
}

TEST(PageTest, EveryPageSharesTheLayoutAndEscapesWhatItPlaces) {
    host::page::Page page{
        "T<1>",
        "Heading & more",
        "a \"note\"",
        ".x{color:red}",
        "{{#items}}<li title=\"{{title}}\">{{text}}</li>{{/items}}",
        mstch::map{{"items", mstch::array{mstch::map{{"title", std::string("\"><script>")},
                                                     {"text", std::string("<b>bold</b>")}}}}}};
    const std::string html = host::page::render(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<title>T&lt;1&gt;</title>"), std::string::npos) << html;
    EXPECT_NE(html.find("<h1>Heading &amp; more</h1>"), std::string::npos);
    EXPECT_NE(html.find("a &quot;note&quot;"), std::string::npos);
    EXPECT_NE(html.find(".x{color:red}"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;bold&lt;"), std::string::npos);
}

// Lines keep their numbers across blank ones and across the reader's own chunks; the last may
// lack its newline; a line past the bound is refused by its number, whether it ends or not.
TEST(InputLinesTest, LinesAreNumberedAndBoundedWhateverTheChunks) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "in.jsonl";
    const auto read = [&](const std::string& text, std::size_t maxLine) {
        testing_support::writeFile(file, text);
        host::InputLines lines(file.string(), maxLine);
        std::string seen;
        try {
            while (const auto l = lines.next())
                seen += std::to_string(l->number) + ":" + std::string(l->text) + "|";
        } catch (const host::InputError& e) {
            seen += std::string("error ") + e.what();
        }
        return seen;
    };
    const std::string wide(100000, 'w');
    struct Case {
        std::string text;
        std::size_t maxLine;
        std::string seen;
    };
    const Case cases[] = {
        {"a\n\n  \t\nb\r\nc", 1024, "1:a|4:b|5:c|"},
        {"", 1024, ""},
        {"\n\n", 1024, ""},
        {wide + "\n" + wide + "\nz\n", 200000, "1:" + wide + "|2:" + wide + "|3:z|"},
        {"a\n" + wide + "\nz\n", 50000,
         "1:a|error " + file.string() + ":2: a line longer than 48 KiB"},
        {"a\n" + wide, 50000, "1:a|error " + file.string() + ":2: a line longer than 48 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(read(c.text, c.maxLine), c.seen);
    }
    EXPECT_THROW(host::InputLines(dir.path().string()), host::InputError);
}

}  // namespace
