// The options table's three doors: an option given on the command line, in a suite's settings or
// in a preview query makes the same request, so the same picture.
#include <gtest/gtest.h>
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/foundation/platform_context.hpp"
#include "platform/host/check/suite.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/preview/preview_server.hpp"
#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::extensionBundle;
using testing_support::TempDir;
using testing_support::writeFile;

const json kRecord = {{"caloriesConsumed", 500}, {"caloriesGoal", 2000}, {"proteinsConsumed", 45},
                      {"proteinsGoal", 120},     {"fatsConsumed", 30},   {"fatsGoal", 70},
                      {"carbsConsumed", 100},    {"carbsGoal", 250},     {"dateEpoch", 1797022800}};

host::DrawRequest requestFor(const std::string& family, const host::OptionValues& values) {
    const auto options = host::resolveOptions(values);
    return {host::WidgetSubject{family, "", kRecord.dump()}, options.settings, options.draw, true,
            false};
}

host::OptionValues fromCommandLine(const host::OptionValues& given) {
    CLI::App app;
    host::OptionValues line, drawing;
    host::declareOptions(app, host::OptionRow::Group::host, line);
    host::declareOptions(app, host::OptionRow::Group::drawing, drawing, {"png", "svg"});
    std::vector<std::string> args;
    for (const auto& [name, value] : given) {
        // A flag is given by its name alone.
        if (host::optionNamed(name)->typeName.empty() && value == "true") {
            args.push_back("--" + name);
            continue;
        }
        args.push_back(value);
        args.push_back("--" + name);
    }
    app.parse(args);  // CLI11 takes the words last to first
    line.insert(drawing.begin(), drawing.end());
    return line;
}

host::OptionValues fromSuite(const host::OptionValues& given, const std::string& family,
                             const std::filesystem::path& dir) {
    json settings = json::object();
    for (const auto& [name, value] : given) settings["--" + name] = value;
    const json suite = {
        {"cases",
         {{{"name", "c"}, {"record", kRecord}, {"families", {family}}, {"settings", settings}}}}};
    writeFile(dir / "suite.json", suite.dump());
    return host::readSuite((dir / "suite.json").string()).targets.at(0).settings;
}

TEST(OptionsDoorsTest, EveryOptionMakesTheSameRequestFromEveryDoor) {
    TempDir dir;
    foundation::PlatformContext line;
    line.containerRoot = dir.path();
    const foundation::ContextScope scope(line);
    host::Executor executor(extensionBundle());
    host::PreviewServer preview(extensionBundle(), executor, {});
    const int port = preview.start();

    const host::OptionValues setting = {
        {"now", "2026-12-12T12:00:00+03:00"}, {"time-zone", "Europe/Moscow"}, {"scale", "1"}};
    struct Case {
        const char* family;
        host::OptionValues options;
    };
    const Case cases[] = {
        {"systemSmall", {}},
        {"systemMedium", {{"device", "4.7"}}},
        {"systemMedium", {{"device", "375x667"}, {"scale", "2"}}},
        {"systemSmall", {{"rendering-mode", "accented"}}},
        {"systemSmall", {{"rendering-mode", "accented"}, {"tint", "#FF6A00"}}},
        {"systemSmall", {{"color-scheme", "light"}}},
        {"systemMedium", {{"dynamic-type", "accessibility3"}}},
        {"accessoryCircular", {{"wallpaper", "#204060"}}},
        {"systemSmall", {{"now", "2026-12-13T12:00:00+03:00"}}},
        {"systemSmall", {{"time-zone", "America/New_York"}}},
        {"systemSmall", {{"os-version", "16.4"}}},
        {"systemSmall", {{"location", "standByNight"}}},
        {"systemMedium", {{"bold-text", "true"}}},
        {"accessoryCircular", {{"always-on", "true"}, {"wallpaper", "#F2F2F2"}}},
    };
    for (const auto& c : cases) {
        host::OptionValues given = setting;
        for (const auto& [k, v] : c.options) given[k] = v;
        std::string trace = c.family;
        for (const auto& [k, v] : c.options) trace += " " + k + "=" + v;
        SCOPED_TRACE(trace);

        const auto expected = executor.execute(requestFor(c.family, given)).picture->bytes;
        EXPECT_EQ(executor.execute(requestFor(c.family, fromCommandLine(given))).picture->bytes,
                  expected);
        EXPECT_EQ(executor.execute(requestFor(c.family, fromSuite(given, c.family, dir.path())))
                      .picture->bytes,
                  expected);
        httplib::Params query;
        for (const auto& [k, v] : given) query.emplace(k, v);
        for (const auto& [k, v] : kRecord.items()) query.emplace(k, v.dump());
        httplib::Client client("127.0.0.1", port);
        const auto res =
            client.Get("/picture/widget/" + std::string(c.family), query, httplib::Headers{});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(res->body, expected);
    }
    // What one door refuses, the others refuse too.
    const host::OptionValues refused = {{"tint", "#FF6A00"}};
    EXPECT_THROW(host::resolveOptions(fromCommandLine(refused)), host::UsageError);
    EXPECT_THROW(host::resolveOptions(fromSuite(refused, "systemSmall", dir.path())),
                 host::UsageError);
    httplib::Client client("127.0.0.1", port);
    httplib::Params query = {{"tint", "#FF6A00"}};
    EXPECT_EQ(client.Get("/picture/widget/systemSmall", query, httplib::Headers{})->status, 400);
    preview.stop();
}

}  // namespace
