#include "tools/fidelity/corpus_cases.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace fidelity {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// A case.json is a few hundred bytes; anything past this is not one.
constexpr std::uintmax_t kMaxCaseBytes = 64 * 1024;

[[noreturn]] void fail(const fs::path& file, const std::string& why) {
    throw CorpusError(file.string() + ": " + why);
}

Json readJson(const fs::path& file) {
    std::error_code ec;
    const auto bytes = fs::file_size(file, ec);
    if (ec) fail(file, "cannot be read (" + ec.message() + ")");
    if (bytes > kMaxCaseBytes) fail(file, "is larger than a case file can be");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::exception& e) {
        fail(file, std::string("is not JSON: ") + e.what());
    }
}

std::string text(const Json& object, const char* key, const fs::path& file, bool required = true) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        if (required) fail(file, std::string("has no \"") + key + "\"");
        return {};
    }
    if (!found->is_string()) fail(file, std::string("\"") + key + "\" is not a string");
    return found->get<std::string>();
}

double positive(const Json& value, const std::string& what, const fs::path& file) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0)
        fail(file, what + " is not a positive number");
    return value.get<double>();
}

void mustExist(const fs::path& file, const fs::path& caseFile) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) fail(caseFile, "names " + file.string() + ", not a file");
}

double round3(double value) {
    return std::round(value * 1000) / 1000;
}

}  // namespace

CorpusCase readCase(const fs::path& folder, const std::string& name) {
    const fs::path file = folder / "case.json";
    const Json j = readJson(file);
    if (!j.is_object()) fail(file, "is not an object");
    CorpusCase c;
    c.name = name;
    c.folder = folder;
    const auto origin = j.find("origin");
    if (origin == j.end() || !origin->is_object()) fail(file, "has no \"origin\" object");
    c.origin = {text(*origin, "repository", file), text(*origin, "path", file),
                text(*origin, "commit", file)};
    c.licence = folder / text(j, "licence", file);
    mustExist(c.licence, file);
    mustExist(folder / "reference.png", file);
    mustExist(folder / "view.json", file);
    const auto size = j.find("size");
    if (size != j.end() && !size->is_null()) {
        if (!size->is_array() || size->size() != 2) fail(file, "\"size\" is not [width, height]");
        c.size = std::pair{positive((*size)[0], "the width", file),
                           positive((*size)[1], "the height", file)};
    }
    c.scale = positive(j.value("scale", Json(3)), "\"scale\"", file);
    c.colorScheme = text(j, "colorScheme", file);
    if (c.colorScheme != "light" && c.colorScheme != "dark")
        fail(file, "\"colorScheme\" is neither light nor dark");
    c.system = text(j, "system", file, false);
    c.osVersion = text(j, "osVersion", file, false);
    c.why = text(j, "why", file, false);
    return c;
}

std::vector<CorpusCase> readCorpus(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw CorpusError(root.string() + ": not a folder");
    std::vector<CorpusCase> out;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_directory() && fs::exists(it->path() / "case.json"))
            out.push_back(readCase(it->path(), fs::relative(it->path(), root).generic_string()));
    }
    if (ec) throw CorpusError(root.string() + ": " + ec.message());
    std::sort(out.begin(), out.end(),
              [](const CorpusCase& a, const CorpusCase& b) { return a.name < b.name; });
    return out;
}

bool meetsGoal(const Figures& figures) {
    return figures.largestShapeOffset <= kShapeGoal && figures.largestTextOffset <= kTextGoal &&
           figures.unmatchedReference == 0 && figures.unmatchedCandidate == 0;
}

nlohmann::json recordedFigures(const Figures& figures) {
    return Json{{"largestShapeOffset", round3(figures.largestShapeOffset)},
                {"largestTextOffset", round3(figures.largestTextOffset)},
                {"withinTolerance", std::floor(figures.withinTolerance * 10000) / 10000},
                {"ssim", std::floor(figures.ssim * 10000) / 10000},
                {"unmatchedReference", figures.unmatchedReference},
                {"unmatchedCandidate", figures.unmatchedCandidate}};
}

std::vector<std::string> regressions(const Figures& figures, const nlohmann::json& recorded) {
    std::vector<std::string> out;
    const auto number = [&](const char* key) -> std::optional<double> {
        if (!recorded.is_object() || !recorded.contains(key) || !recorded[key].is_number())
            return std::nullopt;
        return recorded[key].get<double>();
    };
    const auto worse = [&](const char* key, double now, bool higherIsWorse, double slack) {
        const auto was = number(key);
        if (!was) {
            out.push_back(std::string(key) + ": not recorded");
            return;
        }
        if (higherIsWorse ? now > *was + slack : now < *was - slack) {
            std::ostringstream line;
            line << key << ": " << *was << " recorded, " << now << " now";
            out.push_back(line.str());
        }
    };
    worse("largestShapeOffset", figures.largestShapeOffset, true, kOffsetSlack);
    worse("largestTextOffset", figures.largestTextOffset, true, kOffsetSlack);
    worse("withinTolerance", figures.withinTolerance, false, kShareSlack);
    worse("ssim", figures.ssim, false, kShareSlack);
    worse("unmatchedReference", figures.unmatchedReference, true, 0);
    worse("unmatchedCandidate", figures.unmatchedCandidate, true, 0);
    return out;
}

}  // namespace fidelity
