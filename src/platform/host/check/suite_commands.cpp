// Checking the widget in CI: a suite's cases drawn, written as references, and verified.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "platform/host/check/checks.hpp"
#include "platform/host/check/reference.hpp"
#include "platform/host/check/suite.hpp"
#include "platform/host/check/suite_run.hpp"
#include "platform/host/check/tree_diff.hpp"
#include "platform/host/check/tree_layout.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"
#include "platform/host/output/progress.hpp"

namespace host {

namespace {

// What a case's error says: one line, naming its file.
std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

// A reference as read from the folder: none when it is not there.
std::optional<std::string> readReference(const FolderFiles& golden, const std::string& name) {
    return golden.read(name, kMaxReferenceBytes);
}

void pruneOrLeave(const FolderFiles& golden, const std::vector<std::string>& stale, bool prune,
                  std::ostream& out) {
    for (const auto& name : stale) {
        if (prune) golden.remove(name);
        json::print(
            out, json::Value{{"file", name}, {"result", prune ? "pruned" : "produced by no case"}});
    }
}

JunitCase::Outcome outcomeOf(const std::string& result) {
    if (result == "error") return JunitCase::Outcome::error;
    if (result == "pass" || result == "new" || result == "updated" || result == "unchanged" ||
        result == "pruned")
        return JunitCase::Outcome::passed;
    return JunitCase::Outcome::failed;
}

Command recordCommand() {
    auto o = std::make_shared<SuiteOptions>();
    Command c;
    c.path = "record";
    c.synopsis = "SUITE --golden DIR [--new] [--shard K/N] [--prune] [--junit FILE] [--progress]";
    c.summary = "draws a suite's cases and writes their pictures and trees";
    c.description =
        "Draws each case of SUITE (a record or a live-activity state, in the families or\n"
        "presentations it names, with its host settings and drawing options) and writes its\n"
        "picture and tree into DIR as the references verify compares with; the picture carries\n"
        "the request it was drawn from. References are DIR's own regular files: a symbolic link\n"
        "is never followed. A case whose record does not decode is not recorded unless it says\n"
        "\"expect\": \"default\". In CI (CI set) a reference that does not exist yet is not\n"
        "created unless --new is given.";
    c.footer =
        "Output: JSON Lines, "
        "{\"case\":..,\"file\":..,\"result\":\"new\"|\"updated\"|\"unchanged\"|\n"
        "\"refused\"|\"error\"[,\"why\":..]} per picture, then\n"
        "{\"summary\":{\"recorded\":N,\"refused\":N,\"errors\":N}}; exit 1 when a reference was\n"
        "refused or a case could not be recorded.\n";
    c.declare = [o](CLI::App& app) {
        declareSuiteOptions(app, *o);
        app.add_flag("--new", o->fresh, "create missing references even in CI");
    };
    c.run = [o](const Invocation& r) {
        const auto golden = goldenFolder(*o);
        const Shard shard = o->shard.empty() ? Shard{} : parseShard(o->shard);
        const Suite suite = readSuite(o->suite);
        const auto cases = shardTargets(suite, shard);
        const FolderFiles files(golden, true);
        const SuiteFiles own = suiteFiles(suite, o->suite);
        const bool inCi = inContinuousIntegration();
        warnUnpinned(r.err, r.bundle.name, cases, r.settings);
        long recorded = 0, refused = 0, errors = 0;
        std::vector<JunitCase> junit;
        Progress progress(r.err, "record", cases.size(), o->progress);
        // Each case is drawn, compared with what is there and written on the pool; the lines
        // come out in the suite's order.
        const std::function<std::string(std::size_t)> work = [&](std::size_t i) -> std::string {
            const SuiteTarget& t = *cases[i];
            if (const auto clash = clashingName(files, t, own); !clash.empty())
                throw InputError(clash);
            const std::string pngName = t.file + ".png", treeName = t.file + ".json";
            const auto oldPng = readReference(files, pngName);
            const auto oldTree = readReference(files, treeName);
            const bool isNew = !oldPng || !oldTree;
            if (isNew && inCi && !o->fresh) return "refused";
            const DrawRequest request = targetRequest(t, r.settings);
            const DrawResult d = drawTarget(r.executor, t, request);
            const std::string text = treeText(nlohmann::json::parse(d.tree));
            const auto drawnFrom = requestRecord(t, request, *d.picture);
            // A picture with the same pixels and request is kept as it is, whatever its
            // encoding; a reference that does not read is replaced.
            const auto samePicture = [&] {
                const StoredPicture old = splitRequest(*oldPng);
                if (old.request != drawnFrom) return false;
                if (old.png == d.picture->bytes) return true;
                try {
                    const auto cmp = comparePictures(old.png, d.picture->bytes, 0);
                    return cmp.sameSize && cmp.differing == 0;
                } catch (const InputError&) {
                    return false;
                }
            };
            const bool same = !isNew && *oldTree == text && samePicture();
            if (!same) {
                files.write(pngName, withRequest(d.picture->bytes, drawnFrom));
                files.write(treeName, text);
            }
            return isNew ? "new" : same ? "unchanged" : "updated";
        };
        const std::function<void(std::size_t, std::string*, std::exception_ptr)> deliver =
            [&](std::size_t i, std::string* result, std::exception_ptr error) {
                progress.step();
                json::Value line{{"case", cases[i]->caseName}, {"file", cases[i]->file}};
                if (error) {
                    ++errors;
                    line["result"] = "error";
                    line["why"] = messageOf(error);
                    progress.finish();
                    r.err << r.bundle.name << ": " << line["why"].get<std::string>() << "\n";
                } else {
                    line["result"] = *result;
                    if (*result == "refused") {
                        ++refused;
                        line["why"] = "CI is set and the reference does not exist yet";
                    } else {
                        ++recorded;
                    }
                }
                junit.push_back(
                    {cases[i]->file, outcomeOf(line["result"]), line.value("why", std::string())});
                json::print(r.out, line);
            };
        runInOrder(cases.size(), work, deliver);
        progress.finish();
        if (o->prune) pruneOrLeave(files, orphans(files, suite, own), true, r.out);
        json::print(r.out, json::Value{{"summary", json::Value{{"recorded", recorded},
                                                               {"refused", refused},
                                                               {"errors", errors}}}});
        writeJunit(*o, "record", junit);
        if (refused > 0)
            r.err << r.bundle.name << ": CI is set: " << refused
                  << " reference(s) that do not exist yet were not created (give --new)\n";
        if (errors > 0)
            r.err << r.bundle.name << ": " << errors << " of " << cases.size()
                  << " could not be recorded\n";
        return refused > 0 || errors > 0 ? 1 : 0;
    };
    return c;
}

// "1092×510 px".
std::string pixelSize(const std::optional<std::pair<int, int>>& size) {
    return size ? std::to_string(size->first) + "×" + std::to_string(size->second) + " px"
                : "unknown";
}

// What a case's check leaves for its line and the report: everything but the pictures of a case
// that passed is dropped on the pool.
struct Checked {
    json::Value line;
    nlohmann::json entry;
    std::vector<std::pair<std::string, std::string>> pictures;  // report key, bytes
};

Checked checkTarget(const Invocation& r, const FolderFiles& files, const SuiteFiles& own,
                    const SuiteTarget& t) {
    if (const auto clash = clashingName(files, t, own); !clash.empty()) throw InputError(clash);
    const std::string pngName = t.file + ".png", treeName = t.file + ".json";
    const auto png = readReference(files, pngName);
    const auto tree = readReference(files, treeName);
    const DrawRequest request = targetRequest(t, r.settings);
    const DrawResult d = drawTarget(r.executor, t, request);
    Checked c{json::Value{{"case", t.caseName}, {"file", t.file}},
              nlohmann::json{{"case", t.caseName}, {"file", t.file}},
              {}};
    json::Value& line = c.line;
    if (!png || !tree) {
        line["result"] = "missing";
        line["why"] = "no reference " + (files.path() / (png ? treeName : pngName)).string();
        c.pictures.emplace_back("actual", d.picture->bytes);
        return c;
    }
    const StoredPicture expected = splitRequest(*png);
    PictureComparison cmp;
    try {
        cmp = comparePictures(expected.png, d.picture->bytes, t.tolerance.channel);
    } catch (const InputError& e) {
        throw InputError((files.path() / pngName).string() + ": " + e.what());
    }
    const nlohmann::json want = parseTree(*tree, (files.path() / treeName).string());
    const nlohmann::json got = nlohmann::json::parse(d.tree);
    const auto changes = diffTrees(want, got);
    const bool pixelsFail = !cmp.sameSize || cmp.share > t.tolerance.share;
    line["result"] = pixelsFail || !changes.empty() ? "fail" : "pass";
    line["differing"] = cmp.differing;
    line["share"] = json::number(cmp.share);
    line["tree"] = changesAsJson(changes);
    if (line["result"] == "pass") return c;

    // What the reference was drawn from beside what this picture is drawn from.
    const auto settings =
        expected.request ? requestChanges(*expected.request, requestRecord(t, request, *d.picture))
                         : std::vector<SettingChange>{};
    std::string why = describeRequestChanges(settings);
    if (!settings.empty()) line["changes"] = requestChangesAsJson(settings);
    if (!cmp.sameSize) {
        const auto want = pngSize(expected.png), got = pngSize(d.picture->bytes);
        if (want) c.entry["expectedSize"] = {want->first, want->second};
        if (got) c.entry["actualSize"] = {got->first, got->second};
        why += (why.empty() ? "" : "; ") + std::string("the picture's size changed: ") +
               pixelSize(want) + " → " + pixelSize(got);
    } else {
        why += (why.empty() ? "" : "; ") + std::to_string(cmp.differing) + " pixels differ (" +
               json::number(cmp.share).dump() + " of the picture, " +
               json::number(t.tolerance.share).dump() + " allowed)";
    }
    if (!changes.empty()) why += "; the tree changed";
    line["why"] = why;
    if (!settings.empty()) c.entry["changes"] = requestChangesAsJson(settings);
    c.pictures.emplace_back("expected", expected.png);
    c.pictures.emplace_back("actual", d.picture->bytes);
    if (!cmp.diffPng.empty()) c.pictures.emplace_back("difference", cmp.diffPng);
    c.entry["treeDiff"] = describeChanges(changes);
    if (!changes.empty()) {
        // The frames layout moved, laid out where the case is shown, with its setup; a
        // reference that is not such a tree gets none.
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
    return c;
}

Command verifyCommand() {
    auto o = std::make_shared<SuiteOptions>();
    Command c;
    c.path = "verify";
    c.synopsis =
        "SUITE --golden DIR [--report DIR] [--tolerance CHANNEL,SHARE]\n"
        "                              [--shard K/N] [--prune] [--junit FILE] [--progress]";
    c.summary = "draws a suite's cases and compares them with the references";
    c.description =
        "Draws each case of SUITE and compares its picture pixel by pixel (a pixel differs when\n"
        "a channel is more than CHANNEL apart; the picture fails when more than SHARE of its\n"
        "pixels differ; the suite and each case may set their own) and its tree with the\n"
        "references in DIR, naming each setting that changed since the reference was drawn.\n"
        "A missing reference fails, and so does a reference no case produces (--prune removes\n"
        "those). A case that cannot be judged (a reference that is a link or does not read, a\n"
        "picture that cannot be drawn, a record that does not decode) is an error of its own;\n"
        "the others are judged all the same.";
    c.footer =
        "Output: JSON Lines, {\"case\":..,\"file\":..,\"result\":\"pass\"|\"fail\"|\"missing\"|\n"
        "\"error\",\"why\":..,\"differing\":N,\"share\":S,\"tree\":[changes as diff prints them],\n"
        "\"changes\":[{\"setting\":..,\"old\":..,\"new\":..}], and when the tree changed\n"
        "\"layout\":[frames as diff --layout prints them]} per picture, then\n"
        "{\"summary\":{\"passed\":N,\"failed\":N,\"errors\":N,\"report\":DIR/index.html}}. With\n"
        "--report DIR, a page with expected, actual and difference side by side and the tree\n"
        "and layout diffs for each failing picture, and DIR/report.json for report merge. Exit\n"
        "1 on any failure or error.\n";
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
        const auto cases = shardTargets(suite, shard);
        const FolderFiles files(golden, false);
        const SuiteFiles own = suiteFiles(suite, o->suite);
        warnUnpinned(r.err, r.bundle.name, cases, r.settings);
        std::optional<StagedFolder> report;
        if (!o->report.empty()) report.emplace(o->report);
        nlohmann::json entries = nlohmann::json::array();
        std::vector<JunitCase> junit;
        long passed = 0, failed = 0, errors = 0;
        Progress progress(r.err, "verify", cases.size(), o->progress);
        const std::function<Checked(std::size_t)> work = [&](std::size_t i) {
            return checkTarget(r, files, own, *cases[i]);
        };
        const std::function<void(std::size_t, Checked*, std::exception_ptr)> deliver =
            [&](std::size_t i, Checked* c, std::exception_ptr error) {
                progress.step();
                Checked failedCase;
                if (error) {
                    const SuiteTarget& t = *cases[i];
                    failedCase.line = {{"case", t.caseName},
                                       {"file", t.file},
                                       {"result", "error"},
                                       {"why", messageOf(error)}};
                    failedCase.entry = {{"case", t.caseName}, {"file", t.file}};
                    c = &failedCase;
                    progress.finish();
                    r.err << r.bundle.name << ": " << c->line["why"].get<std::string>() << "\n";
                }
                for (const auto& [key, bytes] : c->pictures) {
                    if (!report) break;
                    const std::string name =
                        c->entry["file"].get<std::string>() + "." + key + ".png";
                    writeOutput((report->path() / name).string(), bytes);
                    c->entry[key] = name;
                }
                const std::string result = c->line["result"];
                (result == "pass" ? passed : result == "error" ? errors : failed) += 1;
                c->entry["result"] = result;
                c->entry["why"] = c->line.value("why", "");
                junit.push_back({cases[i]->file, outcomeOf(result), c->entry["why"]});
                entries.push_back(std::move(c->entry));
                json::print(r.out, c->line);
            };
        runInOrder(cases.size(), work, deliver);
        progress.finish();
        const auto stale = orphans(files, suite, own);
        pruneOrLeave(files, stale, o->prune, r.out);
        if (!o->prune) {
            for (const auto& name : stale) {
                ++failed;
                const std::string why = "remove it, or verify with --prune";
                entries.push_back(nlohmann::json{
                    {"file", name}, {"result", "produced by no case"}, {"why", why}});
                junit.push_back({name, JunitCase::Outcome::failed, "produced by no case: " + why});
            }
        }
        json::Value summary{{"passed", passed}, {"failed", failed}, {"errors", errors}};
        if (report) {
            writeOutput((report->path() / "report.json").string(),
                        entries.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
            writeOutput((report->path() / "index.html").string(),
                        reportPage(entries, o->shard.empty() ? "" : "shard " + o->shard));
            report->commit();
            summary["report"] = (std::filesystem::path(o->report) / "index.html").string();
        }
        json::print(r.out, json::Value{{"summary", std::move(summary)}});
        writeJunit(*o, "verify", junit);
        if (failed + errors > 0) {
            r.err << r.bundle.name << ": " << failed + errors << " of " << passed + failed + errors
                  << " failed verification";
            if (errors > 0) r.err << " (" << errors << " could not be judged)";
            r.err << "\n";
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
