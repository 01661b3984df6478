// Browser tests of the dating page: Debian's Chromium, driven by
// puppeteer-core, against the built site served on 127.0.0.1.  The page's
// results are compared with the native `arven` run on the same input.
//
// Environment: ARVEN_SITE (the built site, build-wasm/site), ARVEN_TOOL (the
// native arven), ARVEN_SCREENSHOTS (where the screenshots go).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import puppeteer from 'puppeteer-core';

const SITE = process.env.ARVEN_SITE;
const TOOL = process.env.ARVEN_TOOL;
const SHOTS = process.env.ARVEN_SCREENSHOTS;
assert.ok(SITE && TOOL && SHOTS, 'ARVEN_SITE, ARVEN_TOOL and ARVEN_SCREENSHOTS must be set');

const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

let server, origin, browser, scratch;
const consoleErrors = [];
const foreignRequests = [];

// Runs the native tool in the scratch folder (which holds the bundled
// coefficient file under the name the page gives it); returns its output and
// status.
function arven(args) {
  try {
    return { status: 0, stdout: execFileSync(TOOL, args, { cwd: scratch, encoding: 'utf8', stdio: 'pipe' }), stderr: '' };
  } catch (e) {
    return { status: e.status, stdout: e.stdout, stderr: e.stderr };
  }
}

// The first line of the tool's diagnostic without its "arven: error: " prefix.
function diagnostic(args) {
  const run = arven(args);
  assert.notEqual(run.status, 0, `arven ${args.join(' ')} should fail`);
  return run.stderr.split('\n')[0].replace(/^arven: error: /, '');
}

async function openPage(width = 1200, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('blob:' + origin + '/') && !url.startsWith('data:')) {
      foreignRequests.push(url);
    }
  });
  await page.goto(origin + '/');
  await page.waitForSelector('body[data-ready=true]', { timeout: 20000 });
  return page;
}

// Fills the form's fields (the others emptied), closed sections too, and
// sends it.
async function submit(page, fields) {
  const global = await page.$eval('body', (b) => b.dataset.kind === 'global');
  const ids = ['lat', 'lon', 'dec', 'inc', 'a95', 'from', 'to', 'step',
    ...(global ? ['f', 'fError', 'sigmaDec', 'sigmaInc', 'sigmaF'] : [])];
  await page.evaluate((ids, fields) => {
    for (const id of ids) {
      const input = document.getElementById(id);
      input.value = fields[id] ?? '';
      input.dispatchEvent(new Event('input'));
    }
  }, ids, fields);
  const before = await page.$eval('#result', (e) => e.dataset.ready || '');
  await page.click('#date-button');
  // Either a new result with its files or the field errors appear.
  await page.waitForFunction((b) => {
    const r = document.getElementById('result');
    const done = !r.hidden && r.dataset.ready !== b && r.dataset.files === r.dataset.ready;
    return done || document.querySelector('[aria-invalid=true]');
  }, { timeout: 20000 }, before);
}

function dateArgs(fields) {
  const args = ['date'];
  const option = { fError: 'f-error' };
  for (const key of ['lat', 'lon', 'from', 'to', 'step', 'dec', 'inc', 'a95', 'f', 'fError']) {
    if (fields[key] !== undefined) args.push('--' + (option[key] || key), fields[key]);
  }
  return args;
}

