// The host's JSON spelling and HTML pages.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"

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

}  // namespace
