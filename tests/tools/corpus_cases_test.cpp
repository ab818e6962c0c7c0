// The corpus's case files and the record a run is held to: what a case must name, and which
// figures count as worse.
#include "tools/fidelity/corpus_cases.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using fidelity::CorpusError;
using fidelity::Figures;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("corpus-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path / "source" / "case"); }
    ~Folder() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name) << text;
    }
};

const char* kCase =
    R"json({"origin": {"repository": "owner/name", "path": "a.png", "commit": "c0ffee"},
  "licence": "../LICENSE", "size": [120, 120], "scale": 3, "colorScheme": "dark",
  "system": "26.0, as the test gives it", "osVersion": "26.0"})json";

TEST(CorpusCasesTest, ACaseNamesItsOriginLicenceAndSetup) {
    Folder f;
    f.write("source/LICENSE", "licence");
    f.write("source/case/reference.png", "png");
    f.write("source/case/view.json", "{}");
    f.write("source/case/case.json", kCase);
    const auto cases = fidelity::readCorpus(f.path);
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(cases[0].name, "source/case");
    EXPECT_EQ(cases[0].origin.commit, "c0ffee");
    ASSERT_TRUE(cases[0].size.has_value());
    EXPECT_EQ(cases[0].size->first, 120);
    EXPECT_EQ(cases[0].scale, 3);
    EXPECT_EQ(cases[0].osVersion, "26.0");

    // Each missing or wrong part is refused with the file that lacks it.
    const struct {
        const char* name;
        std::string json;
        const char* removed;
        const char* says;
    } broken[] = {
        {"no licence beside it", kCase, "source/LICENSE", "LICENSE"},
        {"no reference", kCase, "source/case/reference.png", "reference.png"},
        {"no origin", R"({"licence":"../LICENSE","colorScheme":"dark"})", nullptr, "origin"},
        {"a scheme of its own",
         std::string(kCase).replace(std::string(kCase).find("dark"), 4, "sepia"), nullptr,
         "colorScheme"},
        {"a size of one side",
         std::string(kCase).replace(std::string(kCase).find("[120, 120]"), 10, "[120]"), nullptr,
         "size"},
        {"not JSON", "{", nullptr, "not JSON"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        Folder g;
        g.write("source/LICENSE", "licence");
        g.write("source/case/reference.png", "png");
        g.write("source/case/view.json", "{}");
        g.write("source/case/case.json", b.json);
        if (b.removed) fs::remove(g.path / b.removed);
        try {
            fidelity::readCorpus(g.path);
            ADD_FAILURE() << "read";
        } catch (const CorpusError& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}

TEST(CorpusCasesTest, OnlyAFigureWorseThanRecordedFailsARun) {
    Figures recorded;
    recorded.largestShapeOffset = 0.5;
    recorded.largestTextOffset = 1.2;
    recorded.withinTolerance = 0.95;
    recorded.ssim = 0.9;
    const auto record = fidelity::recordedFigures(recorded);
    const struct {
        const char* name;
        double shape, text, within, ssim;
        int unmatched;
        std::size_t regressions;
    } cases[] = {
        {"the same", 0.5, 1.2, 0.95, 0.9, 0, 0},
        {"better everywhere", 0.1, 0.2, 0.99, 0.99, 0, 0},
        {"within the last digit", 0.509, 1.209, 0.9496, 0.8996, 0, 0},
        {"a shape moved further", 0.6, 1.2, 0.95, 0.9, 0, 1},
        {"fewer pixels agree and a text moved", 0.5, 1.5, 0.9, 0.9, 0, 2},
        {"an element lost", 0.5, 1.2, 0.95, 0.9, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figures now;
        now.largestShapeOffset = c.shape;
        now.largestTextOffset = c.text;
        now.withinTolerance = c.within;
        now.ssim = c.ssim;
        now.unmatchedReference = c.unmatched;
        EXPECT_EQ(fidelity::regressions(now, record).size(), c.regressions);
    }
    // A case the record does not hold fails: a new case is recorded before it is checked.
    EXPECT_FALSE(fidelity::regressions(recorded, nlohmann::json()).empty());
    EXPECT_TRUE(fidelity::meetsGoal(recorded));
    recorded.largestShapeOffset = 1.01;
    EXPECT_FALSE(fidelity::meetsGoal(recorded));
}

}  // namespace