async function blobText(page, selector) {
  return page.$eval(selector, (a) => fetch(a.href).then((r) => r.text()));
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'arven-page-'));
  fs.copyFileSync(path.join(SITE, 'ARV_coeff_00.inp'), path.join(scratch, 'ARV_coeff_00.inp'));
  server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', SITE],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  origin = await new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = seen.match(/port (\d+)/);
      if (m) resolve(`http://127.0.0.1:${m[1]}`);
    });
    server.on('exit', () => reject(new Error('the static server ended: ' + seen)));
  });
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'arven-chromium-')),
    args: CHROMIUM_FLAGS,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test('a typed dating gives the intervals and the density table of arven date', async () => {
  const page = await openPage();
  const cases = [
    { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' },
    { lat: '41.9', lon: '12.5', dec: '-2.0', inc: '55', a95: '3' },
    { lat: '52.5', lon: '13.4', dec: '-8.5', inc: '70.2', a95: '1.8', from: '1000', to: '1900', step: '2' },
    // far from the model at every epoch: dated all the same, with the warnings
    { lat: '48.85', lon: '2.35', dec: '150', inc: '-30', a95: '2' },
  ];
  for (const fields of cases) {
    await submit(page, fields);
    const summary = arven([...dateArgs(fields), '--coef', 'ARV_coeff_00.inp', '--out', 'arven-date.csv',
      '--svg', 'arven-date.svg']);
    assert.equal(summary.status, 0, summary.stderr);
    const lines = summary.stdout.split('\n');
    const interval = (name) => lines.find((l) => l.trim().startsWith(name + ':')).split(':')[1].trim();
    assert.equal(await page.$eval('#hpd-combined', (e) => e.textContent), interval('combined'));
    assert.equal(await page.$eval('#hpd-dec', (e) => e.textContent), interval('declination'));
    assert.equal(await page.$eval('#hpd-inc', (e) => e.textContent), interval('inclination'));
    assert.equal(await page.$eval('#summary', (e) => e.textContent), summary.stdout);
    assert.match(await page.$eval('#hpd-combined', (e) => e.textContent), /^\d+( BC| AD)? - \d+ (BC|AD)/);
    // The downloads are the files arven wrote, byte for byte.
    assert.equal(await blobText(page, '#download-csv'), fs.readFileSync(path.join(scratch, 'arven-date.csv'), 'utf8'));
    assert.equal(await blobText(page, '#download-svg'), fs.readFileSync(path.join(scratch, 'arven-date.svg'), 'utf8'));
    // The warnings, mode and median shown are those of the tool's summary.
    const warnings = lines.filter((l) => l.startsWith('warning: ')).map((l) => `Warning: ${l.slice(9)}.`);
    assert.equal(await page.$eval('#far-warning', (e) => e.textContent), warnings.join(' '));
    const best = summary.stdout.match(/combined density: mode (\S+ [AB][DC]), median (\S+ [AB][DC])\n/);
    assert.ok(best, summary.stdout);
    assert.equal(await page.$eval('#combined-mode', (e) => e.textContent), best[1]);
    assert.equal(await page.$eval('#combined-median', (e) => e.textContent), best[2]);
  }
  await page.close();
});

test('a dating against a global model, with intensity, gives the intervals of arven date --model', async () => {
  const page = await openPage();
  await page.click('#model-arch10k');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('ARCH10k.1') &&
    !document.getElementById('date-button').disabled);
  const cases = [
    { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5', f: '60', fError: '3' },
    // outside the regional model's cap: a global model covers it; an intensity alone
    { lat: '35.0', lon: '135.8', f: '45', fError: '2', from: '-1000', to: '1000' },
  ];
  for (const fields of cases) {
    await submit(page, fields);
    const run = arven(['date', '--model', 'ARCH10k.1', ...dateArgs(fields).slice(1), '--out', 'arven-date.csv']);
    assert.equal(run.status, 0, run.stderr);
    const lines = run.stdout.split('\n');
    const interval = (name) => lines.find((l) => l.trim().startsWith(name + ':')).split(':')[1].trim();
    assert.equal(await page.$eval('#hpd-combined', (e) => e.textContent), interval('combined'));
    assert.equal(await page.$eval('#hpd-f', (e) => e.textContent), interval('intensity'));
    assert.equal(await page.$eval('#summary', (e) => e.textContent), run.stdout);
    // A global model's map is the whole Earth: the site is marked, in Japan too.
    assert.notEqual(await page.$eval('#map circle.marker', (e) => e.style.display), 'none', fields.lon);
    // ... with the whole Earth's coastlines under it (the regional map holds Europe's alone).
    const coasts = await page.$$eval('#map polyline.coast', (lines) => lines.map((l) => l.getAttribute('points')));
    assert.ok(coasts.length > 300, `${coasts.length} coastlines`);
    // The density table is the tool's, but for where the model file lies.
    const own = (text) => text.split('\n').filter((l) => !l.startsWith('# model file: '));
    assert.deepEqual(own(await blobText(page, '#download-csv')), own(fs.readFileSync(path.join(scratch, 'arven-date.csv'), 'utf8')));
  }
  // One interval format on the page for every model, the tool's.
  const format = /^(\d+( BC| AD)?( \(range start\))? - \d+ (BC|AD)( \(range end\))? \(\d+\.\d %\)(, |$))+$/;
  assert.match(await page.$eval('#hpd-combined', (e) => e.textContent), format);
  // The page draws the curves and densities itself (the tool draws none for global models).
  assert.equal(await page.$$eval('#global-picture polyline', (p) => p.length), 3, 'F curve, F and combined densities');
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, 'page-global.png'), fullPage: true });
  // The legend stays legible at phone width: 12 px or more, each colour at 4.5:1 or more against white.
  await page.setViewport({ width: 390, height: 800 });
  const legend = await page.$$eval('#picture-legend li', (items) => items.map((li) => {
    const style = getComputedStyle(li);
    return { size: parseFloat(style.fontSize), rgb: style.color.match(/\d+/g).slice(0, 3).map(Number) };
  }));
  const luminance = (rgb) => rgb.map((c) => c / 255).map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
    .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  assert.equal(legend.length, 2, 'intensity and combined');
  for (const item of legend) {
    assert.ok(item.size >= 12, `legend at ${item.size} px`);
    assert.ok(1.05 / (luminance(item.rgb) + 0.05) >= 4.5, `legend colour ${item.rgb}`);
  }
  await page.screenshot({ path: path.join(SHOTS, 'page-global-phone.png'), fullPage: true });
  await page.setViewport({ width: 1200, height: 900 });
  // Years before 1 AD typed as BC: the same dating as the tool's signed years.
  const bc = { lat: '48.85', lon: '2.35', f: '55', fError: '2', from: '1001 BC', to: '1000 AD', step: '5' };
  await submit(page, bc);
  const bcRun = arven(['date', '--model', 'ARCH10k.1', ...dateArgs({ ...bc, from: '-1000', to: '1000' }).slice(1)]);
  assert.equal(bcRun.status, 0, bcRun.stderr);
  assert.equal(await page.$eval('#summary', (e) => e.textContent), bcRun.stdout);
  assert.match(await page.$eval('#command', (e) => e.textContent), / --from -1000 --to 1000 --step 5 /);
  assert.match(await page.$eval('#hpd-combined', (e) => e.textContent), / BC/);
  const years = await page.$$eval('#global-picture text.middle', (ts) => ts.map((t) => t.textContent).filter((t) => t !== 'Epoch'));
  assert.ok(years.length > 3 && years.every((t) => /^\d+ (BC|AD)$/.test(t)) && years.includes('1 BC'), years.join('|'));
  // The errors of the intensity and of a stated model uncertainty, in words for a form, by their fields.
  const wrong = [
    [{ f: '-60', fError: '3' }, 'f', 'The intensity must be a positive number of microtesla'],
    [{ f: '2000', fError: '3' }, 'f', 'The intensity must be a positive number of microtesla, at most 1000'],
    [{ f: '60', fError: '3', sigmaDec: '-1' }, 'sigmaDec',
      'The model uncertainty of the declination must be zero or a positive number of degrees'],
  ];
  for (const [values, field, message] of wrong) {
    await page.$eval('#intensity-fields details', (d) => { d.open = false; });
    await submit(page, { lat: '48.85', lon: '2.35', ...values });
    assert.equal(await page.$eval(`#${field}-error`, (e) => e.textContent), message);
    assert.equal(await page.evaluate(() => document.activeElement.id), field);
    assert.equal(await page.$eval(`#${field}`, (e) => e.closest('details') === null || e.closest('details').open), true);
    assert.equal(await page.$eval('#result', (e) => e.hidden), true);
  }
  await page.close();
});

