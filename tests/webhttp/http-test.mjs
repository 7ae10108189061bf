// Runs the HTTP client's browser page (HttpPage.cpp, built by scripts/build-web.sh into
// build-web/cmake/http-page) in Debian's Chromium against a server on 127.0.0.1 with
// the routes it asks for, and prints its findings. Ends with "N passed, N failed";
// skips (exit 0) only where Chromium cannot start.
import { chromium } from '../web/node_modules/playwright-core/index.mjs';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const dir = process.env.MOLARIX_HTTP_PAGE_DIR || path.join(here, '../../build-web/cmake/http-page');

async function main() {
  const executablePath = process.env.CHROMIUM ||
    ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
  if (!executablePath) { console.log('SKIP http page: no chromium'); return 0; }
  if (!fs.existsSync(path.join(dir, 'http.wasm'))) {
    console.log(`FAIL no http page in ${dir}: run scripts/build-web.sh`); return 1;
  }
  // "/slow" sends its headers and the start of its body, and the rest only when the
  // page has gone (the test's end).
  const held = [];
  let holding = () => {};
  const routes = {
    '/hello': (req, res) => res.writeHead(200, { 'Content-Type': 'text/plain' }).end('hello, molarix'),
    '/missing': (req, res) => res.writeHead(404).end('no such thing'),
    '/big': (req, res) => res.writeHead(200).end('x'.repeat(4096)),
    '/slow': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.write('la', () => { if (req.url.includes('held')) holding(); });
      held.push(res);
    },
  };
  const { server, url } = await serve(dir, 0, () => {}, routes);
  let browser;
  try {
    browser = await chromium.launch({ executablePath, headless: true,
      args: ['--no-first-run', '--disable-background-networking', '--disable-component-update'] });
  } catch (e) {
    console.log(`SKIP http page: chromium cannot start here (${e.message.split('\n')[0]})`);
    server.close(); return 0;
  }
  let passed = 0, failed = 0;
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    holding = () => page.evaluate(() => { window.httpServerHolds = true; }).catch(() => {});
    await page.goto(`${url}/http.html`);
    await page.waitForFunction(() => window.httpFindings !== undefined,
      null, { timeout: 30000 }).catch(() => {});
    const findings = await page.evaluate(() => window.httpFindings || '');
    const lines = findings.split('\n').filter(Boolean);
    lines.push(errors.length === 0 ? 'PASS no script error on the page'
      : `FAIL no script error on the page: ${errors.join(' | ')}`);
    if (findings === '') lines.push('FAIL the page reported its findings: it did not finish');
    for (const line of lines) {
      console.log(line);
      if (line.startsWith('PASS')) passed++; else failed++;
    }
  } finally {
    await browser.close();
    for (const res of held) res.end('te');
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

process.exit(await main());
