// The verify report's page: a summary of every case's result, then each case with its pictures
// side by side, a slider between the expected and the actual picture, the settings that changed
// and the tree and layout diffs.
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/check/checks.hpp"
#include "platform/host/output/page.hpp"

namespace host {

namespace {

// The page shares the host's dark layout; every text here keeps a contrast of at least 4.5:1
// against the background it sits on (#2b2d33 the page, #1e1f24 the diffs).
constexpr const char* kReportStyle =
    "body{max-width:1400px;box-sizing:border-box}\n"
    ".bar{display:flex;gap:16px;align-items:center;margin:0 0 12px}\n"
    ".bar label{display:flex;gap:6px;align-items:center;cursor:pointer}\n"
    "table.summary{border-collapse:collapse;width:100%;table-layout:fixed}\n"
    ".summary th,.summary td{padding:4px 8px;text-align:left;vertical-align:top;"
    "border-top:1px solid #444;overflow-wrap:anywhere}\n"
    ".summary th{color:#c8c8c8;font-weight:normal;font-size:12px}\n"
    ".summary th:nth-child(1){width:30%}.summary th:nth-child(2){width:10%}\n"
    "a{color:#9cc9ff}\n"
    ".result{font-weight:bold}.failing .result{color:#ff9e9a}.passed .result{color:#8fd88f}\n"
    "body:has(#failing-only:checked) .passed{display:none}\n"
    ".case{margin:18px 0;padding:12px 14px;border:1px solid #555;border-radius:8px}\n"
    ".case.failing{border-color:#d9534f}\n"
    ".case h2{margin:0 0 6px;overflow-wrap:anywhere}.case p{margin:4px 0}\n"
    "ul.changes{margin:6px 0;padding-left:20px}\n"
    ".pictures{display:grid;grid-template-columns:repeat(4,minmax(0,1fr));gap:16px;"
    "margin:12px 0;align-items:start}\n"
    ".pictures img{max-width:100%;height:auto;border:1px solid #666}\n"
    "figcaption{color:#c8c8c8;font-size:12px;margin-top:4px}\n"
    ".swipe{display:inline-grid;position:relative;max-width:100%;overflow:hidden;"
    "border:1px solid #666;--cut:50%}\n"
    ".swipe::after{content:'';position:absolute;top:0;bottom:0;left:var(--cut);"
    "border-left:2px solid #ffd54a}\n"
    ".swipe img{grid-area:1/1;max-width:100%;height:auto}\n"
    ".swipe img.actual{clip-path:inset(0 0 0 var(--cut))}\n"
    ".slider{display:flex;gap:8px;align-items:center;font-size:12px;color:#c8c8c8;"
    "margin:6px 0 0}\n"
    ".slider input{flex:1;min-width:0}\n"
    "h3{font-size:14px;margin:14px 0 4px}\n"
    "ul.diff{list-style:none;margin:0;padding:8px 10px;background:#1e1f24;color:#ececec;"
    "font:12px/1.5 monospace;border-radius:4px;overflow-wrap:anywhere}\n"
    "ul.diff li{padding:1px 0}\n"
    "ul.diff .path{color:#9cc9ff;cursor:help}\n"
    "ul.diff .added{color:#8fd88f}ul.diff .removed{color:#ff9e9a}\n"
    "ul.diff summary{cursor:pointer}";

constexpr const char* kReportBody =
    R"(<div class="bar"><label><input type="checkbox" id="failing-only"{{#anyFailing}} checked{{/anyFailing}}> Failing only</label></div>
<table class="summary" id="summary"><thead><tr><th>Case</th><th>Result</th><th>Reason</th></tr></thead><tbody>
{{#cases}}<tr class="{{kind}}" data-result="{{result}}"><td><a href="#{{anchor}}">{{file}}</a></td><td class="result">{{result}}</td><td>{{why}}</td></tr>
{{/cases}}</tbody></table>
{{#cases}}<section class="case {{kind}}" id="{{anchor}}" data-result="{{result}}"><h2>{{file}} · <span class="result">{{result}}</span></h2>
{{#why}}<p class="why">{{why}}</p>{{/why}}
{{#hasChanges}}<ul class="changes">{{#changes}}<li>{{setting}} {{old}} → {{new}}</li>{{/changes}}</ul>{{/hasChanges}}
{{#hasPictures}}<div class="pictures">
{{#expected}}<figure><img src="{{expected}}" alt="expected"><figcaption>expected{{#expectedSize}} · {{expectedSize}}{{/expectedSize}}</figcaption></figure>{{/expected}}
{{#actual}}<figure><img src="{{actual}}" alt="actual"><figcaption>actual{{#actualSize}} · {{actualSize}}{{/actualSize}}</figcaption></figure>{{/actual}}
{{#difference}}<figure><img src="{{difference}}" alt="difference"><figcaption>difference</figcaption></figure>{{/difference}}
{{#swipe}}<figure class="compare"><div class="swipe"><img class="expected" src="{{expected}}" alt="expected"><img class="actual" src="{{actual}}" alt="actual"></div>
<label class="slider">expected <input type="range" min="0" max="100" value="50" aria-label="expected left of the handle, actual right of it"> actual</label></figure>{{/swipe}}
</div>{{/hasPictures}}
{{#hasTree}}<h3>View tree</h3><ul class="diff tree">{{#treeDiff}}@LINE@{{/treeDiff}}</ul>{{/hasTree}}
{{#hasLayout}}<h3>Layout</h3><ul class="diff layout">{{#layoutDiff}}@LINE@{{/layoutDiff}}</ul>{{/hasLayout}}
</section>
{{/cases}}
<script>
for (const swipe of document.querySelectorAll('.swipe')) {
  const slider = swipe.parentElement.querySelector('input');
  const cut = () => swipe.style.setProperty('--cut', slider.value + '%');
  slider.addEventListener('input', cut);
  cut();
}
</script>)";

// One line of a diff: the path shortened, the full one on hover, and what changed.
constexpr const char* kDiffLine =
    R"(<li class="{{kind}}">{{#long}}<details><summary>{{/long}}{{mark}}<span class="path" title="{{path}}">{{shortPath}}</span>{{#long}}{{head}}…</summary>{{rest}}</details>{{/long}}{{^long}}{{rest}}{{/long}}</li>)";

// Past this a line's change is folded behind its first characters.
constexpr std::size_t kFoldAt = 300;

std::string textOf(const nlohmann::json& e, const char* key) {
    if (!e.is_object()) return "";
    const auto found = e.find(key);
    return found != e.end() && found->is_string() ? found->get<std::string>() : "";
}

// A changed setting's value as text: a number or a flag as JSON spells it.
std::string valueOf(const nlohmann::json& e, const char* key) {
    if (!e.is_object()) return "";
    const auto found = e.find(key);
    if (found == e.end() || found->is_null() || found->is_structured()) return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// "364×170" from [364, 170]; empty for anything else.
std::string sizeOf(const nlohmann::json& e, const char* key) {
    if (!e.is_object() || !e.contains(key)) return "";
    const auto& s = e[key];
    if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) return "";
    const auto number = [](const nlohmann::json& n) {
        const double v = n.get<double>();
        if (v == std::floor(v) && std::abs(v) < 1e15)
            return std::to_string(static_cast<long long>(v));
        return nlohmann::json(v).dump();
    };
    return number(s[0]) + "×" + number(s[1]);
}

std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

bool startsUpper(const std::string& s) {
    return !s.empty() && s[0] >= 'A' && s[0] <= 'Z';
}

// A view's path as the part that tells where it is: from the innermost view of the app's own
// (one with a body) down to the view that changed, views only, a stack's child by its index.
// "… > ProgressRing > body > ZStack > children[2] > VStack > font > Text" is
// "ProgressRing › ZStack[2] › VStack › Text".
std::string shortViewPath(const std::string& path) {
    const auto segments = split(path, " > ");
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i)
        if (segments[i + 1] == "body") from = i;
    std::vector<std::string> kept;
    for (std::size_t i = from; i < segments.size(); ++i) {
        const std::string& s = segments[i];
        const bool last = i + 1 == segments.size();
        if (s.rfind("children[", 0) == 0 && !kept.empty() && !last) {
            kept.back() += s.substr(std::string_view("children").size());
            continue;
        }
        const bool indexed = s.find('[') != std::string::npos;
        if (last || (startsUpper(s) && s != "body") || (indexed && s[0] != '_')) kept.push_back(s);
    }
    if (kept.size() > 5)
        kept.erase(kept.begin() + 1, kept.end() - 3), kept.insert(kept.begin() + 1, "…");
    std::string out;
    for (const auto& k : kept) out += (out.empty() ? "" : " › ") + k;
    return out;
}

// A diff's lines: "path: change", "+ path (View)", "- path (View)", "path → path (View moved)".
mstch::array diffLines(const std::string& text) {
    mstch::array lines;
    for (std::string line : split(text, "\n")) {
        if (line.empty()) continue;
        std::string kind = "changed", mark;
        if (line.rfind("+ ", 0) == 0 || line.rfind("- ", 0) == 0) {
            kind = line[0] == '+' ? "added" : "removed";
            mark = line.substr(0, 2);
            line.erase(0, 2);
        }
        std::size_t end = line.find(": ");
        if (kind != "changed") end = line.rfind(" (");
        if (const auto moved = line.find(" → ");
            end == std::string::npos && moved != std::string::npos)
            end = moved;
        std::string path = end == std::string::npos ? line : line.substr(0, end);
        std::string rest = end == std::string::npos ? "" : line.substr(end);
        const bool fold = rest.size() > kFoldAt;
        std::string head = rest.substr(0, 200);
        // Not cut inside a UTF-8 sequence.
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80)
            head.pop_back();
        if (!head.empty() && static_cast<unsigned char>(head.back()) >= 0xC0) head.pop_back();
        lines.push_back(mstch::map{{"kind", kind},
                                   {"mark", mark},
                                   {"path", path},
                                   {"shortPath", shortViewPath(path)},
                                   {"long", fold},
                                   {"head", head},
                                   {"rest", rest}});
    }
    return lines;
}

// An id for the case's section, from its file name, unique on the page.
std::string anchorFor(const std::string& file, std::set<std::string>& taken) {
    std::string base = "case-";
    for (char c : file)
        base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    std::string id = base;
    for (int n = 2; !taken.insert(id).second; ++n) id = base + "-" + std::to_string(n);
    return id;
}

}  // namespace

// The page from report entries; image paths are relative to `folder`'s page.
std::string reportPage(const nlohmann::json& entries, const std::string& note) {
    mstch::array cases;
    long failed = 0;
    std::set<std::string> anchors;
    for (const auto& e : entries) {
        const std::string result = textOf(e, "result");
        const bool fail = result != "pass";
        failed += fail;
        std::string file = textOf(e, "file");
        if (file.empty()) file = textOf(e, "case");
        mstch::map c{{"file", file},
                     {"anchor", anchorFor(file, anchors)},
                     {"result", result},
                     {"kind", std::string(fail ? "failing" : "passed")},
                     {"why", textOf(e, "why")}};
        bool pictures = false;
        for (const char* k : {"expected", "actual", "difference"}) {
            const std::string file = textOf(e, k);
            pictures = pictures || !file.empty();
            c[k] = file.empty() ? mstch::node(false) : mstch::node(file);
        }
        c["hasPictures"] = pictures;
        c["swipe"] = !textOf(e, "expected").empty() && !textOf(e, "actual").empty()
                         ? mstch::node(mstch::map{{"expected", textOf(e, "expected")},
                                                  {"actual", textOf(e, "actual")}})
                         : mstch::node(false);
        for (const char* k : {"expectedSize", "actualSize"}) c[k] = sizeOf(e, k);
        mstch::array changes;
        if (e.is_object() && e.contains("changes") && e["changes"].is_array())
            for (const auto& change : e["changes"])
                if (!textOf(change, "setting").empty())
                    changes.push_back(mstch::map{{"setting", textOf(change, "setting")},
                                                 {"old", valueOf(change, "old")},
                                                 {"new", valueOf(change, "new")}});
        c["hasChanges"] = !changes.empty();
        c["changes"] = std::move(changes);
        auto tree = diffLines(textOf(e, "treeDiff"));
        auto layout = diffLines(textOf(e, "layoutDiff"));
        c["hasTree"] = !tree.empty();
        c["treeDiff"] = std::move(tree);
        c["hasLayout"] = !layout.empty();
        c["layoutDiff"] = std::move(layout);
        cases.push_back(std::move(c));
    }
    const long total = static_cast<long>(entries.size());
    // Both diffs' lines are drawn alike.
    std::string body = kReportBody;
    for (std::size_t at; (at = body.find("@LINE@")) != std::string::npos;)
        body.replace(at, 6, kDiffLine);
    page::Page p{"Verify report",
                 "Verify report",
                 std::to_string(total) + " pictures · " + std::to_string(total - failed) +
                     " passed · " + std::to_string(failed) + " failing" +
                     (note.empty() ? "" : " · " + note),
                 kReportStyle,
                 body,
                 mstch::map{{"cases", std::move(cases)}, {"anyFailing", failed > 0}}};
    return page::render(p);
}

}  // namespace host
