// The corpus of pictures the platform drew: each case's setup as its case.json gives it, and the
// figures a run is held to.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fidelity/picture_compare.hpp"

namespace fidelity {

// Where a reference picture comes from: a public repository, the picture's path in it and the
// commit it was read at.
struct Origin {
    std::string repository, path, commit;
};

struct CorpusCase {
    std::string name;  // its folder under the corpus, "source/case"
    std::filesystem::path folder;
    Origin origin;
    std::filesystem::path licence;  // the source repository's licence file
    // The size the view was proposed, in points; absent: the size it fits in.
    std::optional<std::pair<double, double>> size;
    double scale = 3;
    std::string colorScheme = "light";
    std::string system;     // the system version the reference was drawn on, as its test gives it
    std::string osVersion;  // that version as the host takes it ("26.2"); empty: not stated
    std::string why;        // why the case cannot meet the goal, when it cannot
};

// A corpus that cannot be read: a case.json that is not one, a missing reference, view or
// licence. The message names the file.
class CorpusError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The case in `folder`, named `name`. Throws CorpusError.
CorpusCase readCase(const std::filesystem::path& folder, const std::string& name);

// Every folder under `root` that holds a case.json, by name. Throws CorpusError.
std::vector<CorpusCase> readCorpus(const std::filesystem::path& root);

// The goal: every shape edge within 1 pt of the reference, every text box within 2 pt.
inline constexpr double kShapeGoal = 1;
inline constexpr double kTextGoal = 2;
bool meetsGoal(const Figures& figures);

// How much worse a figure may come out than the one recorded before a run fails: the last digit
// kept in the record, so that only a real change fails.
inline constexpr double kOffsetSlack = 0.01;  // points
inline constexpr double kShareSlack = 0.0005;

// A case's figures as the record keeps them, rounded to what the slack above can tell apart.
nlohmann::json recordedFigures(const Figures& figures);

// Lines naming each figure of `figures` worse than `recorded` (a record's entry for the case);
// none when the case is as good or better.
std::vector<std::string> regressions(const Figures& figures, const nlohmann::json& recorded);

}  // namespace fidelity
