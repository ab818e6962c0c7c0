// The live preview opened in headless Chromium as a person would use it: a field changed through
// the page's control redraws the picture, a store written from another process shows on the page
// without a reload, a value that would be markup stays text, and nothing is fetched from outside
// the page's own origin.
//
// Usage: node preview_e2e.mjs PATH/TO/quillon-widgets
// Exit 0 when every check holds, 1 on a failure, 77 (skipped) when Chromium is not installed.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const binary = path.resolve(process.argv[2] || 'build/quillon-widgets');
const browserPath = process.env.QW_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(browserPath)) {
  console.log(`skipped: no Chromium at ${browserPath}`);
  process.exit(77);
}

const limit = setTimeout(() => fail('the test did not end within 90 s'), 90_000);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qw-browser-'));
const env = { ...process.env, QUILLON_CONTAINER: path.join(work, 'container'), TZ: 'Europe/Moscow' };
let server = null;
let context = null;
let failures = 0;

function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

async function cleanup() {
  if (context) await context.close().catch(() => {});
  if (server && server.exitCode === null) server.kill('SIGTERM');
  fs.rmSync(work, { recursive: true, force: true });
}

async function fail(message) {
  console.error(`FAIL ${message}`);
  await cleanup();
  process.exit(1);
}

// The server's one JSON line with its address.
function startServer() {
  server = spawn(binary, ['preview', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: server.stdout });
    lines.once('line', (line) => resolve(JSON.parse(line)));
    server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

// A picture as the page shows it, read back through a canvas: its size and its pixels.
function pictureOf(page, id) {
  return page.evaluate((id) => {
    const img = document.querySelector(`#${id} img`);
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    canvas.getContext('2d').drawImage(img, 0, 0);
    return { width: img.naturalWidth, pixels: canvas.toDataURL() };
  }, id);
}

// Polls `predicate` in the page until it holds. Playwright's own waitForFunction evaluates a
// string, which the page's Content-Security-Policy rightly refuses.
async function until(page, predicate, arg, what) {
  const end = Date.now() + 15_000;
  while (!(await page.evaluate(predicate, arg))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Waits until the figure shows a picture whose address passes `test`.
function shown(page, id, test) {
  return until(page, ({ id, test }) => {
    const figure = document.getElementById(id);
    return figure && figure.dataset.state === 'loaded' && new RegExp(test).test(figure.dataset.address);
  }, { id, test }, `${id} showing ${test}`);
}

// The page's own address, as a deep link would give it.
function linkOf(page) {
  return new URL(page.url()).searchParams;
}

try {
  const { url } = await startServer();
  const origin = new URL(url).origin;
  check(origin.startsWith('http://127.0.0.1:'), `served on the loopback address (${url})`);

  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: browserPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const requested = [];
  context.on('request', (request) => requested.push(request.url()));
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // A refused picture is logged by the browser itself; the page shows why.
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      problems.push(message.text());
    }
  });

  await page.goto(url);
  for (const id of ['widget-systemSmall', 'widget-systemMedium', 'widget-accessoryCircular',
    'activity-lockScreen', 'activity-expanded', 'activity-compact', 'activity-minimal']) {
    await shown(page, id, '.');
  }
  check(true, 'every family and presentation is drawn');
  const first = await pictureOf(page, 'widget-systemMedium');

  // A field changed through its control.
  await page.fill('#record-caloriesConsumed', '1800');
  await page.press('#record-caloriesConsumed', 'Tab');
  await shown(page, 'widget-systemMedium', 'caloriesConsumed=1800');
  const typed = await pictureOf(page, 'widget-systemMedium');
  check(typed.width === first.width && typed.pixels !== first.pixels,
    'the picture changes when a record field is changed on the page');

  await page.selectOption('#phone-color-scheme', 'light');
  await shown(page, 'activity-lockScreen', 'color-scheme=light');
  check(true, 'a change of the phone redraws the live activity too');

  // The store written from outside, as the app would in another terminal.
  const generation = await page.evaluate(() => document.body.dataset.generation);
  const record = path.join(work, 'day.json');
  fs.writeFileSync(record, JSON.stringify({
    caloriesConsumed: 1240, caloriesGoal: 2100, proteinsConsumed: 60, proteinsGoal: 120,
    fatsConsumed: 40, fatsGoal: 70, carbsConsumed: 150, carbsGoal: 250, dateEpoch: 0,
  }));
  const written = Date.now();
  execFileSync(binary, ['store', 'write', '--today', record], { env, stdio: 'ignore' });
  // The folders and the file may arrive as separate changes: the page ends on the record.
  await until(page, (g) => {
    const figure = document.getElementById('widget-systemMedium');
    return document.body.dataset.generation !== g &&
        document.getElementById('record-caloriesConsumed').value === '1240' &&
        figure.dataset.state === 'loaded' &&
        figure.dataset.address.includes('generation=');
  }, generation, 'the stored record on the page');
  const followed = Date.now() - written;
  const stored = await pictureOf(page, 'widget-systemMedium');
  check(stored.pixels !== typed.pixels && stored.pixels !== first.pixels,
    `the page follows the store without a reload, its control and picture (${followed} ms)`);

  // The phone's controls are built from the options table served in /inputs, rules and all.
  const table = await (await fetch(new URL('/inputs', origin))).json();
  const row = (name) => table.options.options.find((o) => o.name === name);
  const sizes = await page.$$eval('#phone-dynamic-type option', (os) => os.map((o) => o.value));
  check(JSON.stringify(sizes) === JSON.stringify(row('dynamic-type').values) &&
      await page.inputValue('#phone-dynamic-type') === row('dynamic-type').default,
    `the text sizes offered are the table's ${sizes.length}, its default chosen`);

  const accented = table.options.rules.find((r) => r.option === 'rendering-mode' && r.value === 'accented');
  const number = (v) => v.split('.').map(Number).reduce((n, part, i) => n + part * 100 ** (2 - i), 0);
  const below = table.choices.versions.filter((v) => number(v) < number(accented.atLeast)).pop();
  const src = () => page.getAttribute('#widget-systemSmall', 'data-address');
  const tintBefore = await page.isDisabled('#phone-tint') && !(await src()).includes('tint=');
  await page.selectOption('#phone-rendering-mode', 'accented');
  await shown(page, 'widget-systemSmall', 'rendering-mode=accented');
  const tintWith = !(await page.isDisabled('#phone-tint')) && (await src()).includes('tint=');
  // On an older system the accented rendering and its tint are left out of the query: the host
  // would refuse the picture otherwise.
  await page.selectOption('#phone-os-version', below);
  await shown(page, 'widget-systemSmall', `os-version=${below}`);
  const older = await src();
  const offered = await page.$eval('#phone-rendering-mode option[value=accented]', (o) => !o.disabled);
  check(tintBefore && tintWith && !older.includes('rendering-mode') && !older.includes('tint=') &&
      !offered && await page.isDisabled('#phone-tint'),
    `tint only with the accented rendering, and neither on system ${below} (below ${accented.atLeast})`);
  await page.selectOption('#phone-os-version', table.settings['os-version']);

  // A value that would be markup is shown as text.
  await page.fill('#phone-time-zone', '<img src=x id=injected>');
  await page.press('#phone-time-zone', 'Tab');
  await until(page, () => document.getElementById('widget-systemSmall').dataset.state === 'failed',
    null, 'the refusal');
  const why = await page.textContent('#widget-systemSmall .why');
  check(why.includes('<img src=x id=injected>') && await page.locator('#injected').count() === 0,
    'a refused value is shown as text, never as markup');

  check(linkOf(page).get('color-scheme') === 'light' && linkOf(page).get('time-zone') === '<img src=x id=injected>',
    'the page\'s address follows its controls');

  // A deep link: the record, the phone and the moment as the address gives them, on a phone
  // without an island.
  const linked = await context.newPage();
  await linked.setViewportSize({ width: 1400, height: 900 });
  linked.on('pageerror', (error) => problems.push(error.message));
  await linked.goto(`${url}?device=4.7&dynamic-type=accessibility1&time-zone=Europe/Moscow` +
    '&now=2026-12-12T09:00:00%2B03:00&record.caloriesConsumed=777');
  await shown(linked, 'widget-systemSmall', 'caloriesConsumed=777');
  await shown(linked, 'activity-lockScreen', '.');
  const controlsShown = await linked.evaluate(() => ['phone-device', 'phone-dynamic-type', 'phone-now',
    'record-caloriesConsumed', 'clock'].map((id) => document.getElementById(id).value));
  const asked = new URLSearchParams((await linked.getAttribute('#widget-systemSmall', 'data-address')).split('?')[1]);
  check(JSON.stringify(controlsShown) === JSON.stringify(['4.7', 'accessibility1', '2026-12-12T09:00:00+03:00', '777', '540']) &&
      asked.get('device') === '4.7' && asked.get('dynamic-type') === 'accessibility1' && asked.get('now') === '2026-12-12T09:00:00+03:00',
    `a deep link sets the controls and the pictures (${controlsShown})`);
  for (const p of ['expanded', 'compact', 'minimal']) {
    await until(linked, (id) => document.getElementById(id).dataset.state === 'failed', `activity-${p}`, `${p} refused`);
  }
  // No picture shown that did not load: a refused one is hidden, not a broken image.
  const broken = () => linked.evaluate(() => [...document.images].filter((i) => i.getClientRects().length > 0 &&
    !(i.complete && i.naturalWidth > 0)).map((i) => i.closest('figure').id));
  const islandWhy = await linked.textContent('#activity-expanded .why');
  const brokenIslandless = await broken();
  check(islandWhy.includes('Dynamic Island') && brokenIslandless.length === 0,
    `a phone without an island shows the reason and no broken picture (${brokenIslandless})`);

  // The time slider steps the clock over the day shown, in the zone's own offset.
  const stepClock = async (minutes) => {
    await linked.$eval('#clock', (clock, m) => {
      clock.value = String(m);
      clock.dispatchEvent(new Event('change'));
    }, minutes);
    return linked.inputValue('#phone-now');
  };
  const evening = await stepClock(18 * 60);
  await shown(linked, 'widget-systemSmall', 'now=2026-12-12T18%3A00%3A00%2B03%3A00');
  await linked.fill('#phone-time-zone', 'America/New_York');
  await linked.press('#phone-time-zone', 'Tab');
  const noon = await stepClock(12 * 60 + 15);
  await shown(linked, 'widget-systemSmall', 'time-zone=America%2FNew_York');
  check(evening === '2026-12-12T18:00:00+03:00' && noon === '2026-12-12T12:15:00-05:00' &&
      linkOf(linked).get('now') === noon, `the time slider steps the clock over the day (${evening}, ${noon})`);

  // A second setup beside the first, with its own text size, kept in the address.
  await linked.check('#compare');
  await shown(linked, 'b-widget-systemSmall', 'dynamic-type=accessibility1');
  await linked.selectOption('#b-phone-dynamic-type', 'xSmall');
  await shown(linked, 'b-widget-systemSmall', 'dynamic-type=xSmall');
  const pair = [await pictureOf(linked, 'widget-systemSmall'), await pictureOf(linked, 'b-widget-systemSmall')];
  const bAsked = new URLSearchParams((await linked.getAttribute('#b-widget-systemSmall', 'data-address')).split('?')[1]);
  check(pair[0].pixels !== pair[1].pixels && bAsked.get('now') === noon && bAsked.get('device') === '4.7' &&
      await linked.isVisible('#b-widget-systemSmall'), 'two setups side by side, the second with its own text size at the same moment');
  await linked.reload();
  await shown(linked, 'b-widget-systemSmall', 'dynamic-type=xSmall');
  await shown(linked, 'widget-systemSmall', 'dynamic-type=accessibility1');
  const width = await linked.evaluate(() => document.documentElement.scrollWidth);
  const brokenCompared = await broken();
  check(await linked.isChecked('#compare') && brokenCompared.length === 0 && width <= 1400,
    `its address brings both setups back, in a 1,400-px window (${width} px)`);
  await linked.close();

  const outside = requested.filter((u) => new URL(u).origin !== origin);
  check(requested.length > 0 && outside.length === 0,
    `all ${requested.length} requests went to ${origin}` + (outside.length ? `; not: ${outside.join(' ')}` : ''));
  check(problems.length === 0, 'no script errors' + (problems.length ? `: ${problems.join('; ')}` : ''));

  await context.close();
  context = null;
  const exited = new Promise((resolve) => server.once('exit', (code) => resolve(code)));
  server.kill('SIGINT');
  check(await exited === 0, 'the server stops cleanly on SIGINT');
} catch (error) {
  await fail(error.stack || String(error));
}
clearTimeout(limit);
await cleanup();
process.exit(failures === 0 ? 0 : 1);
