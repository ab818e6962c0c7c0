#include "platform/host/preview/preview_page.hpp"

#include <mstch/mstch.hpp>

namespace host {

namespace {

constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Quillon widgets · preview</title>
<style nonce="{{nonce}}">
body{margin:0;padding:20px 24px;background:#2b2d33;color:#eee;font:14px/1.4 sans-serif}
h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:20px 0 8px}
#status{color:#aaa;margin:0 0 12px}#status.off{color:#f88}
.layout{display:flex;gap:24px;align-items:flex-start}
form{flex:0 0 340px;min-width:0;display:flex;flex-direction:column;gap:12px}
body.comparing form{flex-basis:460px}
fieldset{border:1px solid #444;border-radius:6px;padding:8px 10px;min-width:0}
legend{color:#bbb;font-size:12px}
label{display:flex;justify-content:space-between;align-items:center;gap:8px;margin:3px 0;font-size:12px}
input,select{background:#1e1f24;color:#eee;border:1px solid #555;border-radius:4px;padding:2px 4px;width:160px;box-sizing:border-box}
input[type=color]{padding:0;height:22px}
#phone-table{border-collapse:collapse;width:100%;table-layout:fixed}
#phone-table th{font-size:12px;font-weight:normal;text-align:left;padding:2px 6px 2px 0;width:90px}
#phone-table thead th{color:#bbb}
#phone-table td{padding:2px 0 2px 6px}
#phone-table td input,#phone-table td select{width:100%}
#phone-table td.same{color:#aaa;font-size:12px}
span.pair{display:flex;gap:6px;align-items:center}
span.pair input[type=checkbox]{width:auto;margin:0}span.pair input[type=color]{flex:1;width:auto;min-width:0}
input:disabled,select:disabled{opacity:.45}
button{background:#3b3e47;color:#eee;border:1px solid #555;border-radius:4px;padding:3px 8px;margin-top:4px}
p.note{color:#aaa;margin:4px 0 0;font-size:12px;overflow-wrap:anywhere}
main{flex:1;min-width:0}
.toolbar{display:flex;flex-wrap:wrap;gap:10px 20px;align-items:center;margin:0 0 4px}
.toolbar label{margin:0;font-size:13px;justify-content:flex-start}
#clock{width:300px}#clock-shown{font-size:13px;color:#ddd;min-width:220px}
.toolbar input[type=checkbox]{width:auto;margin:0}
.columns{display:flex;gap:24px;align-items:flex-start}
.setup{flex:1;min-width:0}
.setup h2.title{margin:16px 0 0;color:#bbb;font-size:13px;font-weight:normal}
body:not(.comparing) .b,body:not(.comparing) .setup h2.title{display:none}
.row{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-end}
figure{margin:0;min-width:0;max-width:100%}img{display:block;max-width:100%;height:auto}
ol.reading{font-size:11px;color:#999;margin:4px 0;padding-left:16px}
[hidden]{display:none!important}
figcaption{color:#bbb;font-size:12px;margin-top:6px}
figure .why{color:#f99;font-size:12px;max-width:360px;margin:0}
</style>
</head>
<body>
<h1>Quillon widgets · live preview</h1>
<p id="status">Connecting…</p>
<div class="layout">
<form id="controls" autocomplete="off">
<fieldset id="record"><legend>Widget record</legend><p class="note" id="record-note"></p>
<button type="button" id="record-today" hidden>Date it today</button>
<button type="button" id="record-reset">Show the record as stored</button></fieldset>
<fieldset id="state"><legend>Live activity state</legend><p class="note" id="state-note"></p>
<button type="button" id="state-reset">Show the state as given</button></fieldset>
<fieldset id="phone"><legend>Phone</legend>
<table id="phone-table"><thead class="b"><tr><th></th><th>A</th><th>B</th></tr></thead><tbody></tbody></table>
<p class="note" id="phone-note"></p><p class="note b" id="b-phone-note"></p></fieldset>
</form>
<main>
<div class="toolbar">
<label for="clock">Time of day</label><input type="range" id="clock" min="0" max="1425" step="15">
<output id="clock-shown" for="clock"></output>
<label><input type="checkbox" id="compare"> Compare two setups</label>
</div>
<p class="note" id="link-note"></p>
<div class="columns">
<section class="setup" id="setup-a"><h2 class="title" id="a-title">A</h2>
<h2>Widget</h2><div class="row" id="widgets"></div>
<h2>Live activity</h2><div class="row" id="activities"></div></section>
<section class="setup b" id="setup-b"><h2 class="title" id="b-title">B</h2>
<h2>Widget</h2><div class="row" id="b-widgets"></div>
<h2>Live activity</h2><div class="row" id="b-activities"></div></section>
</div>
</main>
</div>
<script nonce="{{nonce}}">
{{{script}}}
</script>
</body>
</html>
)PAGE";

}  // namespace

std::string previewPage(const std::string& nonce) {
    return mstch::render(kPage,
                         mstch::map{{"nonce", nonce}, {"script", std::string(previewScript())}});
}

}  // namespace host
