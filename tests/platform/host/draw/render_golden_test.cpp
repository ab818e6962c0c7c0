// Widgets and live-activity presentations drawn as recorded pictures and trees: the suite in
// tests/golden/suite.json, verified by the host's own verify command.
//
// Re-record after an intended change with QW_UPDATE_GOLDEN=1 (then look at the pictures in
// tests/golden/ before committing them). A failing run leaves a report page with the expected,
// actual and difference pictures and the tree diff under the build's golden-failures/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.hpp"

namespace {

using testing_support::runHost;
using testing_support::shellQuoted;

const std::string kGoldenDir = std::string(QW_SOURCE_DIR) + "/tests/golden";

TEST(RenderGoldenTest, TheRecordedSuiteVerifies) {
    const std::string suite = shellQuoted(kGoldenDir + "/suite.json");
    const std::string golden = " --golden " + shellQuoted(kGoldenDir);
    if (std::getenv("QW_UPDATE_GOLDEN") != nullptr) {
        const auto recorded = runHost("record " + suite + golden + " --new --prune");
        EXPECT_EQ(recorded.exitCode, 0) << recorded.out << recorded.err;
        return;
    }
    const auto report = std::filesystem::current_path() / "golden-failures";
    const auto verified =
        runHost("verify " + suite + golden + " --report " + shellQuoted(report.string()));
    EXPECT_EQ(verified.exitCode, 0)
        << verified.out << verified.err << "see " << (report / "index.html").string();
    // verify also fails on a picture or tree in tests/golden that no case produces, and on a
    // case without its references: the folder and the suite stay one.
}

}  // namespace
