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
h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:24px 0 8px}
#status{color:#aaa;margin:0 0 12px}#status.off{color:#f88}
.layout{display:flex;gap:28px;align-items:flex-start}
form{flex:0 0 300px;display:flex;flex-direction:column;gap:12px}
fieldset{border:1px solid #444;border-radius:6px;padding:8px 10px}
legend{color:#bbb;font-size:12px}
label{display:flex;justify-content:space-between;align-items:center;gap:8px;margin:3px 0;font-size:12px}
input,select{background:#1e1f24;color:#eee;border:1px solid #555;border-radius:4px;padding:2px 4px;width:160px}
input[type=color]{padding:0;height:22px}
span.pair{display:flex;gap:6px;align-items:center;width:170px}
span.pair input[type=checkbox]{width:auto;margin:0}span.pair input[type=color]{flex:1;width:auto}
input:disabled,select:disabled{opacity:.45}
button{background:#3b3e47;color:#eee;border:1px solid #555;border-radius:4px;padding:3px 8px;margin-top:4px}
p.note{color:#aaa;margin:4px 0 0;font-size:12px}
.row{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-end}
figure{margin:0}img{display:block}
figcaption{color:#bbb;font-size:12px;margin-top:6px}
figure .why{color:#f99;font-size:12px;max-width:360px}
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
<fieldset id="phone"><legend>Phone</legend><p class="note" id="phone-note"></p></fieldset>
</form>
<main>
<h2>Widget</h2><div class="row" id="widgets"></div>
<h2>Live activity</h2><div class="row" id="activities"></div>
</main>
</div>
<script nonce="{{nonce}}">
'use strict';
let inputs = null;
let generation = -1;
let recordEdited = false;
let stateEdited = false;
const record = new Map();
const state = new Map();
const phone = new Map();  // every phone control's value as chosen, '' for the host's own
const query = new Map();  // the phone's values the pictures are asked with
const controls = new Map();
const figures = [];

function element(tag, attributes, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function debounce(f) {
  let timer = 0;
  return () => { clearTimeout(timer); timer = setTimeout(f, 120); };
}

function field(parent, id, labelText, input, onChange, shown) {
  input.id = id;
  const label = element('label', {for: id}, labelText);
  label.appendChild(shown || input);
  parent.insertBefore(label, parent.querySelector('button, #phone-note') || null);
  input.addEventListener('change', onChange);
  input.addEventListener('input', debounce(onChange));
  controls.set(id, input);
  return input;
}

// The phone's controls come from the host's options table, so that a value or an option added
// there shows here too. The page offers no container (it shows the store it was started with)
// and no format (it shows PNG pictures).
const notOffered = new Set(['container', 'format']);
// The page starts from the host's own settings for these rather than from the table's defaults.
const fromHost = new Set(['device', 'os-version', 'now', 'time-zone']);

// What an option's help says it means when it is not given.
function defaultWords(row) {
  const m = /\bdefault ([^).;\n]*)/.exec(row.help);
  return m ? m[1] : 'the host\'s own';
}

// The values offered for an option, each with its caption; none when any value may be typed.
function choicesOf(row) {
  const c = inputs.choices;
  if (row.name === 'device') return c.devices.map(d => [d.name, d.name + ' · ' + d.screen + (d.dynamicIsland ? ' · island' : '')]);
  if (row.name === 'os-version') return c.versions.map(v => [v, v]);
  return row.values ? row.values.map(v => [v, v]) : null;
}

function phoneControl(parent, row) {
  const key = row.name, id = 'phone-' + key;
  const start = fromHost.has(key) && inputs.settings[key] !== undefined ? inputs.settings[key] : row.default;
  const choices = choicesOf(row);
  let input, shown, valueOf;
  if (choices) {
    input = element('select');
    if (!choices.some(([v]) => v === start)) choices.unshift([start, start === '' ? defaultWords(row) : start]);
    for (const [v, text] of choices) input.appendChild(element('option', {value: v}, text));
    input.value = start;
    valueOf = () => input.value;
  } else if (row.type === 'COLOR') {
    input = element('input', {type: 'color'});
    if (start !== '') {
      input.value = start;
      valueOf = () => input.value;
    } else {
      // The host's own is not one colour a colour input can show: the option is given only
      // while its box is ticked, and picking a colour ticks it.
      const own = element('input', {type: 'checkbox', id: id + '-set', title: 'unticked: ' + defaultWords(row)});
      shown = element('span', {class: 'pair'});
      shown.append(own, input);
      own.addEventListener('change', () => { phone.set(key, valueOf()); phoneChanged(); });
      input.addEventListener('input', () => { own.checked = true; });
      valueOf = () => own.checked ? input.value : '';
    }
  } else {
    input = element('input', {type: 'text', placeholder: defaultWords(row)});
    if (key === 'time-zone') {
      const zones = element('datalist', {id: 'zones'});
      for (const z of inputs.choices.zones) zones.appendChild(element('option', {value: z}));
      parent.appendChild(zones);
      input.setAttribute('list', 'zones');
    }
    input.value = start;
    valueOf = () => input.value.trim();
  }
  input.title = row.help.replace(/\s*\n\s*/g, ' ');
  phone.set(key, valueOf());
  field(parent, id, row.label, input, () => { phone.set(key, valueOf()); phoneChanged(); }, shown);
}

function buildControls() {
  const rec = document.getElementById('record');
  for (const name of inputs.record.names) {
    const input = element('input', {type: 'number', step: '1', inputmode: 'numeric'});
    field(rec, 'record-' + name, name, input, () => {
      record.set(name, input.value.trim()); recordEdited = true; redraw('widget');
    });
  }
  const st = document.getElementById('state');
  for (const name of inputs.state.names) {
    const input = element('input', {type: 'number', step: '1', inputmode: 'numeric'});
    field(st, 'state-' + name, name, input, () => {
      state.set(name, input.value.trim()); stateEdited = true; redraw('activity');
    });
  }
  const ph = document.getElementById('phone');
  for (const row of inputs.options.options) if (!notOffered.has(row.name)) phoneControl(ph, row);
  document.getElementById('record-reset').addEventListener('click', () => { recordEdited = false; fillRecord(); redraw('widget'); });
  const day = inputs.record.dayField;
  if (day) {
    const today = document.getElementById('record-today');
    today.hidden = false;
    today.addEventListener('click', () => {
      controls.get('record-' + day).value = String(inputs.record.today);
      record.set(day, String(inputs.record.today));
      recordEdited = true;
      redraw('widget');
    });
  }
  document.getElementById('state-reset').addEventListener('click', () => { stateEdited = false; fillState(); redraw('activity'); });
}

function fillRecord() {
  const r = inputs.record;
  const values = r.fields || r.defaults || {};
  for (const name of r.names) {
    record.set(name, values[name] || '0');
    controls.get('record-' + name).value = record.get(name);
  }
  const shown = r.source === 'store' ? 'The stored record, of ' + r.recordDay + '.' :
      'The widget shows ' + (r.fields ? 'this record\'s goals with nothing eaten' : 'its default record') + ': ' + r.reason;
  document.getElementById('record-note').textContent = 'From ' + r.from + '. ' + shown + (r.error ? ' ' + r.error : '');
}

function fillState() {
  const s = inputs.state;
  for (const name of s.names) {
    state.set(name, (s.fields && s.fields[name]) || '0');
    controls.get('state-' + name).value = state.get(name);
  }
  document.getElementById('state-note').textContent = 'From ' + s.from + '.' + (s.error ? ' ' + s.error : '');
}

// Whether `rule` lets its option have `value`, with the other options as asked.
function holds(rule, value) {
  if (rule.value !== '' && value !== rule.value) return true;
  const other = query.has(rule.needs) ? query.get(rule.needs) : inputs.settings[rule.needs];
  if (rule.atLeast !== undefined) return other !== undefined && versionAtLeast(other, rule.atLeast);
  return other === rule.needsValue;
}

function versionAtLeast(text, least) {
  const a = text.split('.').map(Number), b = least.split('.').map(Number);
  for (let i = 0; i < 3; ++i) if ((a[i] || 0) !== (b[i] || 0)) return (a[i] || 0) > (b[i] || 0);
  return true;
}

// The pictures are asked only with values that go together, as the host's rules say: a value
// whose rule does not hold is left out and its control disabled until the option it needs allows
// it. Leaving one out can break another's rule (a tint needs the accented rendering), so the rules
// are read again until none more is left out.
function applyRules() {
  const rules = inputs.options.rules;
  query.clear();
  for (const [k, v] of phone) if (v !== '') query.set(k, v);
  const refused = new Map();
  for (let more = true; more;) {
    more = false;
    for (const rule of rules) {
      if (!query.has(rule.option) || holds(rule, query.get(rule.option))) continue;
      refused.set(rule.option, rule);
      query.delete(rule.option);
      more = true;
    }
  }
  for (const row of inputs.options.options) {
    const control = controls.get('phone-' + row.name);
    if (control) control.disabled = refused.has(row.name);
  }
  // A value that its rule refuses now cannot be picked.
  for (const rule of rules) {
    const control = controls.get('phone-' + rule.option);
    if (rule.value === '' || !control || control.tagName !== 'SELECT') continue;
    for (const option of control.options) if (option.value === rule.value) option.disabled = !holds(rule, rule.value);
  }
  document.getElementById('phone-note').textContent = [...refused.values()].map(r =>
      r.option + (r.value ? ' ' + r.value : '') + ' ' + r.why + '.').join(' ');
}

function phoneChanged() {
  applyRules();
  redraw('widget');
  redraw('activity');
}

// The pictures' pixels per point: the scale asked for, else the phone's own.
function scaleShown() {
  if (query.has('scale')) return Number(query.get('scale'));
  const device = inputs.choices.devices.find(d => d.name === query.get('device'));
  return device ? device.scale : 2;
}

function addressOf(figure) {
  const p = new URLSearchParams();
  for (const [k, v] of query) p.set(k, v);
  if (figure.kind === 'widget') {
    if (recordEdited) for (const [k, v] of record) p.set(k, v);
    else p.set('generation', String(generation));
  } else {
    for (const [k, v] of state) p.set(k, v);
  }
  return '/picture/' + figure.kind + '/' + encodeURIComponent(figure.name) + '?' + p.toString();
}

function redraw(kind) {
  for (const f of figures) {
    if (f.kind !== kind) continue;
    const address = addressOf(f);
    if (f.address === address) continue;
    f.address = address;
    f.root.dataset.state = 'loading';
    f.img.src = address;
  }
}

function buildFigures() {
  const add = (kind, name, row) => {
    const root = element('figure', {id: kind + '-' + name, 'data-state': 'loading'});
    const img = element('img', {alt: name});
    const why = element('p', {class: 'why'});
    root.append(img, why, element('figcaption', {}, name));
    document.getElementById(row).appendChild(root);
    const f = {kind, name, root, img, why, address: ''};
    img.addEventListener('load', () => {
      img.width = Math.round(img.naturalWidth / scaleShown());
      why.textContent = '';
      root.dataset.state = 'loaded';
    });
    img.addEventListener('error', () => {
      const failed = f.address;
      fetch(failed).then(r => r.text()).then(text => {
        if (f.address !== failed) return;
        why.textContent = text.trim();
        root.dataset.state = 'failed';
      });
    });
    figures.push(f);
  };
  for (const family of inputs.choices.families) add('widget', family, 'widgets');
  for (const p of inputs.choices.presentations) add('activity', p, 'activities');
}

// Changes may come faster than their inputs: only the latest answer is taken, for every change
// asked about since the last one taken.
let asked = 0;
const pending = new Set();

async function fetchInputs() {
  const mine = ++asked;
  const response = await fetch('/inputs', {cache: 'no-store'});
  if (!response.ok) throw new Error(await response.text());
  const answer = await response.json();
  if (mine !== asked) return false;
  inputs = answer;
  generation = inputs.generation;
  document.body.dataset.generation = String(generation);
  return true;
}

async function follow(what) {
  pending.add(what);
  if (!(await fetchInputs())) return;
  const all = pending.has('all');
  const takeRecord = all || pending.has('record');
  const takeState = all || pending.has('state');
  pending.clear();
  if (takeRecord) { recordEdited = false; fillRecord(); redraw('widget'); }
  if (takeState) { stateEdited = false; fillState(); redraw('activity'); }
}

function setStatus(text, off) {
  const s = document.getElementById('status');
  s.textContent = text;
  s.className = off ? 'off' : '';
}

async function start() {
  await fetchInputs();
  buildControls();
  buildFigures();
  fillRecord();
  fillState();
  phoneChanged();
  const events = new EventSource('/events');
  events.addEventListener('hello', e => {
    setStatus('Live: redrawn when ' + inputs.record.from + (inputs.state.from.startsWith('the state file') ? ' or ' + inputs.state.from : '') + ' changes.', false);
    if (JSON.parse(e.data).generation !== generation) follow('all');
  });
  events.addEventListener('change', e => follow(JSON.parse(e.data).what));
  events.addEventListener('error', () => setStatus('Not connected to the host; retrying…', true));
}

start().catch(e => setStatus('The preview cannot start: ' + e.message, true));
</script>
</body>
</html>
)PAGE";

}  // namespace

std::string previewPage(const std::string& nonce) {
    return mstch::render(kPage, mstch::map{{"nonce", nonce}});
}

}  // namespace host
