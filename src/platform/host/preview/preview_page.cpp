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
<fieldset id="phone"><legend>Phone</legend></fieldset>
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
const phone = new Map();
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

function field(parent, id, labelText, input, onChange) {
  input.id = id;
  const label = element('label', {for: id}, labelText);
  label.appendChild(input);
  parent.insertBefore(label, parent.querySelector('button') || null);
  input.addEventListener('change', onChange);
  input.addEventListener('input', debounce(onChange));
  controls.set(id, input);
  return input;
}

function choice(parent, key, labelText, options, value) {
  const select = element('select');
  for (const [v, text] of options) select.appendChild(element('option', {value: v}, text));
  select.value = value;
  phone.set(key, value);
  field(parent, 'phone-' + key, labelText, select, () => { phone.set(key, select.value); phoneChanged(); });
  return select;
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
  const c = inputs.choices, s = inputs.settings;
  choice(ph, 'device', 'Device', c.devices.map(d => [d.name, d.name + ' · ' + d.screen + (d.dynamicIsland ? ' · island' : '')]), s.device);
  choice(ph, 'scale', 'Scale', [['1', '1x'], ['2', '2x'], ['3', '3x']], '2');
  choice(ph, 'color-scheme', 'Colour scheme', [['dark', 'dark'], ['light', 'light']], 'dark');
  choice(ph, 'rendering-mode', 'Rendering', [['fullColor', 'full colour'], ['accented', 'accented (tinted)']], 'fullColor');
  const tint = element('input', {type: 'color', value: '#5999ff'});
  phone.set('tint', '#5999ff');
  field(ph, 'phone-tint', 'Tint', tint, () => { phone.set('tint', tint.value); phoneChanged(); });
  choice(ph, 'dynamic-type', 'Text size', c.dynamicTypes.map(n => [n, n]), 'large');
  choice(ph, 'os-version', 'System', c.versions.map(v => [v, v]), s['os-version']);
  const now = element('input', {type: 'text', placeholder: 'the host\'s clock'});
  now.title = 'ISO-8601 with offset (2026-12-12T12:00:00+03:00) or @seconds; empty: the host\'s clock';
  now.value = s.now;
  phone.set('now', s.now);
  field(ph, 'phone-now', 'Time', now, () => { phone.set('now', now.value.trim()); phoneChanged(); });
  const zones = element('datalist', {id: 'zones'});
  for (const z of c.zones) zones.appendChild(element('option', {value: z}));
  ph.appendChild(zones);
  const zone = element('input', {type: 'text', list: 'zones'});
  zone.value = s['time-zone'];
  phone.set('time-zone', zone.value);
  field(ph, 'phone-time-zone', 'Time zone', zone, () => { phone.set('time-zone', zone.value.trim()); phoneChanged(); });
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
  document.getElementById('record-note').textContent = 'From ' + r.from + '. ' + shown;
}

function fillState() {
  const s = inputs.state;
  for (const name of s.names) {
    state.set(name, (s.fields && s.fields[name]) || '0');
    controls.get('state-' + name).value = state.get(name);
  }
  document.getElementById('state-note').textContent = 'From ' + s.from + '.' + (s.error ? ' ' + s.error : '');
}

function phoneChanged() {
  controls.get('phone-tint').disabled = phone.get('rendering-mode') !== 'accented';
  redraw('widget');
  redraw('activity');
}

function addressOf(figure) {
  const p = new URLSearchParams();
  for (const [k, v] of phone) {
    if (v === '' || (k === 'tint' && phone.get('rendering-mode') !== 'accented')) continue;
    p.set(k, v);
  }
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
      img.width = Math.round(img.naturalWidth / Number(phone.get('scale') || 2));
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
