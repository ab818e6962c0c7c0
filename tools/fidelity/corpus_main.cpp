// fidelity-corpus: draws every case of the corpus with the host's draw command, compares it with
// the picture the platform drew, and writes the figures, a page for a person and the README's
// table; with --check, fails when a case has got worse than its recorded figures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mstch/mstch.hpp>
#include <sstream>

#include "tools/fidelity/corpus_cases.hpp"
#include "tools/fidelity/picture_file.hpp"

extern char** environ;

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using fidelity::CorpusCase;
using fidelity::Figures;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw fidelity::CorpusError(file.string() + ": cannot be read");
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw fidelity::CorpusError(file.string() + ": cannot be written");
}

std::string number(double value, int digits = 2) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

// The host's draw command for the case, its picture written to `png`; its own message on stderr
// when it fails.
void drawCase(const fs::path& host, const CorpusCase& c, const fs::path& png) {
    std::vector<std::string> args{host.string(),    "draw",       (c.folder / "view.json").string(),
                                  "--format",       "png",        "--out",
                                  png.string(),     "--scale",    number(c.scale, 0),
                                  "--color-scheme", c.colorScheme};
    if (!c.osVersion.empty()) args.insert(args.end(), {"--os-version", c.osVersion});
    if (c.size) {
        std::ostringstream size;
        size << c.size->first << "x" << c.size->second;
        args.insert(args.end(), {"--size", size.str()});
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw fidelity::CorpusError(host.string() + ": cannot be started (" +
                                    std::strerror(started) + ")");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw fidelity::CorpusError(c.name + ": the host's draw command failed");
}

// Pixels per point and the picture's size in points.
double pointsOf(int pixels, double scale) {
    return pixels / scale;
}

// `picture` centred on a canvas `width` x `height` pixels, the rest in its own corner colour: a
// view drawn at the size it fits in is centred on the screen, so two such pictures of different
// sizes are laid over each other by their centres.
toolkit::Bitmap centredOn(const toolkit::Bitmap& picture, int width, int height) {
    if (picture.width == width && picture.height == height) return picture;
    toolkit::Bitmap out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      picture.pixels.empty() ? 0u : picture.pixels.front());
    const int left = (width - picture.width) / 2, top = (height - picture.height) / 2;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.pixels[static_cast<std::size_t>(y + top) * width + (x + left)] =
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    return out;
}

// `picture` laid over the scheme's system background, white or black, as a screen shows what a
// snapshot leaves transparent.
toolkit::Bitmap onSystemBackground(toolkit::Bitmap picture, const std::string& scheme) {
    const std::uint32_t backdrop = scheme == "dark" ? 0x00u : 0xFFu;
    for (auto& p : picture.pixels) {
        const std::uint32_t alpha = p >> 24, rest = 255 - alpha;
        std::uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0})
            out |= std::min<std::uint32_t>(255, (p >> shift & 0xFF) + (backdrop * rest + 127) / 255)
                   << shift;
        p = out;
    }
    return picture;
}

struct CaseResult {
    CorpusCase c;
    Figures figures;
    double canvasWidthDifference = 0, canvasHeightDifference = 0;  // candidate minus reference
    std::vector<std::string> regressions;
};

// The files a case writes are named after it: "case-source".
std::string stemOf(const CorpusCase& c) {
    return fs::path(c.name).filename().string() + "-" +
           fs::path(c.name).parent_path().filename().string();
}

