// Trees read back into views and laid out: the frames that changed, named as the tree diff names
// the views, and the diff command's --layout.
#include "platform/host/check/tree_layout.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/host/cli/cli.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::readFile;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

const std::filesystem::path kGolden = std::filesystem::path(QW_SOURCE_DIR) / "tests" / "golden";

TEST(TreeLayoutTest, EveryRecordedTreeReadsBackAsTheTreeItWasPrintedFrom) {
    int trees = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kGolden)) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "suite.json")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const json recorded = json::parse(readFile(entry.path()));
        const auto read = host::readViewTree(recorded);
        EXPECT_EQ(json::parse(host::activityTreeJSON(read.content)), recorded);
        ++trees;
    }
    EXPECT_GE(trees, 20);
}

// The views' own faults are the toolkit reader's to name; here, those of the island's parts.
TEST(TreeLayoutTest, IslandTreesThatGoWrongAreNamedWhereTheyDo) {
    const json empty = {{"type", "EmptyView"}};
    const struct {
        const char* name;
        json tree;
        const char* message;
    } cases[] = {
        {"regions that are not a list",
         {{"type", "DynamicIslandExpanded"}, {"regions", empty}},
         "not a view tree: /regions is not a list"},
        {"an unknown region",
         {{"type", "DynamicIslandExpanded"},
          {"regions", {{{"region", "middle"}, {"priority", 0}, {"content", empty}}}}},
         "not a view tree: /regions/0/region is not a known name: \"middle\""},
        {"a bad view in a region",
         {{"type", "DynamicIslandExpanded"},
          {"regions", {{{"region", "bottom"}, {"priority", 1}, {"content", {{"type", 2}}}}}}},
         "not a view tree: /regions/0/content/type is not a string"},
        {"a compact island without its trailing part",
         {{"type", "DynamicIslandCompact"}, {"leading", empty}},
         "not a view tree:  has no \"trailing\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            host::readViewTree(c.tree);
            ADD_FAILURE() << "read";
        } catch (const host::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

json text(const std::string& s) {
    return {{"type", "Text"}, {"text", s}, {"verbatim", s}};
}
// A row across the widget: the number, its unit after it, the rest empty.
json row(const std::string& number) {
    return {
        {"type", "HStack"},
        {"alignment", "center"},
        {"spacing", 4},
        {"children", {text(number), text("kcal"), {{"type", "Spacer"}, {"minLength", nullptr}}}}};
}

struct DiffRun {
    int status;
    std::string out, err;
};

class DiffLayoutTest : public ::testing::Test {
  protected:
    DiffRun diff(const json& a, const json& b, const std::string& options) {
        writeFile(dir.path() / "a.json", a.dump());
        writeFile(dir.path() / "b.json", b.dump());
        const auto r =
            runHostInProcess("diff " + shellQuoted((dir.path() / "a.json").string()) + " " +
                             shellQuoted((dir.path() / "b.json").string()) + " " + options);
        return {r.exitCode, r.out, r.err};
    }
    TempDir dir;
};

TEST_F(DiffLayoutTest, AWiderTextShowsItsOwnFrameAndTheSiblingItMoved) {
    const auto r = diff(row("8"), row("8000"), "--layout --family systemSmall --format json");
    ASSERT_EQ(r.status, 1) << r.err;
    const json changes = json::parse(r.out);
    std::map<std::string, json> frames;
    for (const auto& c : changes)
        if (c["change"] == "frame") frames[c["path"]] = c;
    // The text change itself comes first, as the tree diff names it.
    EXPECT_EQ(changes[0]["change"], "changed");
    EXPECT_EQ(changes[0]["path"], "HStack > children[0] > Text");
    ASSERT_TRUE(frames.count("HStack > children[0] > Text")) << r.out;
    ASSERT_TRUE(frames.count("HStack > children[1] > Text")) << r.out;
    const json& number = frames["HStack > children[0] > Text"];
    const json& unit = frames["HStack > children[1] > Text"];
    // The number keeps its place and widens; the unit keeps its size and moves right by as much.
    EXPECT_EQ(number["from"]["x"], number["to"]["x"]);
    EXPECT_EQ(number["from"]["y"], number["to"]["y"]);
    const double wider =
        number["to"]["width"].get<double>() - number["from"]["width"].get<double>();
    EXPECT_GT(wider, 10);
    EXPECT_EQ(unit["from"]["width"], unit["to"]["width"]);
    EXPECT_NEAR(unit["to"]["x"].get<double>() - unit["from"]["x"].get<double>(), wider, 0.002);
    // Within the widget's margins on system 18: 16 pt from its left edge.
    EXPECT_EQ(number["from"]["x"], 16);
    // The row itself is as wide as before: only the spacer gave way.
    EXPECT_FALSE(frames.count("HStack")) << r.out;
    EXPECT_TRUE(frames.count("HStack > children[2] > Spacer")) << r.out;

    const auto text = diff(row("8"), row("8000"), "--layout --family systemSmall");
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("HStack > children[0] > Text: text \"8\" → \"8000\"\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("HStack > children[1] > Text: frame "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" → "), std::string::npos);
}

TEST_F(DiffLayoutTest, EqualTreesExitZeroAndTheSizeDecidesTheFrames) {
    const auto same = diff(row("8"), row("8"), "--layout --family systemMedium");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    // Without --layout the frames are not looked at.
    const auto plain = diff(row("8"), row("8"), "");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
    // A wider text in a wider widget still moves its sibling.
    const auto medium = diff(row("8"), row("8000"), "--layout --family systemMedium");
    EXPECT_NE(medium.out.find("HStack > children[1] > Text: frame "), std::string::npos)
        << medium.out;
}

TEST_F(DiffLayoutTest, RecordedTreesShowTheirFrameChanges) {
    struct Case {
        const char* a;
        const char* b;
        const char* options;
        const char* line;  // a piece of the output
    };
    const Case cases[] = {
        {"widget-quarter-systemMedium.json", "widget-over-goal-systemMedium.json",
         "--family systemMedium", ": frame "},
        {"activity-midday-expanded.json", "activity-target-zero-expanded.json",
         "--presentation expanded", "DynamicIslandExpanded > regions["},
        {"activity-midday-lockScreen.json", "activity-target-zero-lockScreen.json",
         "--presentation lockScreen --device 375x667", ": frame "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        if (std::string(c.a).find("systemMedium") != std::string::npos) {
            // The macro bars' fills are drawn by a GeometryReader: their frames say so.
            const auto r = runHostInProcess("diff " + shellQuoted((kGolden / c.a).string()) + " " +
                                            shellQuoted((kGolden / c.b).string()) +
                                            " --layout --format json " + c.options);
            int probed = 0;
            for (const auto& change : json::parse(r.out))
                if (change.value("probe", false)) {
                    ++probed;
                    EXPECT_NE(change["path"].get<std::string>().find("GeometryReader > "),
                              std::string::npos);
                }
            EXPECT_GT(probed, 0);
        }
        const auto r =
            runHostInProcess("diff " + shellQuoted((kGolden / c.a).string()) + " " +
                             shellQuoted((kGolden / c.b).string()) + " --layout " + c.options);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        const auto same =
            runHostInProcess("diff " + shellQuoted((kGolden / c.a).string()) + " " +
                             shellQuoted((kGolden / c.a).string()) + " --layout " + c.options);
        EXPECT_EQ(same.exitCode, 0) << same.err;
        EXPECT_EQ(same.out, "");
    }
}

TEST_F(DiffLayoutTest, WhereToLayOutMustBeSaid) {
    struct Case {
        const char* options;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"--layout", 2, "needs --family F or --presentation P"},
        {"--family systemSmall", 2, "say where --layout lays the trees out"},
        {"--layout --family systemSmall --presentation minimal", 2, "not both"},
        {"--layout --family systemHuge", 2, "systemHuge"},
        {"--layout --presentation minimal --device 375x667", 1, "has no Dynamic Island"},
        {"--layout --presentation expanded", 1, "island holds its parts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto r = diff(row("8"), row("9"), c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const auto bad = diff(row("8"), json{{"type", "Marquee"}}, "--layout --family systemSmall");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("unknown type \"Marquee\""), std::string::npos) << bad.err;
}

}  // namespace
