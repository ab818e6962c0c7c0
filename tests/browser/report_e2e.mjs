// The host's pages opened in headless Chromium: the verify report of a real run, read as a person
// would (the summary and its failing-only filter, the slider between the expected and the actual
// picture, the settings that changed, diffs whose text can be read), and the report, gallery and
// replay pages in a window 1,400 px wide.
//
// Usage: node report_e2e.mjs PATH/TO/quillon-widgets
// Exit 0 when every check holds, 1 on a failure, 77 (skipped) when Chromium is not installed.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const binary = path.resolve(process.argv[2] || 'build/quillon-widgets');
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const browserPath = process.env.QW_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(browserPath)) {
  console.log(`skipped: no Chromium at ${browserPath}`);
  process.exit(77);
}

const limit = setTimeout(() => fail('the test did not end within 90 s'), 90_000);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qw-report-'));
const env = { ...process.env, QUILLON_CONTAINER: path.join(work, 'container'), TZ: 'Europe/Moscow' };
let browser = null;
let failures = 0;

function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

async function cleanup() {
  if (browser) await browser.close().catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
}

async function fail(message) {
  console.error(`FAIL ${message}`);
  await cleanup();
  process.exit(1);
}

// The host's command; a failed verification (exit 1) still leaves its report.
function run(args, okCodes = [0]) {
  try {
    return execFileSync(binary, args, { env, cwd: work, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    if (!okCodes.includes(error.status)) throw new Error(`${args.join(' ')}: ${error.stderr}`);
    return error.stdout;
  }
}

// WCAG's contrast of two CSS colours, each "rgb(r, g, b)" or "rgba(r, g, b, a)".
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

async function widthAt1400(page, url) {
  await page.goto(url);
  return page.evaluate(() => document.documentElement.scrollWidth);
}

try {
  // Two cases recorded, then one of them drawn from another record: one passes, one fails.
  const suite = JSON.parse(fs.readFileSync(path.join(source, 'tests/golden/suite.json'), 'utf8'));
  suite.cases = suite.cases.filter((c) => c.name === 'widget-quarter' || c.name === 'widget-over-goal')
    .map((c) => ({ ...c, families: ['systemSmall'] }));
  fs.writeFileSync(path.join(work, 'suite.json'), JSON.stringify(suite));
  run(['record', 'suite.json', '--golden', 'golden', '--new']);
  suite.cases[0].record.caloriesConsumed += 1200;
  fs.writeFileSync(path.join(work, 'suite.json'), JSON.stringify(suite));
  run(['verify', 'suite.json', '--golden', 'golden', '--report', 'shard'], [1]);

  // What a report may carry besides: the settings that changed, the pictures' sizes, and a case
  // that could not be judged. The page shows them when they are there.
  const reportFile = path.join(work, 'shard/report.json');
  const entries = JSON.parse(fs.readFileSync(reportFile, 'utf8'));
  const failing = entries.find((e) => e.result === 'fail');
  const passing = entries.find((e) => e.result === 'pass');
  check(failing && passing && failing.treeDiff && failing.expected && failing.actual,
    'the run has a passing case and a failing one with pictures and a tree diff');
  failing.changes = [{ setting: 'text size', old: 'large', new: 'accessibility1' }];
  failing.expectedSize = [170, 170];
  failing.actualSize = [170, 170];
  entries.push({ case: 'widget-corrupt', file: 'widget-corrupt-systemSmall', result: 'error',
    why: 'golden/widget-corrupt-systemSmall.png: the expected picture is not a PNG' });
  fs.writeFileSync(reportFile, JSON.stringify(entries));
  run(['report', 'merge', 'shard', '--out', 'merged'], [0, 1]);

  browser = await chromium.launch({ executablePath: browserPath, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'] });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(pathToFileURL(path.join(work, 'merged/index.html')).href);

  // The summary: every case a row that links to its section.
  const rows = await page.$$eval('#summary tbody tr', (trs) => trs.map((tr) => ({
    cells: [...tr.cells].map((c) => c.textContent.trim()),
    target: document.querySelector(tr.querySelector('a').getAttribute('href')) !== null,
  })));
  check(rows.length === entries.length && rows.every((r) => r.target),
    `the summary has a row for each of the ${entries.length} cases, each linking to its case`);
  const errorRow = rows.find((r) => r.cells[0] === 'widget-corrupt-systemSmall');
  check(errorRow && errorRow.cells[1] === 'error' && errorRow.cells[2].includes('not a PNG'),
    'a case that could not be judged shows its result and reason');

  // The filter: with failures, only the failing cases show until it is unticked.
  const visible = () => page.evaluate((file) => [...document.querySelectorAll(`[data-result]`)]
    .filter((e) => e.textContent.includes(file)).map((e) => e.getClientRects().length > 0), passing.file);
  const ticked = await page.isChecked('#failing-only');
  const hidden = await visible();
  await page.uncheck('#failing-only');
  const shownAll = await visible();
  const errorShown = await page.isVisible('tr[data-result=error]');
  check(ticked && hidden.length === 2 && hidden.every((v) => !v) && shownAll.every((v) => v) &&
      errorShown, 'the failing-only filter hides the passing case\'s row and section, and shows them again');

  // The slider: left of the handle the expected picture, right of it the actual one.
  const section = await page.$$eval('#summary a', (as, file) =>
    as.find((a) => a.textContent === file).getAttribute('href'), failing.file);
  const under = async (value, share) => {
    await page.$eval(`${section} .slider input`, (input, v) => {
      input.value = String(v);
      input.dispatchEvent(new Event('input'));
    }, value);
    return page.$eval(`${section} .swipe`, (swipe, share) => {
      const box = swipe.getBoundingClientRect();
      return document.elementFromPoint(box.left + box.width * share, box.top + box.height / 2).className;
    }, share);
  };
  const seen = [await under(0, 0.25), await under(100, 0.75), await under(50, 0.25), await under(50, 0.75)];
  check(JSON.stringify(seen) === JSON.stringify(['actual', 'expected', 'expected', 'actual']),
    `the slider shows the expected picture left of its handle and the actual right of it (${seen})`);
  const figures = await page.$$eval(`${section} .pictures > figure > figcaption`, (fs) => fs.map((f) => f.textContent));
  const changes = await page.$$eval(`${section} ul.changes li`, (ls) => ls.map((l) => l.textContent));
  check(figures.includes('expected · 170×170') && figures.includes('actual · 170×170') &&
      figures.includes('difference') && JSON.stringify(changes) === '["text size large → accessibility1"]',
    'expected, actual and difference side by side, with both sizes and the setting that changed');

  // The diffs: headed, every text of them readable against what it is drawn on, paths short with
  // the full path on hover.
  const headings = await page.$$eval(`${section} h3`, (hs) => hs.map((h) => h.textContent));
  check(headings[0] === 'View tree' && (!failing.layoutDiff || headings[1] === 'Layout'),
    `the diffs are headed (${headings.join(', ')})`);
  const colours = await page.$$eval('ul.diff, ul.diff *', (es) => es.filter((e) =>
    [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim())).map((e) => {
    let back = e;
    while (back && /rgba\(.*, 0\)|transparent/.test(getComputedStyle(back).backgroundColor)) back = back.parentElement;
    return { text: e.textContent.slice(0, 40), color: getComputedStyle(e).color,
      background: getComputedStyle(back || document.body).backgroundColor };
  }));
  const worst = colours.map((c) => ({ ...c, ratio: contrast(c.color, c.background) }))
    .sort((a, b) => a.ratio - b.ratio)[0];
  check(colours.length > 0 && worst.ratio >= 4.5,
    `the diffs' text has a contrast of at least 4.5:1 (lowest ${worst && worst.ratio.toFixed(2)} for "${worst && worst.text}")`);
  const paths = await page.$$eval(`${section} ul.diff .path`, (ps) => ps.map((p) => ({ shown: p.textContent, full: p.title })));
  check(paths.length > 0 && paths.every((p) => p.full.includes(' > ') && p.shown.length < p.full.length &&
      p.full.endsWith(p.shown.split(' › ').pop())),
    `the diffs' paths are shortened with the full path on hover ("${paths[0] && paths[0].shown}")`);

  // The pages fit a window 1,400 px wide.
  const widths = { report: await page.evaluate(() => document.documentElement.scrollWidth) };
  run(['gallery', '--out', 'gallery']);
  widths.gallery = await widthAt1400(page, pathToFileURL(path.join(work, 'gallery/index.html')).href);
  run(['activity', 'replay', path.join(source, 'examples/activity/replay.jsonl'), '--out', 'replay']);
  widths.replay = await widthAt1400(page, pathToFileURL(path.join(work, 'replay/index.html')).href);
  check(Object.values(widths).every((w) => w <= 1400),
    `the report, gallery and replay pages fit 1,400 px (${JSON.stringify(widths)})`);
  check(problems.length === 0, 'no script errors' + (problems.length ? `: ${problems.join('; ')}` : ''));
} catch (error) {
  await fail(error.stack || String(error));
}
clearTimeout(limit);
await cleanup();
process.exit(failures === 0 ? 0 : 1);
