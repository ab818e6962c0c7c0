// The extension as the host runs it: the bundle at each system version and the activity command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::ordered_json;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

using Outcome = testing_support::CommandResult;
using testing_support::shellQuoted;

std::string example(const std::string& name) {
    return std::string(QW_SOURCE_DIR) + "/examples/activity/" + name;
}

std::string golden(const std::string& presentation) {
    return readFile(std::string(QW_SOURCE_DIR) + "/tests/system/activity/trees/" + presentation +
                    ".json");
}

class ActivityCommandTest : public ::testing::Test {
  protected:
    // Runs the host's entry with `args` (already quoted where needed) and `input` on standard
    // input, in this process.
    Outcome run(const std::string& args, const std::string& input = "") {
        return testing_support::runHostInProcess(args, input);
    }
    // The same through the executable, for tests that vary the running system version.
    Outcome runProcess(const std::string& args, const std::string& input = "") {
        return testing_support::runHost(args, input);
    }
    std::string file(const std::string& name, const std::string& bytes) {
        writeFile(dir.path() / name, bytes);
        return shellQuoted((dir.path() / name).string());
    }

    TempDir dir;
};

TEST_F(ActivityCommandTest, TheBundleOffersTheLiveActivityFrom16_1On) {
    const ordered_json nutritionOnly = {"NutritionWidget"};
    const ordered_json both = {"NutritionWidget", "CalorieActivityAttributes"};
    const std::pair<std::string, ordered_json> cases[] = {
        {"16.0", nutritionOnly},
        {"16.0.0", nutritionOnly},
        {"16.0.3", nutritionOnly},
        {"16.0.999", nutritionOnly},
        {"16.1.0", both},
        {"16.1", both},
        {"16.4.1", both},
        {"17.0", both},
        {"17.5.2", both},
        {"18.2.0", both},
        {"26.0", both},
    };
    for (const auto& [version, expected] : cases) {
        SCOPED_TRACE(version);
        const auto r = runProcess("widgets --os-version " + version);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto listed = ordered_json::parse(r.out);
        ordered_json names = ordered_json::array();
        for (const auto& w : listed.at("widgets")) names.push_back(w.at("kind"));
        for (const auto& a : listed.at("activities")) names.push_back(a.at("attributesType"));
        EXPECT_EQ(names, expected);
        EXPECT_EQ(listed.at("widgets").size(), 1u);
    }
    // The newest simulated system is the default.
    EXPECT_EQ(runProcess("widgets").out, runProcess("widgets --os-version 18.2.0").out);
}

TEST_F(ActivityCommandTest, WithoutTheLiveActivityTheCommandSaysSoAndFails) {
    const auto r =
        runProcess("activity --os-version 16.0.3 --state " + shellQuoted(example("state.json")) +
                   " --presentation lockScreen --format tree");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "quillon-widgets: the bundle offers no live activity on system version 16.0.3\n");
    EXPECT_EQ(
        runProcess("activity --os-version 16.1.0 --state " + shellQuoted(example("state.json")) +
                   " --presentation minimal --format tree")
            .exitCode,
        0);
}

TEST_F(ActivityCommandTest, EveryPresentationPrintsItsTreeForStatesAndPayloads) {
    const char* presentations[] = {"lockScreen", "expanded", "compactLeading", "compactTrailing",
                                   "minimal"};
    for (const char* p : presentations) {
        SCOPED_TRACE(p);
        const auto expected = ordered_json::parse(golden(p));
        for (const char* source : {"state.json", "update-payload.json"}) {
            SCOPED_TRACE(source);
            const auto r = run("activity --state " + shellQuoted(example(source)) +
                               " --presentation " + p + " --format tree");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(ordered_json::parse(r.out), expected);
        }
        const auto piped = run(std::string("activity --state - --presentation ") + p,
                               readFile(example("state.json")));
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(ordered_json::parse(piped.out), expected);
    }
    for (const char* source : {"start-payload.json", "end-payload.json"}) {
        SCOPED_TRACE(source);
        const auto r =
            run("activity --state " + shellQuoted(example(source)) + " --presentation expanded");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    const auto withAttributes =
        run("activity --state " + shellQuoted(example("state.json")) + " --attributes " +
            shellQuoted(example("attributes.json")) + " --presentation lockScreen");
    ASSERT_EQ(withAttributes.exitCode, 0) << withAttributes.err;
    EXPECT_EQ(ordered_json::parse(withAttributes.out), ordered_json::parse(golden("lockScreen")));
}

TEST_F(ActivityCommandTest, ABadStateOrAttributesFailsWithTheDecodersLineAndNoTree) {
    struct Case {
        std::string state;
        std::string attributes;  // none when empty
        std::string message;
    };
    const std::string start =
        R"({"aps":{"timestamp":1,"event":"start","attributes-type":"CalorieActivityAttributes",)"
        R"("attributes":{"day":"d"},"content-state":{"eaten":1,"target":2,"protein":3,"fat":4,"carbs":5}}})";
    const Case cases[] = {
        {R"({"eaten":1200,"target":2000,"protein":80,"fat":45})", "", R"(keyNotFound: "carbs")"},
        {R"({"eaten":1,"target":2,"protein":3,"fat":null,"carbs":5})", "",
         R"(valueNotFound: "fat")"},
        {R"({"eaten":"1200","target":2,"protein":3,"fat":4,"carbs":5})", "",
         R"(typeMismatch: "eaten")"},
        {R"({"Eaten":1,"target":2,"protein":3,"fat":4,"carbs":5})", "", R"(keyNotFound: "eaten")"},
        {R"({"aps":{"timestamp":1,"event":"update","content-state":{"eaten":1,"target":2,"protein":3,"fat":4}}})",
         "", R"(keyNotFound: "carbs")"},
        {R"({"aps":{"timestamp":1,"event":"update"}})", "", R"(keyNotFound: "content-state")"},
        {R"({"eaten":1,"target":2,"protein":3,"fat":4,"carbs":5})", R"({"day":7})",
         R"(typeMismatch: "day")"},
        {start, R"({"day":"d"})",
         "the start payload carries its own attributes; leave out --attributes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state + " " + c.attributes);
        std::string args =
            "activity --state " + file("state.json", c.state) + " --presentation lockScreen";
        if (!c.attributes.empty()) args += " --attributes " + file("attributes.json", c.attributes);
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quillon-widgets: " + c.message + "\n");
    }
    const auto missing =
        run("activity --state " + shellQuoted((dir.path() / "none.json").string()) +
            " --presentation minimal");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(ActivityCommandTest, BadUsageExitsWithTwo) {
    const std::string state = shellQuoted(example("state.json"));
    const std::string cases[] = {
        "activity --presentation lockScreen",
        "activity --state " + state,
        "activity --state " + state + " --presentation island",
        "activity --state " + state + " --presentation lockscreen",
        "activity --state " + state + " --presentation minimal --format png",
        "activity --state " + state + " --presentation minimal --family systemSmall",
        "activity --state - --attributes - --presentation minimal",
        "activity --state " + state + " --presentation minimal --os-version sixteen",
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("quillon-widgets: ", 0), 0u) << r.err;
    }
    const auto help = run("activity --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--presentation"), std::string::npos);
}

}  // namespace