test('each model with published uncertainties dates in the page as arven date --model does', async () => {
  const page = await openPage();
  const models = [['#model-archkalmag14k', 'ArchKalmag14k.r'], ['#model-shadif14k', 'SHA.DIF.14k'],
    ['#model-bigmudi4k', 'BIGMUDI4k.1'], ['#model-shawq2k', 'SHAWQ2k']];
  const fields = { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5', f: '60', fError: '3', from: '0', to: '1900' };
  for (const [radio, name] of models) {
    await page.click(radio);
    await page.waitForFunction((n) => document.getElementById('status').textContent.includes(n) &&
      !document.getElementById('date-button').disabled, {}, name);
    await submit(page, fields);
    const run = arven(['date', '--model', name, ...dateArgs(fields).slice(1)]);
    assert.equal(run.status, 0, run.stderr);
    // The model's own errors enter the dating: the summary says so, and no
    // warning of intervals that ignore them.
    assert.doesNotMatch(run.stdout, /ignore the model's own error/, name);
    const lines = run.stdout.split('\n');
    const interval = (which) => lines.find((l) => l.trim().startsWith(which + ':')).split(':')[1].trim();
    assert.equal(await page.$eval('#hpd-combined', (e) => e.textContent), interval('combined'), name);
    assert.equal(await page.$eval('#hpd-f', (e) => e.textContent), interval('intensity'), name);
    assert.equal(await page.$eval('#summary', (e) => e.textContent), run.stdout, name);
  }
  await page.close();
});

test('reference curves chosen from disk date in the page as arven date --curve-inc/--curve-f does', async () => {
  const curvesDir = new URL('../arven/curves/', import.meta.url).pathname;
  for (const name of ['Bulgaria_I.ref', 'Bulgaria_F.ref', 'Bulgaria_D.ref']) {
    fs.copyFileSync(path.join(curvesDir, name), path.join(scratch, name));
  }
  const page = await openPage();
  await page.click('#model-curves');
  await (await page.$('#curveInc')).uploadFile(path.join(scratch, 'Bulgaria_I.ref'));
  await (await page.$('#curveF')).uploadFile(path.join(scratch, 'Bulgaria_F.ref'));
  await page.waitForFunction(() => document.getElementById('curves-info').textContent.includes('Bulgaria_F.ref'));
  for (const id of ['curveLat', 'curveLon']) await page.$eval('#' + id, (e) => { e.value = ''; });
  await page.type('#curveLat', '42.7');
  await page.type('#curveLon', '23.3');
  const fields = { lat: '43.2', lon: '27.9', dec: '5', inc: '60', a95: '3', f: '60', fError: '3', from: '-1000', to: '1800' };
  await submit(page, fields);
  const run = arven(['date', '--curve-inc', 'Bulgaria_I.ref', '--curve-f', 'Bulgaria_F.ref', '--curve-site', '42.7,23.3',
    ...dateArgs(fields).slice(1)]);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(await page.$eval('#summary', (e) => e.textContent), run.stdout);
  const lines = run.stdout.split('\n');
  const interval = (which) => lines.find((l) => l.trim().startsWith(which + ':')).split(':')[1].trim();
  assert.equal(await page.$eval('#hpd-combined', (e) => e.textContent), interval('combined'));
  assert.equal(await page.$eval('#hpd-f', (e) => e.textContent), interval('intensity'));
  // A curve with no measurement to date is refused; the message goes once the request is whole.
  await submit(page, { lat: '43.2', lon: '27.9', dec: '5', inc: '60', a95: '3' });
  assert.equal(await page.$eval('#curveUse-error', (e) => e.textContent), 'An intensity curve dates an intensity: ' +
    'give the intensity and its error, or leave the curve out');
  assert.equal(await page.$eval('#result', (e) => e.hidden), true);
  await submit(page, fields);
  assert.equal(await page.$eval('#curveUse-error', (e) => e.textContent), '');
  assert.equal(await page.$eval('#result', (e) => e.hidden), false);
  // A curve file the reader refuses is reported as arven reports it, and
  // no result stays on the screen.
  await (await page.$('#curveDec')).uploadFile(path.join(scratch, 'Bulgaria_D.ref'));
  await page.waitForFunction(() => document.getElementById('curves-error').textContent !== '');
  assert.equal(await page.$eval('#curves-error', (e) => e.textContent),
    diagnostic(['date', '--curve-inc', 'Bulgaria_I.ref', '--curve-dec', 'Bulgaria_D.ref', '--curve-f', 'Bulgaria_F.ref',
      '--lat', '43.2', '--lon', '27.9', '--f', '60', '--f-error', '3']));
  assert.equal(await page.$eval('#result', (e) => e.hidden), true);
  await page.close();
});

test('every wrong field shows the form\'s words beside it, opens its section, takes the focus and dates nothing', async () => {
  const page = await openPage();
  const good = { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' };
  const span = 'must lie between 1 BC and 1900 AD, the span that can be dated';
  const year = 'must be a year such as 500 BC, 1200 AD or -499 (astronomical, 0 = 1 BC), not';
  const cases = [
    { values: { inc: '95' }, slot: 'inc', focus: 'inc', message: 'The inclination must lie strictly between -90 and 90 degrees' },
    { values: { a95: '0' }, slot: 'a95', focus: 'a95', message: 'The alpha95 must lie strictly between 0 and 180 degrees' },
    { values: { lat: '91' }, slot: 'lat', focus: 'lat', message: 'The latitude must lie between -90 and 90 degrees' },
    { values: { dec: 'abc' }, slot: 'dec', focus: 'dec', message: 'The declination must be a number of degrees, not \'abc\'' },
    { values: { lon: '1e999' }, slot: 'lon', focus: 'lon', message: 'The longitude must be a number of degrees, not \'1e999\'' },
    { values: { dec: '' }, slot: 'dec', focus: 'dec', message: 'Give the declination' },
    { values: { lat: '10', lon: '100' }, slot: 'site', focus: 'lat',
      message: 'The site lies outside the area the regional model covers (within 40 degrees of 45 N, 8 E): choose a ' +
        'site nearer the middle of Europe, or a global model' },
    { values: { step: '0' }, slot: 'step', focus: 'step', message: 'The step must be a positive number of years' },
    { values: { step: '-5' }, slot: 'step', focus: 'step', message: 'The step must be a positive number of years' },
    { values: { step: '0.0000001' }, slot: 'step', focus: 'step',
      message: 'The step gives 19000000001 epochs, more than 200001: choose a longer step or a shorter range' },
    { values: { from: 'x' }, slot: 'from', focus: 'from', message: `The first epoch ${year} 'x'` },
    { values: { to: 'abc' }, slot: 'to', focus: 'to', message: `The last epoch ${year} 'abc'` },
    { values: { from: '1500', to: '1000' }, slot: 'from', focus: 'from',
      message: 'The first epoch (1500 AD) must not be after the last (1000 AD)' },
    { values: { from: '3000 BC' }, slot: 'from', focus: 'from', message: `The first epoch ${span}` },
    { values: { to: '2500' }, slot: 'to', focus: 'to', message: `The last epoch ${span}` },
    { values: { from: 'x', inc: '95' }, slot: 'inc', focus: 'inc',   // the first wrong field in the form takes the focus
      message: 'The inclination must lie strictly between -90 and 90 degrees' },
  ];
  for (const c of cases) {
    // A dating on the screen first: a wrong form must take it away.
    await submit(page, good);
    assert.equal(await page.$eval('#result', (e) => e.hidden), false);
    await page.$eval('#epochs', (d) => { d.open = false; });
    await submit(page, { ...good, ...c.values });
    const label = JSON.stringify(c.values);
    assert.equal(await page.$eval(`#${c.slot}-error`, (e) => e.textContent), c.message, label);
    assert.equal(await page.$eval('#result', (e) => e.hidden), true, 'no result is shown: ' + label);
    assert.equal(await page.evaluate(() => document.activeElement.id), c.focus, label);
    // The field is marked, its section open, and its description holds the message.
    const field = await page.$eval('#' + c.focus, (e) => ({
      invalid: e.getAttribute('aria-invalid'),
      open: !e.closest('details') || e.closest('details').open,
      described: e.getAttribute('aria-describedby').split(' ').map((id) => document.getElementById(id).textContent).join(' '),
    }));
    assert.deepEqual([field.invalid, field.open], ['true', true], label);
    assert.ok(field.described.includes(c.message), `${label}: ${field.described}`);
  }
  // A wrong step and range end beside their fields, at desktop and phone width.
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.setViewport({ width: 1280, height: 900 });
  await submit(page, { ...good, from: '500 BC', to: 'abc', step: '0' });
  await page.screenshot({ path: path.join(SHOTS, 'page-errors.png'), fullPage: true });
  await page.setViewport({ width: 390, height: 800 });
  await page.screenshot({ path: path.join(SHOTS, 'page-errors-phone.png'), fullPage: true });
  await page.setViewport({ width: 1200, height: 900 });
  // A site outside the model's area is said once, not also as a warning below the fields.
  await submit(page, { ...good, lat: '10', lon: '100' });
  assert.equal(await page.$eval('#region-warning', (e) => e.textContent), '');
  // The same rule keeps the command line's words there.
  assert.equal(diagnostic([...dateArgs({ ...good, inc: '95' }), '--coef', 'ARV_coeff_00.inp']),
    '--inc: \'95\' lies outside (-90, 90)');
  await page.close();
});

test('a dating no epoch fits says so first, and a wide alpha95 is warned of beside its field', async () => {
  const page = await openPage();
  await submit(page, { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' });
  assert.equal(await page.$eval('#result-heading', (e) => e.textContent), 'Dating');
  assert.equal(await page.$eval('#headline', (e) => e.textContent), '');
  assert.equal(await page.$eval('#a95-warning', (e) => e.textContent), '');
  for (const fields of [{ lat: '48.85', lon: '2.35', dec: '120', inc: '-20', a95: '2' },
    { lat: '48.85', lon: '2.35', dec: '150', inc: '-30', a95: '2' }]) {
    await submit(page, fields);
    assert.equal(await page.$eval('#result-heading', (e) => e.textContent), 'No epoch fits this measurement');
    const headline = await page.$eval('#headline', (e) => e.textContent);
    assert.match(headline, /^No epoch fits the measurement: even at the best epoch it differs from the model by a chi-square of [\d.]+ \(p (< 1e-15|= [\d.e-]+), below 0.001\)/);
    // The headline comes before the intervals, which follow under it as no date.
    assert.equal(await page.evaluate(() => Boolean(document.getElementById('headline').compareDocumentPosition(
      document.getElementById('intervals')) & Node.DOCUMENT_POSITION_FOLLOWING)), true);
    assert.match(await page.$eval('#intervals caption', (e) => e.textContent), /not a date/);
    await page.waitForFunction(() => document.getElementById('dating-picture').alt.startsWith('No epoch fits'));
  }
  fs.mkdirSync(SHOTS, { recursive: true });
  for (const [width, name] of [[1280, 'page-incompatible.png'], [390, 'page-incompatible-phone.png']]) {
    await page.setViewport({ width, height: 900 });
    await page.screenshot({ path: path.join(SHOTS, name), fullPage: true });
  }
  await page.setViewport({ width: 1200, height: 900 });
  // A site outside the region the model is meant for: said at the top of the result.
  await submit(page, { lat: '70', lon: '2', dec: '5', inc: '62', a95: '2.5' });
  assert.match(await page.$eval('#far-warning', (e) => e.textContent), /^The site lies outside the region the model is meant for/);
  // The picture's text alternative keeps the demonstration coefficients' caveat.
  assert.match(await page.$eval('#dating-picture', (e) => e.alt), /demonstration coefficients/);
  await submit(page, { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '179' });
  assert.match(await page.$eval('#a95-warning', (e) => e.textContent), /^An alpha95 of 179 degrees is above the 20 degrees/);
  assert.ok((await page.$eval('#a95', (e) => e.getAttribute('aria-describedby'))).includes('a95-warning'));
  await page.close();
});

test('a click on the map sets the site; the map also takes the arrow keys', async () => {
  const page = await openPage();
  // The region's corners on the screen are found from the drawn rectangle.
  await page.$eval('#map', (e) => e.scrollIntoView());
  const box = await page.$eval('#map .region', (r) => {
    const b = r.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  // 15 W to 30 E, 60 N to 35 N: the point at 12.5 E, 45 N.
  const x = box.left + box.width * (12.5 + 15) / 45;
  const y = box.top + box.height * (60 - 45) / 25;
  await page.mouse.click(x, y);
  const lat = Number(await page.$eval('#lat', (e) => e.value));
  const lon = Number(await page.$eval('#lon', (e) => e.value));
  assert.ok(Math.abs(lat - 45) < 0.1 && Math.abs(lon - 12.5) < 0.1, `clicked site ${lat}, ${lon}`);
  assert.equal(await page.$eval('#region-warning', (e) => e.textContent), '');

  await page.focus('#map');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.$eval('#lon', (e) => e.value), (lon + 0.1).toFixed(2));
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.up('Shift');
  assert.equal(await page.$eval('#lat', (e) => e.value), (lat + 1).toFixed(2));

  // The site moved by keyboard is announced.
  assert.equal(await page.$eval('#map-site', (e) => e.getAttribute('aria-live')), 'polite');
  assert.equal(await page.$eval('#map-site', (e) => e.textContent),
    `Site: latitude ${(lat + 1).toFixed(2)}, longitude ${(lon + 0.1).toFixed(2)}.`);

  // Near the map's edge, outside the region the model is meant for: shown and announced.
  await page.mouse.click(box.left + box.width + 2, box.top + box.height / 2);
  assert.match(await page.$eval('#region-warning', (e) => e.textContent), /outside the region the model is meant for/);
  assert.match(await page.$eval('#map-site', (e) => e.textContent), /outside the region the model is meant for/);

  // The labels are drawn over the coastlines; the prime meridian is 0 degrees, neither east nor west.
  for (const radio of ['#model-bundled', '#model-arch10k']) {
    await page.click(radio);
    const order = await page.$$eval('#map svg > *', (es) => {
      const names = es.map((e) => e.getAttribute('class'));
      return { lastCoast: names.lastIndexOf('coast'), firstLabel: names.indexOf('label') };
    });
    assert.ok(order.firstLabel > order.lastCoast, JSON.stringify(order));
    const labels = await page.$$eval('#map .label', (ls) => ls.map((l) => l.textContent));
    assert.ok(labels.includes('0\u00b0') && !labels.some((l) => /^0\u00b0[EWNS]/.test(l)), labels.join(' '));
  }
  await page.close();
});

test('a downloaded reference curve equals the file arven writes', async () => {
  const page = await openPage();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'arven-downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const fields = { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5', from: '1000', to: '1500' };
  await submit(page, fields);
  const run = arven(['curve', '--lat', '48.85', '--lon', '2.35', '--from', '1000', '--to', '1500',
    '--format', 'chronomodel', '--out', 'arven-curve', '--coef', 'ARV_coeff_00.inp']);
  assert.equal(run.status, 0, run.stderr);
  for (const component of ['dec', 'inc']) {
    await page.click(`#download-ref-${component}`);
    const name = `arven-curve_${{ dec: 'D', inc: 'I' }[component]}.ref`;
    const saved = path.join(downloads, name);
    for (let i = 0; i < 200 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 50));
    assert.equal(fs.readFileSync(saved, 'utf8'), fs.readFileSync(path.join(scratch, name), 'utf8'));
  }
  await page.close();
});

test('a coefficient file from disk is read in the page, and a broken one is reported as arven reports it', async () => {
  const page = await openPage();
  const broken = path.join(scratch, 'broken.inp');
  fs.writeFileSync(broken, '1.0 2.0\n3.0 x 5.0\n');
  const input = await page.$('#coef');
  await input.uploadFile(broken);
  await page.waitForFunction(() => document.getElementById('coef-error').textContent !== '');
  assert.equal(await page.$eval('#coef-error', (e) => e.textContent),
    diagnostic(['curve', '--lat', '48', '--lon', '2', '--coef', 'broken.inp']));
  await submit(page, { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' });
  assert.equal(await page.$eval('#result', (e) => e.hidden), true, 'no dating without a readable file');

  // A good file under another name: its name and checksum enter the provenance.
  const own = path.join(scratch, 'own.inp');
  fs.copyFileSync(path.join(scratch, 'ARV_coeff_00.inp'), own);
  await input.uploadFile(own);
  await page.waitForFunction(() => document.getElementById('coef-info').textContent !== '');
  await submit(page, { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' });
  arven(['date', '--lat', '48.85', '--lon', '2.35', '--dec', '5', '--inc', '62', '--a95', '2.5', '--coef', 'own.inp',
    '--out', 'arven-date.csv', '--svg', 'arven-date.svg']);
  assert.equal(await blobText(page, '#download-csv'), fs.readFileSync(path.join(scratch, 'arven-date.csv'), 'utf8'));

  // A second, broken file (cut short) takes the earlier result away at once;
  // its error stays, Date included, until another file or model is chosen.
  const cut = path.join(scratch, 'cut.inp');
  fs.writeFileSync(cut, fs.readFileSync(own, 'utf8').slice(0, 40000));
  await input.uploadFile(cut);
  await page.waitForFunction(() => document.getElementById('coef-error').textContent !== '');
  const cutError = diagnostic(['curve', '--lat', '48', '--lon', '2', '--coef', 'cut.inp']);
  assert.equal(await page.$eval('#coef-error', (e) => e.textContent), cutError);
  assert.equal(await page.$eval('#result', (e) => e.hidden), true, 'the earlier result is gone');
  assert.equal(await page.$eval('#command', (e) => e.textContent.includes('own.inp')), false);
  await page.click('#date-button');
  assert.equal(await page.$eval('#coef-error', (e) => e.textContent), cutError);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'coef');
  assert.equal(await page.$eval('#result', (e) => e.hidden), true);
  await page.click('#model-bundled');
  assert.equal(await page.$eval('#coef-error', (e) => e.textContent), '');
  // Back to the file: it is read again and says again what is wrong with it.
  await page.click('#model-file');
  await page.waitForFunction(() => document.getElementById('coef-error').textContent !== '');
  assert.equal(await page.$eval('#coef-error', (e) => e.textContent), cutError);
  await page.close();
});

test('every form field has a label, and the page reflows at phone width and 400 % zoom', async () => {
  const page = await openPage(1280, 900);
  const unlabelled = await page.$$eval('input', (es) => es.filter((e) => e.labels.length === 0).map((e) => e.id));
  assert.deepEqual(unlabelled, []);
  await submit(page, { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' });
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, 'page-desktop.png'), fullPage: true });
  // 320 CSS pixels wide is a 1280-pixel window at 400 % zoom.
  for (const [width, name] of [[390, 'page-phone.png'], [320, null]]) {
    await page.setViewport({ width, height: 800 });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `no sideways scrolling at ${width} px (overflow ${overflow} px)`);
    // The dating picture fits the screen rather than being cut at the right.
    const rights = await page.$$eval('figure img, figure svg',
      (es) => es.filter((e) => e.getClientRects().length > 0).map((e) => e.getBoundingClientRect().right));
    assert.ok(rights.length > 0 && rights.every((r) => r <= width), `the picture fits at ${width} px: ${rights}`);
    // The picture's legend stays in the page's type size.
    const sizes = await page.$$eval('#regional-legend li', (items) => items.map((li) => li.getClientRects().length > 0 &&
      parseFloat(getComputedStyle(li).fontSize)));
    assert.ok(sizes.length === 6 && sizes.every((size) => size >= 12), `legend at ${sizes} px`);
    if (name) await page.screenshot({ path: path.join(SHOTS, name), fullPage: true });
  }
  await page.close();
});

test('after one visit the page works offline; opened from disk it says what to do', async () => {
  // A server of its own, stopped halfway: nothing can then come from the network.
  const own = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', SITE],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve) => {
    let seen = '';
    own.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = seen.match(/port (\d+)/);
      if (m) resolve(`http://localhost:${m[1]}/`);
    });
  });
  const page = await browser.newPage();
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  try {
    await page.goto(address);
    await page.waitForSelector('body[data-ready=true]', { timeout: 20000 });
    // The service worker holds the page, its code and every bundled model once it is active.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    own.kill();
    await new Promise((resolve) => own.on('exit', resolve));
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForSelector('body[data-ready=true]', { timeout: 20000 });
    await submit(page, { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5' });
    assert.match(await page.$eval('#hpd-combined', (e) => e.textContent), / AD/);
    await page.click('#model-cals10k');
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('Ready: global model CALS10k.2'),
      { timeout: 20000 });
    // A model the store lacks (dropped here, and from the browser's cache) cannot come: the page says
    // why and what to do.
    await page.evaluate(async () => {
      for (const name of await caches.keys()) await (await caches.open(name)).delete('shawq2k_c.dat');
    });
    await (await page.createCDPSession()).send('Network.clearBrowserCache');
    await page.click('#model-shawq2k');
    await page.waitForFunction(() => document.getElementById('model-error').textContent !== '');
    assert.match(await page.$eval('#model-error', (e) => e.textContent),
      /^The global model SHAWQ2k could not be fetched: the network cannot be reached .* Connect to the network/);
  } finally {
    own.kill();
    await page.close();
  }
  // Opened from disk: a clear message, not "Failed to fetch".
  const disk = await browser.newPage();
  await disk.goto('file://' + path.join(SITE, 'index.html'));
  await disk.waitForFunction(() => document.getElementById('start-error').textContent !== '');
  assert.match(await disk.$eval('#start-error', (e) => e.textContent), /opened from disk.*http:\/\/127\.0\.0\.1:8000\//);
  assert.doesNotMatch(await disk.$eval('#status', (e) => e.textContent), /Failed to fetch/);
  await disk.close();
});

test('no console error and no request outside the local server', () => {
  assert.deepEqual(consoleErrors, []);
  assert.deepEqual(foreignRequests, []);
});
