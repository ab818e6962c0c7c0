// Two view trees compared: each change named by its place, and the diff command's exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/host/check/tree_diff.hpp"
#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;

json text(const std::string& s) {
    return {{"type", "Text"}, {"text", s}};
}
json colored(json content, double red) {
    return {{"type", "foregroundColor"},
            {"color", {{"red", red}, {"green", 0.5}, {"blue", 0.15}, {"opacity", 1}}},
            {"content", std::move(content)}};
}
json stack(std::vector<json> children) {
    return {{"type", "VStack"}, {"alignment", "center"}, {"children", std::move(children)}};
}

TEST(TreeDiffTest, EachChangeIsNamedByItsPlaceInTheTree) {
    const json base = stack({colored(text("860"), 1.0), json{{"type", "Spacer"}}, text("kcal")});
    struct Case {
        const char* name;
        json changed;
        std::string lines;
    };
    const Case cases[] = {
        {"equal", base, ""},
        {"a changed text",
         stack({colored(text("900"), 1.0), json{{"type", "Spacer"}}, text("kcal")}),
         "VStack > children[0] > foregroundColor > Text: text \"860\" → \"900\"\n"},
        {"a changed colour",
         stack({colored(text("860"), 0.2), json{{"type", "Spacer"}}, text("kcal")}),
         "VStack > children[0] > foregroundColor: color.red 1.0 → 0.2\n"},
        {"a changed property of the root",
         [&] {
             auto j = base;
             j["alignment"] = "leading";
             return j;
         }(),
         "VStack: alignment \"center\" → \"leading\"\n"},
        {"an added view",
         stack({colored(text("860"), 1.0), json{{"type", "Spacer"}}, text("left"), text("kcal")}),
         "+ VStack > children[2] > Text (Text \"left\")\n"},
        {"a removed view", stack({colored(text("860"), 1.0), text("kcal")}),
         "- VStack > children[1] > Spacer (Spacer)\n"},
        {"a moved view", stack({text("kcal"), colored(text("860"), 1.0), json{{"type", "Spacer"}}}),
         "VStack > children[2] > Text → VStack > children[0] > Text (Text \"kcal\" moved)\n"},
        {"another type in the same place",
         stack({colored(text("860"), 1.0), json{{"type", "Spacer"}},
                json{{"type", "Image"}, {"systemImage", "flame"}}}),
         "- VStack > children[2] > Text (Text \"kcal\")\n"
         "+ VStack > children[2] > Image (Image)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto changes = host::diffTrees(base, c.changed);
        EXPECT_EQ(host::describeChanges(changes), c.lines);
        EXPECT_EQ(changes.empty(), base == c.changed);
    }
    // The same changes as JSON, for tools.
    const auto changes = host::diffTrees(
        base, stack({colored(text("900"), 1.0), json{{"type", "Spacer"}}, text("kcal")}));
    EXPECT_EQ(host::changesAsJson(changes), json::parse(R"([{"change":"changed",
        "path":"VStack > children[0] > foregroundColor > Text","member":"text","from":"860","to":"900"}])"));
}

TEST(TreeDiffTest, TheCommandExitsOneOnADifferenceAndPrintsJsonOnRequest) {
    testing_support::TempDir dir;
    const auto a = dir.path() / "a.json", b = dir.path() / "b.json";
    testing_support::writeFile(a, stack({text("860")}).dump());
    testing_support::writeFile(b, stack({text("900")}).dump());
    const auto q = [](const std::filesystem::path& p) {
        return testing_support::shellQuoted(p.string());
    };

    const auto same = testing_support::runHostInProcess("diff " + q(a) + " " + q(a));
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const auto differ = testing_support::runHostInProcess("diff " + q(a) + " " + q(b));
    EXPECT_EQ(differ.exitCode, 1) << differ.err;
    EXPECT_EQ(differ.out, "VStack > children[0] > Text: text \"860\" → \"900\"\n");
    const auto asJson = testing_support::runHostInProcess("diff " + q(a) + " - --format json",
                                                          stack({text("900")}).dump());
    EXPECT_EQ(asJson.exitCode, 1);
    EXPECT_EQ(json::parse(asJson.out)[0]["to"], "900");
    EXPECT_EQ(testing_support::runHostInProcess("diff " + q(a)).exitCode, 2);
    // A file that is missing or is no view tree is the command's usage, never a difference.
    for (const char* bad : {"{", "[1,2]", "{\"text\":\"860\"}"}) {
        SCOPED_TRACE(bad);
        testing_support::writeFile(b, bad);
        EXPECT_EQ(testing_support::runHostInProcess("diff " + q(a) + " " + q(b)).exitCode, 2);
    }
    EXPECT_EQ(testing_support::runHostInProcess("diff " + q(a) + " " + q(dir.path() / "none.json"))
                  .exitCode,
              2);
}

TEST(TreeDiffTest, ATreeNestedPastAnyViewTreeIsRefusedRatherThanOverflowingTheStack) {
    testing_support::TempDir dir;
    const auto deep = dir.path() / "deep.json", shallow = dir.path() / "shallow.json";
    struct Case {
        int depth;
        int status;
    };
    for (const auto& c : {Case{200000, 2}, Case{600, 2}, Case{500, 0}}) {
        SCOPED_TRACE(c.depth);
        std::string tree;
        for (int i = 0; i < c.depth; ++i) tree += R"({"type":"AnyView","content":)";
        tree += R"({"type":"EmptyView"})" + std::string(c.depth, '}');
        testing_support::writeFile(deep, tree);
        testing_support::writeFile(shallow, tree);
        const auto r = testing_support::runHostInProcess(
            "diff " + testing_support::shellQuoted(deep.string()) + " " +
            testing_support::shellQuoted(shallow.string()));
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("is not a view tree: nested more than 512 levels deep"),
                      std::string::npos)
                << r.err;
        }
    }
}

TEST(TreeDiffTest, WideListsPairTheirChildrenWithoutComparingEveryPair) {
    // Thousands of siblings: reversed, every view but the one that stays in place has moved; one
    // changed in place, it alone is named; one inserted, it alone is added.
    std::vector<json> forward, reversed, changed, inserted;
    const int n = 3000;
    for (int i = 0; i < n; ++i) forward.push_back(text(std::to_string(i)));
    reversed.assign(forward.rbegin(), forward.rend());
    changed = forward;
    changed[1234] = text("changed");
    inserted = forward;
    inserted.insert(inserted.begin() + 10, json{{"type", "Spacer"}});

    const auto moves = host::diffTrees(stack(forward), stack(reversed));
    ASSERT_EQ(moves.size(), static_cast<std::size_t>(n - 1));
    for (const auto& c : moves) EXPECT_EQ(c.kind, host::TreeChange::Kind::moved);
    EXPECT_EQ(moves.front().path, "VStack > children[0] > Text");
    EXPECT_EQ(moves.front().movedTo, "VStack > children[2999] > Text");

    EXPECT_EQ(host::describeChanges(host::diffTrees(stack(forward), stack(changed))),
              "VStack > children[1234] > Text: text \"1234\" → \"changed\"\n");
    EXPECT_EQ(host::describeChanges(host::diffTrees(stack(forward), stack(inserted))),
              "+ VStack > children[10] > Spacer (Spacer)\n");
    // Views repeated many times pair in order: one removed from the middle is one removal.
    std::vector<json> same(2000, json{{"type", "Spacer"}}), fewer(1999, json{{"type", "Spacer"}});
    EXPECT_EQ(host::diffTrees(stack(same), stack(fewer)).size(), 1u);
}

}  // namespace
