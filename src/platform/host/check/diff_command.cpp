// Checking the widget in CI: the differences between two view trees.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "platform/host/check/checks.hpp"
#include "platform/host/check/suite.hpp"
#include "platform/host/check/tree_diff.hpp"
#include "platform/host/check/tree_layout.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"

namespace host {

namespace {

// Trees are walked by recursion, so one nested past any view tree the host prints is refused
// while it is read, before it can exhaust the stack.
constexpr int kMaxTreeDepth = 512;

}  // namespace

namespace {

// The deepest nesting of arrays and objects in JSON text, counted outside its strings; one pass
// over the bytes, so that the parser's recursion is only entered within the limit.
int nestingOf(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// `text` as JSON, `tooDeep` thrown past the nesting limit.
nlohmann::json parseWithin(const std::string& text, const std::string& path,
                           const std::string& tooDeep) {
    if (nestingOf(text) > kMaxTreeDepth)
        throw InputError(path + tooDeep + std::to_string(kMaxTreeDepth) + " levels deep");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, and also a number past a double's range (out_of_range 406).
        throw InputError(path + " is not JSON: " + e.what());
    }
}

}  // namespace

nlohmann::json parseBoundedJson(const std::string& text, const std::string& path) {
    return parseWithin(text, path, " is nested more than ");
}

nlohmann::json parseTree(const std::string& text, const std::string& path) {
    return parseWithin(text, path, " is not a view tree: nested more than ");
}

bool inContinuousIntegration() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string value = ci;
    return !value.empty() && value != "0" && value != "false";
}

nlohmann::json readTree(const std::string& path) {
    return parseTree(readInputArgument(path), path);
}

namespace {

struct DiffOptions {
    std::string a, b;
    std::string format = "text";
    bool layout = false;
    std::string family, presentation;
    OptionValues draw;
};

bool islandTree(const nlohmann::json& tree) {
    const auto type = tree.is_object() ? tree.value("type", nlohmann::json()) : nlohmann::json();
    return type == "DynamicIslandCompact" || type == "DynamicIslandExpanded";
}

// Where --layout lays the trees out; a tree does not say where it is shown, but the island's
// two-part trees do.
LayoutPlace layoutPlace(const DiffOptions& o, const OptionValues& line, const nlohmann::json& a,
                        const nlohmann::json& b) {
    if (!o.family.empty() && !o.presentation.empty())
        throw UsageError("give --family or --presentation, not both");
    LayoutPlace place;
    place.options = resolveOptions(line, o.draw).draw;
    if (!o.family.empty()) {
        place.family = widgetkit::WidgetFamily::named(o.family);
    } else if (!o.presentation.empty()) {
        place.presentation = *activityPresentationNamed(o.presentation);
    } else if (!islandTree(a) || !islandTree(b)) {
        throw UsageError(
            "diff --layout needs --family F or --presentation P: a tree does not say where it "
            "is shown");
    }
    const bool island = place.family              ? false
                        : !o.presentation.empty() ? inIsland(place.presentation)
                                                  : true;
    if (island && !place.options.device->dynamicIsland)
        throw InputError("the " + place.options.device->name + " phone (" +
                         screenName(*place.options.device) + ") has no Dynamic Island");
    return place;
}

Command makeDiffCommand() {
    auto o = std::make_shared<DiffOptions>();
    Command c;
    c.path = "diff";
    c.synopsis =
        "A.json B.json [--format text|json]\n"
        "                              [--layout --family F|--presentation P [--device D] ...]";
    c.summary = "the changes between two view trees, by their place in the tree";
    c.description =
        "Compares two view trees (as render --format tree prints them) and names each change by\n"
        "the views from the root to it: a changed text, colour or other property, and views\n"
        "added, removed or moved among their siblings. With --layout, each tree is also laid\n"
        "out as the phone shows it (in --family F or as --presentation P, on --device with the\n"
        "setup options render takes) and each view whose frame changed is named with its old\n"
        "and new frame in points. A GeometryReader's content is laid out as the tree holds it,\n"
        "as it was printed for its probe size.";
    c.footer =
        "Output: text, one change a line (\"VStack > children[0] > Text: text \\\"860\\\" →\n"
        "\\\"900\\\"\"), or with --format json\n"
        "[{\"change\":\"changed\",\"path\":..,\"member\":..,\"from\":..,\"to\":..},\n"
        " {\"change\":\"added\"|\"removed\",\"path\":..,\"view\":..},\n"
        " {\"change\":\"moved\",\"path\":..,\"to\":..,\"view\":..}];\n"
        "with --layout, after the tree's changes, \"VStack > children[0] > Text: frame 12,30\n"
        "40×14 → 12,31 44×14\" (x,y width×height) or\n"
        " {\"change\":\"frame\",\"path\":..,\"from\":{\"x\":..,\"y\":..,\"width\":..,\"height\":..}"
        ","
        "\"to\":{..}}.\n"
        "(\"probe\":true below a GeometryReader). Exit status 0 when the trees are equal and,\n"
        "with --layout, so is every frame; 1 when anything differs; 2 when a file is missing\n"
        "or is not a view tree.\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("a", o->a, "the expected tree")->type_name("A.json");
        app.add_option("b", o->b, "the actual tree")->type_name("B.json");
        app.add_option("--format", o->format, "text (default) or json")
            ->type_name("text|json")
            ->check(CLI::IsMember({"text", "json"}).description(""));
        app.add_flag("--layout", o->layout, "also the frames that layout changed");
        declareFamily(app, o->family, "with --layout: lay the trees out in this widget family");
        app.add_option("--presentation", o->presentation,
                       "with --layout: lay the trees out as this live-activity\n"
                       "presentation (lockScreen, expanded, compact, compactLeading,\n"
                       "compactTrailing or minimal)")
            ->type_name("P")
            ->check(CLI::IsMember(activityPresentationNames()).description(""));
        declareOptions(app, OptionRow::Group::drawing, o->draw);
    };
    c.run = [o](const Invocation& r) {
        if (o->a.empty() || o->b.empty()) throw UsageError("diff needs two trees: A.json B.json");
        if (o->a == "-" && o->b == "-") throw UsageError("only one tree can be read from -");
        if (!o->layout && (!o->family.empty() || !o->presentation.empty()))
            throw UsageError("--family and --presentation say where --layout lays the trees out");
        // A tree that cannot be read is the command's usage, not a difference: exit 2.
        const auto tree = [](const std::string& path) {
            nlohmann::json t;
            try {
                t = readTree(path);
            } catch (const InputError& e) {
                throw UsageError(e.what());
            }
            if (!t.is_object() || !t.contains("type") || !t["type"].is_string())
                throw UsageError(path + " is not a view tree: a view is an object with a \"type\"");
            return t;
        };
        const auto a = tree(o->a);
        const auto b = tree(o->b);
        const auto changes = diffTrees(a, b);
        // The drawing module is loaded only here, after both trees have been read.
        const auto frames = o->layout ? layoutChanges(a, b, layoutPlace(*o, r.settings, a, b))
                                      : std::vector<FrameChange>{};
        if (o->format == "json") {
            auto all = changesAsJson(changes);
            for (auto& f : frameChangesAsJson(frames)) all.push_back(std::move(f));
            r.out << all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        } else {
            r.out << describeChanges(changes) << describeFrameChanges(frames);
        }
        return changes.empty() && frames.empty() ? 0 : 1;
    };
    return c;
}

}  // namespace

Command diffCommand() {
    return makeDiffCommand();
}

}  // namespace host