CaseResult runCase(const CorpusCase& c, const fs::path& host, const fs::path& out) {
    const std::string stem = stemOf(c);
    const fs::path drawn = out / (stem + ".png");
    drawCase(host, c, drawn);
    const std::string referencePng = readBytes(c.folder / "reference.png");
    toolkit::Bitmap reference = onSystemBackground(
        fidelity::readPicture(referencePng, c.name + "/reference.png"), c.colorScheme);
    toolkit::Bitmap candidate = fidelity::readPicture(readBytes(drawn), drawn.string());
    CaseResult result{c, {}, 0, 0, {}};
    result.canvasWidthDifference =
        pointsOf(candidate.width, c.scale) - pointsOf(reference.width, c.scale);
    result.canvasHeightDifference =
        pointsOf(candidate.height, c.scale) - pointsOf(reference.height, c.scale);
    // Only a view drawn at the size it fits in may come out at another size: it is sized by its
    // text, whose advance widths are the face's.
    if (!c.size) {
        const int width = std::max(reference.width, candidate.width);
        const int height = std::max(reference.height, candidate.height);
        reference = centredOn(reference, width, height);
        candidate = centredOn(candidate, width, height);
    }
    fidelity::Options options;
    options.referenceScale = options.candidateScale = c.scale;
    result.figures = fidelity::comparePictures(reference, candidate, options);
    writeBytes(out / (stem + "-reference.png"), referencePng);
    writeBytes(out / (stem + "-marked.png"), toolkit::encodePNG(fidelity::markedPicture(
                                                 reference, candidate, result.figures, options)));
    return result;
}

std::string markdownTable(const std::vector<CaseResult>& results) {
    std::ostringstream out;
    out << "| case | largest shape offset (pt) | largest text-box offset (pt) | pixels within "
           "tolerance | SSIM | unmatched (ref / ours) | goal |\n";
    out << "|---|---:|---:|---:|---:|---:|---|\n";
    for (const auto& r : results) {
        const Figures& f = r.figures;
        out << "| " << r.c.name << " | " << number(f.largestShapeOffset) << " | "
            << number(f.largestTextOffset) << " | " << number(f.withinTolerance * 100, 1) << " % | "
            << number(f.ssim, 3) << " | " << f.unmatchedReference << " / " << f.unmatchedCandidate
            << " | " << (fidelity::meetsGoal(f) ? "met" : (r.c.why.empty() ? "not met" : r.c.why))
            << " |\n";
    }
    return out.str();
}

