// Checking the widget in CI: a suite's cases drawn, written as references, and verified.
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

// The request that draws a target: the line's settings under the suite's, under the case's own.
DrawRequest targetRequest(const SuiteTarget& t, const OptionValues& line) {
    ResolvedOptions options;
    try {
        options = resolveOptions(line, t.settings);
    } catch (const UsageError& e) {
        throw InputError(t.file + ": " + e.what());
    }
    DrawRequest request;
    if (t.widget)
        request.subject = WidgetSubject{t.target, "", *t.input};
    else
        request.subject = ActivitySubject{t.target, *t.input, std::nullopt};
    request.settings = options.settings;
    request.draw = options.draw;
    request.draw.format = ImageFormat::png;
    return request;
}

// A target's picture and tree, drawn from one request; an error names the target.
DrawResult drawTarget(Executor& executor, const SuiteTarget& t, const DrawRequest& request) {
    try {
        DrawResult drawn = executor.execute(request);
        if (!drawn.picture->wrongFaces.empty())
            throw InputError("text drawn in a fallback face: " + drawn.picture->wrongFaces.front());
        return drawn;
    } catch (const std::runtime_error& e) {
        throw InputError(t.file + ": " + e.what());
    }
}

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
        const Suite suite = readSuite(o->suite);
        const bool inCi = inContinuousIntegration();
        long recorded = 0, refused = 0;
        const auto refusedHere = [&](const SuiteTarget& t) {
            const bool isNew =
                !isFile(golden / (t.file + ".png")) || !isFile(golden / (t.file + ".json"));
            return isNew && inCi && !o->fresh;
        };
        std::vector<const SuiteTarget*> cases;
        for (const auto& t : suite.targets)
            if (inShard(t.caseName, shard)) cases.push_back(&t);
        // Each case is drawn, compared with what is there and written on the pool; the lines
        // come out in the suite's order.
        const std::function<std::string(std::size_t)> work = [&](std::size_t i) -> std::string {
            const SuiteTarget& t = *cases[i];
            if (refusedHere(t)) return "refused";
            const auto png = golden / (t.file + ".png"), tree = golden / (t.file + ".json");
            const bool isNew = !isFile(png) || !isFile(tree);
            const DrawResult d = drawTarget(r.executor, t, targetRequest(t, r.settings));
            const std::string text = treeText(nlohmann::json::parse(d.tree));
            // A picture with the same pixels is kept as it is, whatever its encoding.
            const auto samePixels = [&] {
                const std::string old = readInputArgument(png.string());
                if (old == d.picture->bytes) return true;
                const auto cmp = comparePictures(old, d.picture->bytes, 0);
                return cmp.sameSize && cmp.differing == 0;
            };
            const bool same = !isNew && readInputArgument(tree.string()) == text && samePixels();
            if (!same) {
                writeOutput(png.string(), d.picture->bytes);
                writeOutput(tree.string(), text);
            }
            return isNew ? "new" : same ? "unchanged" : "updated";
        };
        const std::function<void(std::size_t, std::string*, std::exception_ptr)> deliver =
            [&](std::size_t i, std::string* result, std::exception_ptr error) {
                if (error) std::rethrow_exception(error);
                if (*result == "refused")
                    ++refused;
                else
                    ++recorded;
                json::print(r.out, json::Value{{"case", cases[i]->caseName},
                                               {"file", cases[i]->file},
                                               {"result", *result}});
            };
        runInOrder(cases.size(), work, deliver);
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
        const Suite suite = readSuite(o->suite, base);
        std::optional<StagedFolder> report;
        if (!o->report.empty()) {
            report.emplace(o->report);
        }
        nlohmann::json entries = nlohmann::json::array();
        long passed = 0, failed = 0;
        std::vector<const SuiteTarget*> cases;
        for (const auto& t : suite.targets)
            if (inShard(t.caseName, shard)) cases.push_back(&t);

        // What a case's check leaves for its line and the report: everything but the pictures
        // of a case that passed is dropped on the pool.
        struct Checked {
            json::Value line;
            nlohmann::json entry;
            std::vector<std::pair<std::string, std::string>> pictures;  // report key, bytes
        };
        const std::function<Checked(std::size_t)> work = [&](std::size_t i) {
            const SuiteTarget& t = *cases[i];
            const auto png = golden / (t.file + ".png"), tree = golden / (t.file + ".json");
            const DrawRequest request = targetRequest(t, r.settings);
            const DrawResult d = drawTarget(r.executor, t, request);
            Checked c{json::Value{{"case", t.caseName}, {"file", t.file}},
                      nlohmann::json{{"case", t.caseName}, {"file", t.file}},
                      {}};
            json::Value& line = c.line;
            if (!isFile(png) || !isFile(tree)) {
                line["result"] = "missing";
                line["why"] = "no reference " + (isFile(png) ? tree : png).string();
                c.pictures.emplace_back("actual", d.picture->bytes);
                return c;
            }
            const std::string expected = readInputArgument(png.string());
            const auto cmp = comparePictures(expected, d.picture->bytes, t.tolerance.channel);
            const nlohmann::json want = readTree(tree.string());
            const nlohmann::json got = nlohmann::json::parse(d.tree);
            const auto changes = diffTrees(want, got);
            const bool pixelsFail = !cmp.sameSize || cmp.share > t.tolerance.share;
            line["result"] = pixelsFail || !changes.empty() ? "fail" : "pass";
            line["differing"] = cmp.differing;
            line["share"] = json::number(cmp.share);
            if (!cmp.sameSize) line["why"] = "the picture's size changed";
            line["tree"] = changesAsJson(changes);
            if (line["result"] == "fail") {
                c.pictures.emplace_back("expected", expected);
                c.pictures.emplace_back("actual", d.picture->bytes);
                if (!cmp.diffPng.empty()) c.pictures.emplace_back("difference", cmp.diffPng);
                c.entry["treeDiff"] = describeChanges(changes);
                if (!changes.empty()) {
                    // The frames layout moved, laid out where the case is shown, with its
                    // setup; a reference that is not such a tree gets none.
                    LayoutPlace place;
                    place.options = request.draw;
                    if (t.widget)
                        place.family = widgetkit::WidgetFamily::named(t.target);
                    else
                        place.presentation = *activityPresentationNamed(t.target);
                    std::vector<FrameChange> frames;
                    try {
                        frames = layoutChanges(want, got, place);
                    } catch (const InputError&) {
                    }
                    if (!frames.empty()) {
                        line["layout"] = frameChangesAsJson(frames);
                        c.entry["layoutDiff"] = describeFrameChanges(frames);
                    }
                }
                if (!line.contains("why"))
                    line["why"] = std::to_string(cmp.differing) + " pixels differ (" +
                                  json::number(cmp.share).dump() + " of the picture, " +
                                  json::number(t.tolerance.share).dump() + " allowed)" +
                                  (changes.empty() ? "" : "; the tree changed");
            }
            return c;
        };
        const std::function<void(std::size_t, Checked*, std::exception_ptr)> deliver =
            [&](std::size_t, Checked* c, std::exception_ptr error) {
                if (error) std::rethrow_exception(error);
                for (const auto& [key, bytes] : c->pictures) {
                    if (!report) break;
                    const std::string name =
                        c->entry["file"].get<std::string>() + "." + key + ".png";
                    writeOutput((report->path() / name).string(), bytes);
                    c->entry[key] = name;
                }
                if (c->line["result"] == "pass")
                    ++passed;
                else
                    ++failed;
                c->entry["result"] = c->line["result"];
                c->entry["why"] = c->line.value("why", "");
                entries.push_back(std::move(c->entry));
                json::print(r.out, c->line);
            };
        runInOrder(cases.size(), work, deliver);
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
            report->commit();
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

}  // namespace

std::vector<Command> checkCommands() {
    auto all = std::vector<Command>{recordCommand(), verifyCommand(), diffCommand()};
    for (auto& c : reportCommands()) all.push_back(std::move(c));
    return all;
}

}  // namespace host
