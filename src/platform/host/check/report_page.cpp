// The verify report's page: every case's result, its pictures and its diffs.
#include <string>

#include "platform/host/check/checks.hpp"
#include "platform/host/output/page.hpp"

namespace host {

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

}  // namespace host
