// Checking the widget in CI: the differences between two view trees.
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/host/app/commands.hpp"
#include "platform/host/check/suite.hpp"
#include "platform/host/check/tree_diff.hpp"
#include "platform/host/check/tree_layout.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/draw_options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"

namespace host {

namespace {

// Trees are walked by recursion, so one nested past any view tree the host prints is refused
// while it is read, before it can exhaust the stack.
constexpr int kMaxTreeDepth = 512;

// `text` as a tree; throws InputError naming `path`.
nlohmann::json parseTree(const std::string& text, const std::string& path) {
    const nlohmann::json::parser_callback_t depthCheck = [](int depth,
                                                            nlohmann::json::parse_event_t,
                                                            nlohmann::json&) {
        if (depth > kMaxTreeDepth)
            throw InputError("nested more than " + std::to_string(kMaxTreeDepth) + " levels deep");
        return true;
    };
    try {
        return nlohmann::json::parse(text, depthCheck);
    } catch (const nlohmann::json::parse_error& e) {
        throw InputError(path + " is not JSON: " + e.what());
    } catch (const InputError& e) {
        throw InputError(path + " is not a view tree: " + e.what());
    }
}

nlohmann::json readTree(const std::string& path) {
    return parseTree(readInputArgument(path), path);
}

struct DiffOptions {
    std::string a, b;
    std::string format = "text";
    bool layout = false;
    std::string family, presentation;
    DrawChoice draw;
};

bool islandTree(const nlohmann::json& tree) {
    const auto type = tree.is_object() ? tree.value("type", nlohmann::json()) : nlohmann::json();
    return type == "DynamicIslandCompact" || type == "DynamicIslandExpanded";
}

// Where --layout lays the trees out; a tree does not say where it is shown, but the island's
// two-part trees do.
LayoutPlace layoutPlace(const DiffOptions& o, const nlohmann::json& a, const nlohmann::json& b) {
    if (!o.family.empty() && !o.presentation.empty())
        throw UsageError("give --family or --presentation, not both");
    LayoutPlace place;
    place.options = drawOptions(o.draw);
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

Command diffCommand() {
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
        "with --layout, so is every frame; 1 when anything differs.\n";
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
        declareDrawOptions(app, o->draw, {});
    };
    c.run = [o](const Invocation& r) {
        if (o->a.empty() || o->b.empty()) throw UsageError("diff needs two trees: A.json B.json");
        if (o->a == "-" && o->b == "-") throw UsageError("only one tree can be read from -");
        if (!o->layout && (!o->family.empty() || !o->presentation.empty()))
            throw UsageError("--family and --presentation say where --layout lays the trees out");
        const auto a = readTree(o->a);
        const auto b = readTree(o->b);
        const auto changes = diffTrees(a, b);
        // The drawing module is loaded only here, after both trees have been read.
        const auto frames =
            o->layout ? layoutChanges(a, b, layoutPlace(*o, a, b)) : std::vector<FrameChange>{};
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

// ---- Suites ------------------------------------------------------------------------------------

// A private folder for the suite's inline inputs and the pictures being drawn; removed at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "quillon-suite-XXXXXX").string();
        if (ec) pattern = "/tmp/quillon-suite-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw InputError("cannot create a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct Drawn {
    std::string png;
    nlohmann::json tree;
    nlohmann::json layout;  // frame changes against the reference, when its tree differs
};

// A case's picture and tree, drawn through the command table as the command line would.
Drawn drawTarget(const SuiteTarget& t, const HostBundle& bundle,
                 const std::filesystem::path& scratch) {
    const auto run = [&](std::vector<std::string> line) {
        std::ostringstream out, err;
        std::istringstream in;
        const int status = runHost(line, bundle, out, err, in);
        if (status != 0) {
            std::string message = err.str();
            while (!message.empty() && message.back() == '\n') message.pop_back();
            throw InputError(t.file + ": " + message);
        }
        return out.str();
    };
    const auto png = scratch / (t.file + ".png");
    auto line = t.picture;
    line.insert(line.end(), {"--out", png.string()});
    run(line);
    Drawn d;
    d.png = readInputArgument(png.string());
    std::filesystem::remove(png);
    try {
        d.tree = nlohmann::json::parse(run(t.tree));
    } catch (const nlohmann::json::parse_error& e) {
        throw InputError(t.file + ": the tree is not JSON: " + e.what());
    }
    return d;
}

// Every target drawn in a process of its own, as many at once as there are cores: a process
// takes its system version once, as the phone does, so cases on different versions cannot share
// one; and the cases of a large suite spread over the machine. Each child leaves
// <file>.png and <file>.tree (or <file>.error) in `scratch`.
class Drawer {
  public:
    // With `golden`, a case whose tree differs from its reference also leaves the frames that
    // layout changed (<file>.layout).
    Drawer(const std::vector<const SuiteTarget*>& targets, const HostBundle& bundle,
           const std::filesystem::path& scratch,
           std::optional<std::filesystem::path> golden = std::nullopt)
        : scratch_(scratch), golden_(std::move(golden)) {
        const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
        std::size_t next = 0, running = 0;
        std::cout.flush();
        std::cerr.flush();
        while (next < targets.size() || running > 0) {
            while (next < targets.size() && running < jobs) {
                const SuiteTarget& t = *targets[next++];
                const pid_t pid = fork();
                if (pid < 0) throw InputError("cannot start a process to draw " + t.file);
                if (pid == 0) child(t, bundle);
                ++running;
            }
            int status = 0;
            if (waitpid(-1, &status, 0) > 0) --running;
        }
    }

    Drawn result(const SuiteTarget& t) const {
        const auto base = scratch_ / t.file;
        std::error_code ec;
        if (std::filesystem::exists(base.string() + ".error", ec))
            throw InputError(readInputArgument(base.string() + ".error"));
        if (!std::filesystem::exists(base.string() + ".tree", ec))
            throw InputError(t.file + ": the drawing process ended without a picture");
        Drawn d;
        d.png = readInputArgument(base.string() + ".png");
        d.tree = nlohmann::json::parse(readInputArgument(base.string() + ".tree"));
        if (std::filesystem::exists(base.string() + ".layout", ec))
            d.layout = nlohmann::json::parse(readInputArgument(base.string() + ".layout"));
        return d;
    }

  private:
    [[noreturn]] void child(const SuiteTarget& t, const HostBundle& bundle) const {
        const auto base = (scratch_ / t.file).string();
        const auto dir = scratch_ / ("draw-" + t.file);
        int code = 0;
        try {
            std::filesystem::create_directories(dir);
            const Drawn d = drawTarget(t, bundle, dir);
            writeOutput(base + ".png", d.png);
            writeOutput(base + ".tree",
                        d.tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            if (golden_) leaveLayoutChanges(t, bundle, d.tree, dir, base);
        } catch (const std::exception& e) {
            try {
                writeOutput(base + ".error", e.what());
            } catch (...) {
                code = 1;
            }
        }
        // No destructors: the parent's folders and files are the parent's to clean up.
        _exit(code);
    }

    // Laid out here, in the case's own process on its own system version, by the diff command
    // with the case's settings. A case whose settings the diff does not take gets none: the
    // tree diff still names what changed.
    void leaveLayoutChanges(const SuiteTarget& t, const HostBundle& bundle,
                            const nlohmann::json& tree, const std::filesystem::path& dir,
                            const std::string& base) const {
        const auto reference = *golden_ / (t.file + ".json");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(reference, ec)) return;
        nlohmann::json want;
        try {
            want = readTree(reference.string());
        } catch (const InputError&) {
            return;
        }
        if (diffTrees(want, tree).empty()) return;
        const auto actual = dir / "actual.json";
        writeOutput(actual.string(),
                    tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        std::vector<std::string> line = {"diff",     reference.string(), actual.string(),
                                         "--layout", "--format",         "json"};
        line.insert(line.end(), t.place.begin(), t.place.end());
        std::ostringstream out, err;
        std::istringstream in;
        if (runHost(line, bundle, out, err, in) != 1) return;
        const auto frames =
            frameChangesAsJson(frameChangesFromJson(nlohmann::json::parse(out.str())));
        if (!frames.empty())
            writeOutput(base + ".layout",
                        frames.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    std::filesystem::path scratch_;
    std::optional<std::filesystem::path> golden_;
};

std::string treeText(const nlohmann::json& tree) {
    return tree.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// References in the folder that no case of the suite (in any shard) produces.
std::vector<std::filesystem::path> orphans(const std::filesystem::path& golden, const Suite& suite,
                                           const std::string& suiteFile) {
    std::set<std::string> produced;
    for (const auto& t : suite.targets) {
        produced.insert(t.file + ".png");
        produced.insert(t.file + ".json");
    }
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(golden, ec)) {
        const auto name = e.path().filename().string();
        const auto ext = e.path().extension().string();
        // The suite may live among its references.
        if (std::filesystem::equivalent(e.path(), suiteFile, ec)) continue;
        if ((ext == ".png" || ext == ".json") && e.is_regular_file() && !produced.count(name))
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

struct SuiteOptions {
    std::string suite;
    std::string golden;
    std::string shard;
    std::string report;
    std::string tolerance;
    bool prune = false;
    bool fresh = false;  // --new
};

void declareSuiteOptions(CLI::App& app, SuiteOptions& o) {
    app.add_option("suite", o.suite, "the suite file (JSON)")->type_name("SUITE");
    app.add_option("--golden", o.golden, "the folder of reference pictures and trees")
        ->type_name("DIR");
    app.add_option("--shard", o.shard,
                   "only the cases whose name's hash falls in shard K of N\n"
                   "(the same split on every machine)")
        ->type_name("K/N");
    app.add_flag("--prune", o.prune, "remove references that no case of the suite produces");
}

std::filesystem::path goldenFolder(const SuiteOptions& o) {
    if (o.suite.empty()) throw UsageError("needs a SUITE file");
    if (o.golden.empty()) throw UsageError("needs --golden DIR");
    return o.golden;
}

void pruneOrLeave(const std::vector<std::filesystem::path>& stale, bool prune, std::ostream& out) {
    for (const auto& p : stale) {
        if (prune) {
            std::error_code ec;
            std::filesystem::remove(p, ec);
            if (ec) throw InputError("cannot remove " + p.string() + ": " + ec.message());
        }
        json::print(out, json::Value{{"file", p.filename().string()},
                                     {"result", prune ? "pruned" : "produced by no case"}});
    }
}

Command recordCommand() {
    auto o = std::make_shared<SuiteOptions>();
    Command c;
    c.path = "record";
    c.synopsis = "SUITE --golden DIR [--new] [--shard K/N] [--prune]";
    c.summary = "draws a suite's cases and writes their pictures and trees";
    c.description =
        "Draws each case of SUITE (a record or a live-activity state, in the families or\n"
        "presentations it names, with its host settings and drawing options) and writes its\n"
        "picture and tree into DIR as the references verify compares with. In CI (CI set)\n"
        "a reference that does not exist yet is not created unless --new is given.";
    c.footer =
        "Output: JSON Lines, "
        "{\"case\":..,\"file\":..,\"result\":\"new\"|\"updated\"|\"unchanged\"|\n"
        "\"refused\"} per picture, then {\"summary\":{\"recorded\":N,\"refused\":N}}; exit 1 when\n"
        "a reference was refused.\n";
    c.declare = [o](CLI::App& app) {
        declareSuiteOptions(app, *o);
        app.add_flag("--new", o->fresh, "create missing references even in CI");
    };
    c.run = [o](const Invocation& r) {
        const auto golden = goldenFolder(*o);
        const Shard shard = o->shard.empty() ? Shard{} : parseShard(o->shard);
        ScratchFolder scratch;
        const Suite suite = readSuite(o->suite, scratch.path());
        const char* ci = std::getenv("CI");
        const bool inCi = ci != nullptr && *ci != '\0';
        long recorded = 0, refused = 0;
        const auto refusedHere = [&](const SuiteTarget& t) {
            const bool isNew =
                !isFile(golden / (t.file + ".png")) || !isFile(golden / (t.file + ".json"));
            return isNew && inCi && !o->fresh;
        };
        std::vector<const SuiteTarget*> toDraw;
        for (const auto& t : suite.targets)
            if (inShard(t.caseName, shard) && !refusedHere(t)) toDraw.push_back(&t);
        const Drawer drawer(toDraw, r.bundle, scratch.path());
        for (const auto& t : suite.targets) {
            if (!inShard(t.caseName, shard)) continue;
            const auto png = golden / (t.file + ".png"), tree = golden / (t.file + ".json");
            const bool isNew = !isFile(png) || !isFile(tree);
            std::string result;
            if (refusedHere(t)) {
                result = "refused";
                ++refused;
            } else {
                const Drawn d = drawer.result(t);
                const std::string text = treeText(d.tree);
                // A picture with the same pixels is kept as it is, whatever its encoding.
                const auto samePixels = [&] {
                    const std::string old = readInputArgument(png.string());
                    if (old == d.png) return true;
                    const auto cmp = comparePictures(old, d.png, 0);
                    return cmp.sameSize && cmp.differing == 0;
                };
                const bool same =
                    !isNew && readInputArgument(tree.string()) == text && samePixels();
                if (!same) {
                    writeOutput(png.string(), d.png);
                    writeOutput(tree.string(), text);
                }
                result = isNew ? "new" : same ? "unchanged" : "updated";
                ++recorded;
            }
            json::print(r.out,
                        json::Value{{"case", t.caseName}, {"file", t.file}, {"result", result}});
        }
        if (o->prune) pruneOrLeave(orphans(golden, suite, o->suite), true, r.out);
        json::print(
            r.out,
            json::Value{{"summary", json::Value{{"recorded", recorded}, {"refused", refused}}}});
        if (refused > 0) {
            r.err << "quillon-widgets: CI is set: " << refused
                  << " reference(s) that do not exist yet were not created (give --new)\n";
            return 1;
        }
        return 0;
    };
    return c;
}

// ---- The report page ----------------------------------------------------------------------------

constexpr const char* kReportStyle =
    ".case{margin:18px 0;padding:12px;border:1px solid #ddd;border-radius:8px}"
    ".case.fail{border-color:#d9534f}.row{display:flex;gap:16px;align-items:flex-start}"
    ".row figure{margin:0}.row img{max-width:420px;border:1px solid #ccc}"
    "pre{background:#f6f6f6;padding:8px;white-space:pre-wrap}";

constexpr const char* kReportBody =
    R"({{#cases}}<div class="case{{#failed}} fail{{/failed}}"><h2>{{file}} · {{result}}</h2>
<p>{{why}}</p>{{#pictures}}<div class="row">
{{#expected}}<figure><img src="{{expected}}" alt="expected"><figcaption>expected</figcaption></figure>{{/expected}}
{{#actual}}<figure><img src="{{actual}}" alt="actual"><figcaption>actual</figcaption></figure>{{/actual}}
{{#difference}}<figure><img src="{{difference}}" alt="difference"><figcaption>difference</figcaption></figure>{{/difference}}
</div>{{/pictures}}{{#treeDiff}}<pre>{{treeDiff}}</pre>{{/treeDiff}}{{#layoutDiff}}<pre>{{layoutDiff}}</pre>{{/layoutDiff}}</div>
{{/cases}})";

// The page from report entries; image paths are relative to `folder`'s page.
std::string reportPage(const nlohmann::json& entries, const std::string& note) {
    mstch::array cases;
    long failed = 0;
    for (const auto& e : entries) {
        const bool fail = e.value("result", "") != "pass";
        failed += fail;
        if (!fail) continue;
        mstch::map pictures;
        for (const char* k : {"expected", "actual", "difference"})
            pictures[k] = e.contains(k) ? mstch::node(e[k].get<std::string>()) : mstch::node(false);
        cases.push_back(mstch::map{{"file", e.value("file", "")},
                                   {"result", e.value("result", "")},
                                   {"failed", fail},
                                   {"why", e.value("why", "")},
                                   {"pictures", pictures},
                                   {"treeDiff", e.value("treeDiff", "")},
                                   {"layoutDiff", e.value("layoutDiff", "")}});
    }
    page::Page p{"Verify report",
                 "Verify report",
                 std::to_string(entries.size()) + " pictures · " + std::to_string(failed) +
                     " failing" + (note.empty() ? "" : " · " + note),
                 kReportStyle,
                 kReportBody,
                 mstch::map{{"cases", std::move(cases)}}};
    return page::render(p);
}

Command verifyCommand() {
    auto o = std::make_shared<SuiteOptions>();
    Command c;
    c.path = "verify";
    c.synopsis =
        "SUITE --golden DIR [--report DIR] [--tolerance CHANNEL,SHARE]\n"
        "                              [--shard K/N] [--prune]";
    c.summary = "draws a suite's cases and compares them with the references";
    c.description =
        "Draws each case of SUITE and compares its picture pixel by pixel (a pixel differs when\n"
        "a channel is more than CHANNEL apart; the picture fails when more than SHARE of its\n"
        "pixels differ; the suite and each case may set their own) and its tree with the\n"
        "references in DIR. A missing reference fails, and so does a reference no case\n"
        "produces (--prune removes those).";
    c.footer =
        "Output: JSON Lines, {\"case\":..,\"file\":..,\"result\":\"pass\"|\"fail\"|\"missing\",\n"
        "\"differing\":N,\"share\":S,\"tree\":[changes as diff prints them], and when the tree\n"
        "changed \"layout\":[frames as diff --layout prints them]} per picture, then\n"
        "{\"summary\":{\"passed\":N,\"failed\":N,\"report\":DIR/index.html}}. With --report DIR,\n"
        "a page with expected, actual and difference side by side and the tree and layout\n"
        "diffs for each failing picture, and DIR/report.json for report merge. Exit 1 on any\n"
        "failure.\n";
    c.declare = [o](CLI::App& app) {
        declareSuiteOptions(app, *o);
        app.add_option("--report", o->report, "the folder for the report page")->type_name("DIR");
        app.add_option("--tolerance", o->tolerance,
                       "the tolerance under the suite's and the cases' own\n(default 0,0: exact)")
            ->type_name("CHANNEL,SHARE");
    };
    c.run = [o](const Invocation& r) {
        const auto golden = goldenFolder(*o);
        const Shard shard = o->shard.empty() ? Shard{} : parseShard(o->shard);
        const Tolerance base = o->tolerance.empty() ? Tolerance{} : parseTolerance(o->tolerance);
        ScratchFolder scratch;
        const Suite suite = readSuite(o->suite, scratch.path(), base);
        std::optional<StagedFolder> report;
        if (!o->report.empty()) {
            try {
                report.emplace(o->report);
            } catch (const std::runtime_error& e) {
                throw InputError(e.what());
            }
        }
        nlohmann::json entries = nlohmann::json::array();
        long passed = 0, failed = 0;
        std::vector<const SuiteTarget*> toDraw;
        for (const auto& t : suite.targets)
            if (inShard(t.caseName, shard)) toDraw.push_back(&t);
        const Drawer drawer(toDraw, r.bundle, scratch.path(), golden);
        for (const auto& t : suite.targets) {
            if (!inShard(t.caseName, shard)) continue;
            const auto png = golden / (t.file + ".png"), tree = golden / (t.file + ".json");
            const Drawn d = drawer.result(t);
            json::Value line{{"case", t.caseName}, {"file", t.file}};
            nlohmann::json entry{{"case", t.caseName}, {"file", t.file}};
            const auto save = [&](const char* key, const std::string& bytes) {
                if (!report) return;
                const std::string name = t.file + "." + key + ".png";
                writeOutput((report->path() / name).string(), bytes);
                entry[key] = name;
            };
            if (!isFile(png) || !isFile(tree)) {
                line["result"] = "missing";
                line["why"] = "no reference " + (isFile(png) ? tree : png).string();
                save("actual", d.png);
            } else {
                const std::string expected = readInputArgument(png.string());
                const auto cmp = comparePictures(expected, d.png, t.tolerance.channel);
                const nlohmann::json want = readTree(tree.string());
                const auto changes = diffTrees(want, d.tree);
                const bool pixelsFail = !cmp.sameSize || cmp.share > t.tolerance.share;
                line["result"] = pixelsFail || !changes.empty() ? "fail" : "pass";
                line["differing"] = cmp.differing;
                line["share"] = json::number(cmp.share);
                if (!cmp.sameSize) line["why"] = "the picture's size changed";
                line["tree"] = changesAsJson(changes);
                if (line["result"] == "fail") {
                    save("expected", expected);
                    save("actual", d.png);
                    save("difference", cmp.diffPng);
                    entry["treeDiff"] = describeChanges(changes);
                    if (!d.layout.is_null()) {
                        line["layout"] = d.layout;
                        entry["layoutDiff"] = describeFrameChanges(frameChangesFromJson(d.layout));
                    }
                    if (!line.contains("why"))
                        line["why"] = std::to_string(cmp.differing) + " pixels differ (" +
                                      json::number(cmp.share).dump() + " of the picture, " +
                                      json::number(t.tolerance.share).dump() + " allowed)" +
                                      (changes.empty() ? "" : "; the tree changed");
                }
            }
            if (line["result"] == "pass")
                ++passed;
            else
                ++failed;
            entry["result"] = line["result"];
            entry["why"] = line.value("why", "");
            entries.push_back(entry);
            json::print(r.out, line);
        }
        const auto stale = orphans(golden, suite, o->suite);
        pruneOrLeave(stale, o->prune, r.out);
        if (!o->prune) {
            for (const auto& p : stale) {
                ++failed;
                entries.push_back(nlohmann::json{{"file", p.filename().string()},
                                                 {"result", "produced by no case"},
                                                 {"why", "remove it, or verify with --prune"}});
            }
        }
        json::Value summary{{"passed", passed}, {"failed", failed}};
        if (report) {
            writeOutput((report->path() / "report.json").string(),
                        entries.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
            writeOutput((report->path() / "index.html").string(),
                        reportPage(entries, o->shard.empty() ? "" : "shard " + o->shard));
            try {
                report->commit();
            } catch (const std::runtime_error& e) {
                throw InputError(e.what());
            }
            summary["report"] = (std::filesystem::path(o->report) / "index.html").string();
        }
        json::print(r.out, json::Value{{"summary", std::move(summary)}});
        if (failed > 0) {
            r.err << "quillon-widgets: " << failed << " of " << passed + failed
                  << " failed verification\n";
            return 1;
        }
        return 0;
    };
    return c;
}

struct MergeOptions {
    std::vector<std::string> reports;
    std::string out;
};

Command reportMergeCommand() {
    auto o = std::make_shared<MergeOptions>();
    Command c;
    c.path = "report merge";
    c.synopsis = "DIR... --out DIR";
    c.summary = "the reports of a suite's shards merged into one page";
    c.description =
        "Reads each verify --report DIR (its report.json) and writes one page over all of them\n"
        "into --out DIR; the pictures stay where each report put them.";
    c.footer = "Output: {\"index\":DIR/index.html,\"pictures\":N,\"failed\":N}\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("reports", o->reports, "the report folders")->type_name("DIR...");
        app.add_option("--out", o->out, "the folder for the merged page")->type_name("DIR");
    };
    c.run = [o](const Invocation& r) {
        if (o->reports.empty()) throw UsageError("report merge needs the report folders");
        const auto out = outputFolder(o->out);
        const auto outAbsolute = std::filesystem::absolute(out);
        nlohmann::json all = nlohmann::json::array();
        long failed = 0;
        for (const auto& dir : o->reports) {
            const auto file = std::filesystem::path(dir) / "report.json";
            nlohmann::json entries;
            try {
                entries = nlohmann::json::parse(readInputArgument(file.string()));
            } catch (const nlohmann::json::parse_error& e) {
                throw InputError(file.string() + " is not JSON: " + e.what());
            }
            if (!entries.is_array()) throw InputError(file.string() + " is not a verify report");
            for (auto e : entries) {
                for (const char* k : {"expected", "actual", "difference"})
                    if (e.contains(k) && e[k].is_string())
                        e[k] = std::filesystem::relative(
                                   std::filesystem::absolute(std::filesystem::path(dir) /
                                                             e[k].get<std::string>()),
                                   outAbsolute)
                                   .string();
                failed += e.value("result", "") != "pass";
                all.push_back(std::move(e));
            }
        }
        writeOutput((out / "index.html").string(),
                    reportPage(all, std::to_string(o->reports.size()) + " reports merged"));
        json::print(r.out, json::Value{{"index", (out / "index.html").string()},
                                       {"pictures", all.size()},
                                       {"failed", failed}});
        return 0;
    };
    return c;
}

Command reportCommand() {
    Command c;
    c.path = "report";
    c.synopsis = "merge DIR... --out DIR";
    c.summary = "verify reports: merge the shards' pages into one";
    c.listed = false;
    c.declare = [](CLI::App&) {};
    c.run = [](const Invocation&) -> int { throw UsageError("report needs an action: merge"); };
    return c;
}

}  // namespace

std::vector<Command> checkCommands() {
    return {recordCommand(), verifyCommand(), diffCommand(), reportCommand(), reportMergeCommand()};
}

}  // namespace host
