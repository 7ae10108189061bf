#!/usr/bin/env node
// The desktop driver's line protocol, played on the browser build: one JSON command per
// line on standard input, one JSON answer per line on standard output. It takes the
// options `molarix --driver` takes (only --seed matters: the page starts on fresh stored
// progress), so that a script written for the desktop driver, such as the contact sheet,
// plays the browser build in Debian's Chromium instead:
//   python3 scripts/contact-sheet.py tests/web/web-driver.mjs OUTDIR 768x1024
// Commands: launch, set, step, touch, drag, find, tree, store, open, screenshot, quit.
// The page runs stepped (frames run only when asked), touches are mouse events on the
// canvas, delivered at the next frame as the page delivers a player's.
import { chromium } from 'playwright-core';
import readline from 'node:readline';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.MOLARIX_WEB_DIR || path.join(here, '../../build-web/web');
const args = process.argv.slice(2);
const seedAt = args.indexOf('--seed');
const seed = seedAt >= 0 ? Number(args[seedAt + 1]) || 0 : 0;
const FRAME = 1 / 60;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
    }
  }
  throw new Error('no chromium on PATH');
}

let browser = null, server = null, page = null, size = { width: 768, height: 1024 };
const pendingSets = [];

async function launch(width, height) {
  const site_ = await serve(site, 0);
  server = site_.server;
  browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--no-first-run'] });
  size = { width, height };
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1 });
  page = await context.newPage();
  page.on('console', (m) => process.stderr.write(`[page] ${m.text()}\n`));
  await page.goto(`${site_.url}/molarix.html?stepped&seed=${seed}`);
  await page.waitForFunction(() => window.Module && Module.calledRun &&
    !document.getElementById('loading'), null, { timeout: 30000 });
  for (const s of pendingSets.splice(0)) await setting(s);
}

const call = (name, ...values) => page.evaluate(([n, v]) =>
  Module.ccall(n, 'string', v.map(() => 'string'), v), [name, values]);
const steps = (frames) => page.evaluate((n) => Module._molarix_web_step(n), frames);
const setting = ({ key, type, value }) => page.evaluate(([k, t, v]) =>
  Module.ccall('molarix_web_set', 'number', ['string', 'string', 'string'], [k, t, v]),
[key, type, typeof value === 'string' ? value : JSON.stringify(value)]);

// A mouse event at a surface position (view coordinates), as a player's pointer.
function mouse(type, x, y) {
  return page.evaluate(([t, x, y]) => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const k = box.width / canvas.width;
    (t === 'mousedown' ? canvas : document).dispatchEvent(new MouseEvent(t, { bubbles: true,
      button: 0, buttons: t === 'mouseup' ? 0 : 1, clientX: box.left + x * k, clientY: box.top + y * k }));
  }, [type, x, y]);
}
const PHASES = { began: 'mousedown', moved: 'mousemove', ended: 'mouseup' };

async function run(c) {
  switch (c.cmd) {
    case 'launch':
      if (!page) await launch(c.width || 768, c.height || 1024);
      return {};
    case 'set':
      if (!page) { pendingSets.push(c); return {}; }
      return (await setting(c)) ? {} : { ok: false, error: `unknown type ${c.type}` };
    case 'step': {
      const frames = c.frames !== undefined ? c.frames : Math.round((c.seconds || 0) / FRAME);
      await steps(frames);
      return {};
    }
    case 'touch':
      if (!PHASES[c.phase]) return { ok: false, error: `unknown phase ${c.phase}` };
      await mouse(PHASES[c.phase], c.x, c.y);
      return {};
    case 'drag': {
      const [from, to] = [c.from, c.to];
      const n = Math.max(1, c.steps || 1);
      await mouse('mousedown', ...from);
      for (let i = 1; i <= n; i++) {
        await steps(1);
        await mouse('mousemove', from[0] + (to[0] - from[0]) * i / n, from[1] + (to[1] - from[1]) * i / n);
      }
      await steps(1);
      await mouse('mouseup', ...to);
      return {};
    }
    case 'find':
      return { nodes: JSON.parse(await call('molarix_web_find', c.texture || '', c.text || '')) };
    case 'tree':
      return { tree: JSON.parse(await call('molarix_web_tree')) };
    case 'store':
      return { store: JSON.parse(await call('molarix_web_store')) };
    case 'open':
      return (await page.evaluate((s) => Module.ccall('molarix_web_open', 'number', ['string'], [s]), c.screen))
        ? {} : { ok: false, error: `no screen named ${c.screen}` };
    case 'screenshot': {
      const clip = await page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      });
      await page.screenshot({ path: c.path, clip });
      return {};
    }
    default:
      return { ok: false, error: `unknown command ${c.cmd}` };
  }
}

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  let c;
  try { c = JSON.parse(line); } catch (e) { console.log(JSON.stringify({ ok: false, error: 'not JSON' })); continue; }
  if (c.cmd === 'quit') break;
  if (c.cmd !== 'launch' && c.cmd !== 'set' && !page) {
    console.log(JSON.stringify({ ok: false, error: 'launch first' }));
    continue;
  }
  try {
    const answer = await run(c);
    console.log(JSON.stringify({ ok: true, ...answer }));
  } catch (e) {
    console.log(JSON.stringify({ ok: false, error: e.message.split('\n')[0] }));
  }
}
console.log(JSON.stringify({ ok: true }));
if (browser) await browser.close();
if (server) server.close();