const char* kPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Fidelity: the platform's pictures against ours</title>
<style>
body{font:14px/1.4 sans-serif;margin:24px;color:#222}
table{border-collapse:collapse;margin-bottom:24px}td,th{border:1px solid #ccc;padding:4px 8px;text-align:right}
td:first-child,th:first-child,td.why,th:last-child{text-align:left}.met{color:#060}.not{color:#a00}
section{margin:24px 0;border-top:1px solid #ccc;padding-top:12px}img{max-width:100%;image-rendering:pixelated;border:1px solid #ddd;margin-right:8px}
.origin{color:#666;font-size:12px}
</style></head><body>
<h1>The platform's pictures against ours</h1>
<p>Goal: every shape edge within {{shapeGoal}} pt and every text box within {{textGoal}} pt of the
reference. Glyph shapes are not counted: text is judged by the box of its ink.</p>
<table><tr><th>case</th><th>largest shape offset (pt)</th><th>largest text-box offset (pt)</th>
<th>pixels within tolerance</th><th>SSIM</th><th>unmatched (ref / ours)</th><th>goal</th></tr>
{{#cases}}<tr><td><a href="#{{stem}}">{{name}}</a></td><td>{{shape}}</td><td>{{text}}</td><td>{{within}} %</td>
<td>{{ssim}}</td><td>{{unmatchedReference}} / {{unmatchedCandidate}}</td>
<td class="why {{#met}}met{{/met}}{{^met}}not{{/met}}">{{#met}}met{{/met}}{{^met}}{{why}}{{/met}}</td></tr>
{{/cases}}</table>
{{#cases}}<section id="{{stem}}"><h2>{{name}}</h2>
<p class="origin">{{repository}} · {{path}} · {{commit}} · {{scale}}× · {{scheme}}{{#system}} · system {{system}}{{/system}}{{#canvas}} · our canvas {{canvas}}{{/canvas}}</p>
<p>The reference and ours, each element's reference box in magenta and ours in green:</p>
<img src="{{stem}}-marked.png" alt="{{name}}, marked">
<p><img src="{{stem}}-reference.png" alt="reference"><img src="{{stem}}.png" alt="ours"></p>
</section>{{/cases}}
</body></html>
)";

std::string page(const std::vector<CaseResult>& results) {
    mstch::array cases;
    for (const auto& r : results) {
        const Figures& f = r.figures;
        std::string canvas;
        if (std::abs(r.canvasWidthDifference) > 0.01 || std::abs(r.canvasHeightDifference) > 0.01)
            canvas = number(r.canvasWidthDifference) + " × " + number(r.canvasHeightDifference) +
                     " pt larger";
        cases.push_back(mstch::map{{"name", r.c.name},
                                   {"stem", stemOf(r.c)},
                                   {"shape", number(f.largestShapeOffset)},
                                   {"text", number(f.largestTextOffset)},
                                   {"within", number(f.withinTolerance * 100, 1)},
                                   {"ssim", number(f.ssim, 3)},
                                   {"unmatchedReference", std::to_string(f.unmatchedReference)},
                                   {"unmatchedCandidate", std::to_string(f.unmatchedCandidate)},
                                   {"met", fidelity::meetsGoal(f)},
                                   {"why", r.c.why.empty() ? std::string("not met") : r.c.why},
                                   {"repository", r.c.origin.repository},
                                   {"path", r.c.origin.path},
                                   {"commit", r.c.origin.commit},
                                   {"scale", number(r.c.scale, 0)},
                                   {"scheme", r.c.colorScheme},
                                   {"system", r.c.system},
                                   {"canvas", canvas}});
    }
    return mstch::render(kPage, mstch::map{{"shapeGoal", number(fidelity::kShapeGoal, 0)},
                                           {"textGoal", number(fidelity::kTextGoal, 0)},
                                           {"cases", cases}});
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Draws every case of the corpus with the host's draw command and compares it with the "
        "picture the platform drew.\nWrites OUT/figures.json, OUT/index.html and OUT/table.md "
        "(the README's table)."};
    std::string corpus, host, out, check, record;
    std::vector<std::string> only;
    app.add_option("corpus", corpus, "the corpus folder (tests/corpus)")->required();
    app.add_option("--host", host, "the host program (build/quillon-widgets)")->required();
    app.add_option("--out", out, "where the pictures, figures and page go")->required();
    app.add_option("--check", check,
                   "fail (exit 1) when a case is worse than its figures in this record");
    app.add_option("--record", record, "write every case's figures to this record");
    app.add_option("--case", only, "only the cases with these names");
    CLI11_PARSE(app, argc, argv);
    try {
        fs::create_directories(out);
        Json recorded;
        if (!check.empty()) {
            try {
                recorded = Json::parse(readBytes(check));
            } catch (const Json::exception& e) {
                throw fidelity::CorpusError(check + ": is not JSON: " + e.what());
            }
        }
        std::vector<CaseResult> results;
        Json figures = Json::object(), records = Json::object();
        bool failed = false;
        for (const auto& c : fidelity::readCorpus(corpus)) {
            if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end())
                continue;
            CaseResult r = runCase(c, host, out);
            figures[c.name] = fidelity::toJson(r.figures);
            records[c.name] = fidelity::recordedFigures(r.figures);
            if (!check.empty()) {
                r.regressions = fidelity::regressions(
                    r.figures,
                    recorded.is_object() && recorded.contains(c.name) ? recorded[c.name] : Json());
                for (const auto& line : r.regressions)
                    std::cerr << c.name << ": worse than recorded: " << line << "\n";
                failed = failed || !r.regressions.empty();
            }
            std::cout << c.name << ": shapes " << number(r.figures.largestShapeOffset)
                      << " pt, text " << number(r.figures.largestTextOffset) << " pt, "
                      << number(r.figures.withinTolerance * 100, 1) << " % within tolerance, SSIM "
                      << number(r.figures.ssim, 3) << "\n";
            results.push_back(std::move(r));
        }
        writeBytes(fs::path(out) / "figures.json", figures.dump(1) + "\n");
        writeBytes(fs::path(out) / "index.html", page(results));
        writeBytes(fs::path(out) / "table.md", markdownTable(results));
        if (!record.empty()) writeBytes(record, records.dump(1) + "\n");
        std::cout << results.size() << " cases; the page is " << (fs::path(out) / "index.html")
                  << "\n";
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "fidelity-corpus: " << e.what() << "\n";
        return 1;
    }
}
