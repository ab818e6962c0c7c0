#include "platform/host/preview/preview_page.hpp"

namespace host {

namespace {

constexpr const char* kScript = R"SCRIPT('use strict';
let inputs = null;
let generation = -1;
let recordEdited = false;
let stateEdited = false;
let comparing = false;
let secondChosen = false;  // whether the second setup has values of its own yet
const record = new Map();
const state = new Map();
const controls = new Map();  // the record's and the state's inputs
const rows = new Map();      // the options table's rows the page offers, by name

// A setup of the phone: every control's value as chosen ('' for the host's own), the values its
// pictures are asked with, its controls and its pictures. The second is shown beside the first
// when comparing.
function setupNamed(prefix) {
  return {prefix, phone: new Map(), query: new Map(), controls: new Map(), setters: new Map(), figures: []};
}
const first = setupNamed(''), second = setupNamed('b-');
const setups = [first, second];
// The second setup is shown at the first one's moment: the clock is the page's, not a phone's.
const shared = new Set(['now']);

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

function startOf(row) {
  return fromHost.has(row.name) && inputs.settings[row.name] !== undefined ? inputs.settings[row.name] : row.default;
}

// The values offered for an option, each with its caption; none when any value may be typed.
function choicesOf(row) {
  const c = inputs.choices;
  if (row.name === 'device') return c.devices.map(d => [d.name, d.name + ' · ' + d.screen + (d.dynamicIsland ? ' · island' : '')]);
  if (row.name === 'os-version') return c.versions.map(v => [v, v]);
  return row.values ? row.values.map(v => [v, v]) : null;
}

// One setup's control for an option; returns what goes in its cell.
function phoneControl(row, setup) {
  const key = row.name, id = setup.prefix + 'phone-' + key;
  const start = startOf(row);
  const choices = choicesOf(row);
  const changed = () => { setup.phone.set(key, valueOf()); if (setup === second) secondChosen = true; phoneChanged(); };
  let input, shown, valueOf, set;
  if (choices) {
    input = element('select');
    if (!choices.some(([v]) => v === start)) choices.unshift([start, start === '' ? defaultWords(row) : start]);
    for (const [v, text] of choices) input.appendChild(element('option', {value: v}, text));
    valueOf = () => input.value;
    // A value from an address that the list does not offer is shown as it is, for the host to
    // refuse with its reason.
    set = (v) => {
      if (![...input.options].some(o => o.value === v)) input.appendChild(element('option', {value: v}, v));
      input.value = v;
    };
  } else if (row.type === 'COLOR' && start === '') {
    // The host's own is not one colour a colour input can show: the option is given only while
    // its box is ticked, and picking a colour ticks it.
    input = element('input', {type: 'color'});
    const own = element('input', {type: 'checkbox', id: id + '-set', title: 'unticked: ' + defaultWords(row)});
    shown = element('span', {class: 'pair'});
    shown.append(own, input);
    own.addEventListener('change', changed);
    input.addEventListener('input', () => { own.checked = true; });
    valueOf = () => own.checked ? input.value : '';
    set = (v) => { own.checked = v !== ''; if (v !== '') input.value = v; };
  } else if (row.type === 'COLOR') {
    input = element('input', {type: 'color'});
    valueOf = () => input.value;
    set = (v) => { input.value = v; };
  } else {
    input = element('input', {type: 'text', placeholder: defaultWords(row)});
    if (key === 'time-zone') input.setAttribute('list', 'zones');
    valueOf = () => input.value.trim();
    set = (v) => { input.value = v; };
  }
  set(start);
  input.id = id;
  input.title = row.help.replace(/\s*\n\s*/g, ' ');
  input.addEventListener('change', changed);
  input.addEventListener('input', debounce(changed));
  setup.controls.set(key, input);
  setup.setters.set(key, (v) => { set(v); setup.phone.set(key, valueOf()); });
  setup.phone.set(key, valueOf());
  return shown || input;
}

function buildControls() {
  const rec = document.getElementById('record');
  for (const name of inputs.record.names) {
    const input = element('input', {type: 'number', step: '1', inputmode: 'numeric'});
    field(rec, 'record-' + name, name, input, () => {
      record.set(name, input.value.trim()); recordEdited = true; redraw('widget'); saveState();
    });
  }
  const st = document.getElementById('state');
  for (const name of inputs.state.names) {
    const input = element('input', {type: 'number', step: '1', inputmode: 'numeric'});
    field(st, 'state-' + name, name, input, () => {
      state.set(name, input.value.trim()); stateEdited = true; redraw('activity'); saveState();
    });
  }
  const zones = element('datalist', {id: 'zones'});
  for (const z of inputs.choices.zones) zones.appendChild(element('option', {value: z}));
  document.getElementById('phone').appendChild(zones);
  const body = document.querySelector('#phone-table tbody');
  for (const row of inputs.options.options) {
    if (notOffered.has(row.name)) continue;
    rows.set(row.name, row);
    const tr = element('tr');
    const th = element('th');
    th.appendChild(element('label', {for: 'phone-' + row.name}, row.label));
    const a = element('td'), b = element('td', {class: 'b'});
    a.appendChild(phoneControl(row, first));
    if (shared.has(row.name)) {
      b.className = 'b same';
      b.textContent = 'as A';
    } else {
      b.appendChild(phoneControl(row, second));
    }
    tr.append(th, a, b);
    body.appendChild(tr);
  }
  document.getElementById('record-reset').addEventListener('click', () => {
    recordEdited = false; fillRecord(); redraw('widget'); saveState();
  });
  const day = inputs.record.dayField;
  if (day) {
    const today = document.getElementById('record-today');
    today.hidden = false;
    today.addEventListener('click', () => {
      controls.get('record-' + day).value = String(inputs.record.today);
      record.set(day, String(inputs.record.today));
      recordEdited = true;
      redraw('widget');
      saveState();
    });
  }
  document.getElementById('state-reset').addEventListener('click', () => {
    stateEdited = false; fillState(); redraw('activity'); saveState();
  });
  const clock = document.getElementById('clock');
  if (!rows.has('now')) clock.parentElement.hidden = true;
  clock.addEventListener('input', debounce(clockMoved));
  clock.addEventListener('change', clockMoved);
  document.getElementById('compare').addEventListener('change', (e) => setComparing(e.target.checked));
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

// ---- the phone's rules --------------------------------------------------------------------

// Whether `rule` lets its option have `value`, with the setup's other options as asked.
function holds(rule, value, setup) {
  if (rule.value !== '' && value !== rule.value) return true;
  const other = setup.query.has(rule.needs) ? setup.query.get(rule.needs) : inputs.settings[rule.needs];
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
function applyRules(setup) {
  const rules = inputs.options.rules;
  const query = setup.query;
  query.clear();
  for (const [k, v] of setup.phone) if (v !== '') query.set(k, v);
  if (setup !== first) for (const k of shared) if (first.query.has(k)) query.set(k, first.query.get(k));
  const refused = new Map();
  for (let more = true; more;) {
    more = false;
    for (const rule of rules) {
      if (!query.has(rule.option) || holds(rule, query.get(rule.option), setup)) continue;
      refused.set(rule.option, rule);
      query.delete(rule.option);
      more = true;
    }
  }
  for (const [name, control] of setup.controls) control.disabled = refused.has(name);
  // A value that its rule refuses now cannot be picked.
  for (const rule of rules) {
    const control = setup.controls.get(rule.option);
    if (rule.value === '' || !control || control.tagName !== 'SELECT') continue;
    for (const option of control.options) if (option.value === rule.value) option.disabled = !holds(rule, rule.value, setup);
  }
  document.getElementById(setup.prefix + 'phone-note').textContent = [...refused.values()].map(r =>
      (setup === second ? 'B: ' : '') + r.option + (r.value ? ' ' + r.value : '') + ' ' + r.why + '.').join(' ');
}

function phoneChanged() {
  applyRules(first);
  applyRules(second);
  redraw('widget');
  redraw('activity');
  showClock();
  titleSetups();
  saveState();
}

// When comparing, each column is headed by the settings in which it differs from the other.
function titleSetups() {
  const differs = (a, b) => [...rows.keys()].filter(k => (a.query.get(k) || '') !== (b.query.get(k) || ''))
      .map(k => rows.get(k).label.toLowerCase() + ' ' + (a.query.get(k) || 'the host\'s own')).join(' · ');
  document.getElementById('a-title').textContent = 'A · ' + (differs(first, second) || 'the same as B');
  document.getElementById('b-title').textContent = 'B · ' + (differs(second, first) || 'the same as A');
}

function setComparing(on) {
  comparing = on;
  document.getElementById('compare').checked = on;
  document.body.classList.toggle('comparing', on);
  // The second setup starts as a copy of the first, for one thing to be changed.
  if (on && !secondChosen) {
    for (const [k, v] of first.phone) if (second.setters.has(k)) second.setters.get(k)(v);
    secondChosen = true;
  }
  phoneChanged();
}

// ---- the address ----------------------------------------------------------------------------

// The page's state as its address: the phone's values other than where it starts, the record's
// and the state's when typed, and the second setup when comparing.
function phoneParams(params, setup, prefix) {
  for (const [key, row] of rows) {
    if (!setup.phone.has(key)) continue;
    const v = setup.phone.get(key), start = startOf(row);
    // A colour's value is the input's spelling of it: #5999ff for the table's #5999FF.
    const same = (x, y) => x.toLowerCase() === y.toLowerCase();
    if (v !== '' && (!same(v, row.default) || !same(start, row.default))) params.set(prefix + key, v);
  }
}

function saveState() {
  const p = new URLSearchParams();
  phoneParams(p, first, '');
  if (recordEdited) for (const [k, v] of record) p.set('record.' + k, v);
  if (stateEdited) for (const [k, v] of state) p.set('state.' + k, v);
  if (comparing) {
    p.set('compare', '1');
    phoneParams(p, second, 'b.');
  }
  const search = p.toString();
  history.replaceState(null, '', search ? '?' + search : location.pathname);
}

// The state an address gives: a deep link shows the same record, state and phones.
function readAddress() {
  const ignored = [];
  let compare = false;
  for (const [name, value] of new URLSearchParams(location.search)) {
    const dot = name.indexOf('.');
    const scope = dot < 0 ? '' : name.slice(0, dot), key = name.slice(dot + 1);
    if (name === 'compare') {
      compare = value === '1' || value === 'true';
    } else if (scope === 'record' && record.has(key)) {
      record.set(key, value);
      controls.get('record-' + key).value = value;
      recordEdited = true;
    } else if (scope === 'state' && state.has(key)) {
      state.set(key, value);
      controls.get('state-' + key).value = value;
      stateEdited = true;
    } else if ((scope === '' || scope === 'b') && (scope === 'b' ? second : first).setters.has(key)) {
      (scope === 'b' ? second : first).setters.get(key)(value);
      if (scope === 'b') secondChosen = true;
    } else {
      ignored.push(name);
    }
  }
  document.getElementById('link-note').textContent = ignored.length ?
      'Not taken from the address: ' + ignored.join(', ') + '.' : '';
  comparing = compare;
  document.getElementById('compare').checked = compare;
  document.body.classList.toggle('comparing', compare);
}

// ---- the clock ------------------------------------------------------------------------------

// A moment's wall time in a zone, with the zone's offset then ("GMT+03:00").
function wallTime(zone, ms) {
  const parts = new Intl.DateTimeFormat('en-CA', {timeZone: zone, year: 'numeric', month: '2-digit',
    day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZoneName: 'longOffset'})
      .formatToParts(new Date(ms));
  const w = {};
  for (const p of parts) w[p.type] = p.value;
  return w;
}

function offsetOf(w) {
  const m = /([+-])(\d\d):(\d\d)(?::(\d\d))?/.exec(w.timeZoneName);
  return m ? m[0] : '+00:00';
}

function offsetMinutes(w) {
  const m = /([+-])(\d\d):(\d\d)/.exec(w.timeZoneName);
  return m ? (m[1] === '-' ? -1 : 1) * (Number(m[2]) * 60 + Number(m[3])) : 0;
}

function zoneShown() {
  return first.query.get('time-zone') || inputs.settings['time-zone'] || 'UTC';
}

// The moment the first setup is drawn at: its time, else the real clock.
function momentShown() {
  const now = first.query.get('now') || '';
  if (now === '') return Date.now();
  return now.startsWith('@') ? Number(now.slice(1)) * 1000 : Date.parse(now);
}

function showClock() {
  const clock = document.getElementById('clock'), shown = document.getElementById('clock-shown');
  try {
    const zone = zoneShown(), ms = momentShown();
    if (!Number.isFinite(ms)) throw new RangeError('no time');
    const w = wallTime(zone, ms);
    clock.value = String(Math.floor((Number(w.hour) * 60 + Number(w.minute)) / 15) * 15);
    clock.disabled = false;
    shown.textContent = w.year + '-' + w.month + '-' + w.day + ' ' + w.hour + ':' + w.minute + ' ' + zone +
        (first.query.has('now') ? '' : ' · the real clock');
  } catch (e) {
    clock.disabled = true;
    shown.textContent = 'no time of day to step: the time or zone cannot be read';
  }
}

// The slider steps the clock over the day shown, in the first setup's zone.
function clockMoved() {
  const clock = document.getElementById('clock');
  if (clock.disabled) return;
  const zone = zoneShown();
  const day = wallTime(zone, momentShown());
  const wall = Date.UTC(Number(day.year), Number(day.month) - 1, Number(day.day), 0, Number(clock.value));
  let at = wall;
  for (let i = 0; i < 3; ++i) at = wall - offsetMinutes(wallTime(zone, at)) * 60000;
  const w = wallTime(zone, at);
  first.setters.get('now')(w.year + '-' + w.month + '-' + w.day + 'T' + w.hour + ':' + w.minute + ':00' + offsetOf(w));
  phoneChanged();
}

// ---- the pictures ---------------------------------------------------------------------------

// The pictures' pixels per point: the scale asked for, else the phone's own.
function scaleShown(setup) {
  if (setup.query.has('scale')) return Number(setup.query.get('scale'));
  const name = setup.query.get('device') || inputs.settings.device;
  const device = inputs.choices.devices.find(d => d.name === name);
  return device ? device.scale : 2;
}

function addressOf(figure) {
  const p = new URLSearchParams();
  for (const [k, v] of figure.setup.query) p.set(k, v);
  if (figure.kind === 'widget') {
    if (recordEdited) for (const [k, v] of record) p.set(k, v);
    else p.set('generation', String(generation));
  } else {
    for (const [k, v] of state) p.set(k, v);
  }
  return '/picture/' + figure.kind + '/' + encodeURIComponent(figure.name) + '?' + p.toString();
}

// A picture is fetched before it is shown: one the host refuses shows its reason and no picture,
// never a broken image. Only the answer to the latest address is taken.
async function load(f) {
  const address = f.address;
  f.root.dataset.state = 'loading';
  f.root.dataset.address = address;
  let why = '';
  try {
    const response = await fetch(address, {cache: 'no-store'});
    if (response.ok) {
      const blob = await response.blob();
      if (f.address !== address) return;
      const url = URL.createObjectURL(blob);
      f.img.onload = () => {
        if (f.shown) URL.revokeObjectURL(f.shown);
        f.shown = url;
        f.img.width = Math.round(f.img.naturalWidth / scaleShown(f.setup));
        f.img.hidden = false;
        f.why.textContent = '';
        f.root.dataset.state = 'loaded';
      };
      f.img.onerror = () => { URL.revokeObjectURL(url); failed(f, 'the answer is not a picture'); };
      f.img.src = url;
      return;
    }
    why = (await response.text()).trim();
  } catch (e) {
    why = 'the host did not answer: ' + e.message;
  }
  if (f.address === address) failed(f, why);
}

function failed(f, why) {
  f.img.hidden = true;
  f.img.removeAttribute('src');
  if (f.shown) URL.revokeObjectURL(f.shown);
  f.shown = '';
  f.why.textContent = why;
  f.root.dataset.state = 'failed';
}

function redraw(kind) {
  for (const setup of setups) {
    if (setup === second && !comparing) continue;
    for (const f of setup.figures) {
      if (f.kind !== kind) continue;
      const address = addressOf(f);
      if (f.address === address) continue;
      f.address = address;
      load(f);
      readAloud(f, address);
    }
  }
}

// What a screen reader reads of the figure, in order, under it.
function readAloud(f, address) {
  fetch(address.replace('/picture/', '/accessibility/')).then(r => r.ok ? r.json() : null)
    .then(reading => {
      if (f.address !== address) return;
      f.reading.replaceChildren(...(reading ? reading.elements : []).map(e => element('li', {},
        [e.label, e.value, e.traits.join(' ')].filter(Boolean).join(' · '))));
    }).catch(() => {});
}

function buildFigures(setup) {
  const add = (kind, name, row) => {
    const root = element('figure', {id: setup.prefix + kind + '-' + name, 'data-state': 'loading'});
    const img = element('img', {alt: name});
    img.hidden = true;
    const why = element('p', {class: 'why'});
    const reading = element('ol', {class: 'reading', title: 'what a screen reader reads'});
    root.append(img, why, element('figcaption', {}, name), reading);
    document.getElementById(setup.prefix + row).appendChild(root);
    setup.figures.push({setup, kind, name, root, img, why, reading, address: '', shown: ''});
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
  saveState();
}

function setStatus(text, off) {
  const s = document.getElementById('status');
  s.textContent = text;
  s.className = off ? 'off' : '';
}

async function start() {
  await fetchInputs();
  buildControls();
  buildFigures(first);
  buildFigures(second);
  fillRecord();
  fillState();
  readAddress();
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
)SCRIPT";

}  // namespace

const char* previewScript() {
    return kScript;
}

}  // namespace host
