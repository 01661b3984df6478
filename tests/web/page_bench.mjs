// Speed of the dating page (a benchmark, run by hand, not a test):
//   scripts/test-web.sh builds the site and installs the driver; then
//   ARVEN_SITE=build-wasm/site node tests/web/page_bench.mjs
// Reports the time from navigation to a ready page (fresh browser context,
// nothing cached, local server), the time of one dating over 0..1900 AD in
// one-year steps inside the page (the compiled dating alone; through the form
// until the intervals are shown; and until the picture and the downloads are
// ready), and the size of the WebAssembly module.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

const SITE = process.env.ARVEN_SITE ?? 'build-wasm/site';
const LOADS = 15;
const DATINGS = 30;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const range = (xs) => `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}`;

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', SITE],
  { stdio: ['ignore', 'pipe', 'ignore'] });
const origin = await new Promise((resolve) => {
  let seen = '';
  server.stdout.on('data', (c) => { seen += c; const m = seen.match(/port (\d+)/); if (m) resolve(`http://127.0.0.1:${m[1]}`); });
});
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'arven-chromium-')),
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

try {
  const ready = [];
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(origin + '/');
    await page.waitForSelector('body[data-ready=true]');
    ready.push(await page.evaluate(() => performance.getEntriesByName('arven-ready')[0].startTime));
    await context.close();
  }

  const page = await browser.newPage();
  await page.goto(origin + '/');
  await page.waitForSelector('body[data-ready=true]');
  const dating = await page.evaluate(async (n) => {
    const m = await createArvenPage();
    const bytes = new Uint8Array(await (await fetch('ARV_coeff_00.inp')).arrayBuffer());
    const model = m.loadModel('ARV_coeff_00.inp', bytes).model;
    const fields = { lat: '48.85', lon: '2.35', dec: '5', inc: '62', a95: '2.5', from: '0', to: '1900', step: '1' };
    const times = [];
    for (let i = 0; i < n; ++i) {
      const t = performance.now();
      const r = m.date(model, fields);
      times.push(performance.now() - t);
      if (r.errors || r.epochs.length !== 1901) throw new Error('unexpected dating');
    }
    return times;
  }, DATINGS);

  const shown = [];
  const withFiles = [];
  for (const [id, v] of [['dec', '5'], ['inc', '62'], ['a95', '2.5']]) await page.type('#' + id, v);
  for (let i = 0; i < DATINGS; ++i) {
    const [a, b] = await page.evaluate(() => new Promise((resolve) => {
      performance.clearMarks();
      const t = performance.now();
      document.getElementById('date-button').click();
      const poll = () => {
        const files = performance.getEntriesByName('arven-files')[0];
        if (!files) { setTimeout(poll, 1); return; }
        resolve([performance.getEntriesByName('arven-dated')[0].startTime - t, files.startTime - t]);
      };
      poll();
    }));
    shown.push(a);
    withFiles.push(b);
  }

  const wasm = fs.readFileSync(path.join(SITE, 'arven_page.wasm'));
  const loader = fs.readFileSync(path.join(SITE, 'arven_page.js'));
  console.log(`page ready (fresh context, local server, ${LOADS} loads): ${range(ready)}`);
  console.log(`dating 0..1900 AD, 1-year steps, compiled call (${DATINGS} runs): ${range(dating)}`);
  console.log(`dating through the form, intervals shown (${DATINGS} runs): ${range(shown)}`);
  console.log(`  ... until the picture and the downloads are ready: ${range(withFiles)}`);
  console.log(`arven_page.wasm: ${wasm.length} bytes (${zlib.gzipSync(wasm, { level: 9 }).length} gzipped); ` +
    `arven_page.js: ${loader.length} bytes`);
} finally {
  await browser.close();
  server.kill();
}
