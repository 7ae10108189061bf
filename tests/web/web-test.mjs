// Plays the browser build in Debian's Chromium (headless, WebGL on its software
// rasteriser), served by a plain static server on 127.0.0.1:
//   - the download's compressed size against its budget, and the first title frame's time
//     and the frame time during play printed against theirs (timings never fail the run);
//   - the title and a cleaning screen against the desktop renderer's picture of the same
//     moment (the page runs stepped: the test says when each frame runs), the cleaning
//     screen's pictures decoded by the browser ahead of need;
//   - a whole cleaning visit played by real mouse events at the tools' positions, read
//     from the game's node tree, with the host messages the page received;
//   - the stored progress kept across a reload;
//   - the frame time during play against the desktop build's on this machine (the same
//     drag of a tool on both).
// Ends with "N passed, N failed"; skips (exit 0) only where Chromium cannot start.
import { chromium } from 'playwright-core';
import { spawn, spawnSync } from 'node:child_process';
import readline from 'node:readline';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const site = process.env.MOLARIX_WEB_DIR || path.join(repo, 'build-web/web');
const desktop = process.env.MOLARIX_BINARY || path.join(repo, 'build/molarix');
const SIZE = { width: 768, height: 1024 };
const SEED = 7;
const BUDGET = { downloadBytes: 8 * 1024 * 1024, firstFrameMs: 2000, frameRatio: 1.5 };

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}
// A timing against its budget: printed, never a failure (a loaded machine is slower).
function budget(name, within, detail) {
  console.log(`BUDGET ${within ? 'within' : 'OVER'} ${name}: ${detail}`);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

// ---- the game in the page ----
const game = {
  find: (page, texture) => page.evaluate((t) => JSON.parse(
    Module.ccall('molarix_web_find', 'string', ['string', 'string'], [t, ''])), texture),
  tree: (page) => page.evaluate(() => JSON.parse(Module.ccall('molarix_web_tree', 'string', [], []))),
  step: (page, frames) => page.evaluate((n) => Module._molarix_web_step(n), frames),
  set: (page, key, type, value) => page.evaluate(([k, t, v]) =>
    Module.ccall('molarix_web_set', 'number', ['string', 'string', 'string'], [k, t, v]),
  [key, type, String(value)]),
  store: (page) => page.evaluate(() => JSON.parse(Module.ccall('molarix_web_store', 'string', [], []))),
  messages: (page) => page.evaluate(() => window.molarixMessages.slice()),
};

function walk(node, visit, parent = null) {
  visit(node, parent);
  for (const child of node.children || []) walk(child, visit, node);
}
function screenClass(tree) {
  let name = '';
  walk(tree, (n) => { if (!name && n.class) name = n.class; });
  return name;
}
// The shown node with `texture` (and its children), from the whole tree.
function shownWithChildren(tree, texture) {
  let found = null;
  walk(tree, (n) => { if (!found && n.texture === texture && n.shown) found = n; });
  return found;
}
function centre(node) { return { x: node.center[0], y: node.center[1] }; }
// The middle of the part of a node's box that lies on the surface (a tube runs out of
// the window's bottom edge).
function visibleCentre(node) {
  const [x, y, w, h] = node.rect;
  const x0 = Math.max(0, x), y0 = Math.max(0, y);
  const x1 = Math.min(SIZE.width, x + w), y1 = Math.min(SIZE.height, y + h);
  return { x: (x0 + x1) / 2, y: (y0 + y1) / 2 };
}

async function waitForStart(page) {
  await page.waitForFunction(() => window.Module && Module.calledRun &&
    !document.getElementById('loading'), null, { timeout: 30000 });
}

// Mouse input at surface positions: the canvas's box turns them into page positions.
async function pointer(page) {
  const box = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, scale: r.width / c.width };
  });
  const at = (p) => [box.left + p.x * box.scale, box.top + p.y * box.scale];
  return {
    async down(p) { await page.mouse.move(...at(p)); await page.mouse.down(); await game.step(page, 1); },
    async move(p) { await page.mouse.move(...at(p)); await game.step(page, 1); },
    async up() { await page.mouse.up(); await game.step(page, 1); },
    async tap(p) { await this.down(p); await this.up(); },
  };
}

// Drags `texture`'s tool so that its child `tipTexture` sits on the point `target()`
// gives, then rubs it there for `moves` frames, one move a frame.
async function workTool(page, finger, texture, heldTexture, target, moves) {
  const tool = shownWithChildren(await game.tree(page), texture);
  if (!tool) return false;
  const grab = visibleCentre(tool);
  await finger.down(grab);
  let at = { x: grab.x + 3, y: grab.y - 3 };
  await finger.move(at);
  const held = shownWithChildren(await game.tree(page), heldTexture) ||
    shownWithChildren(await game.tree(page), texture);
  const tip = held && (held.children || []).find((c) => c.texture === 'black_container.png');
  const tipAt = tip ? centre(tip) : centre(held || tool);
  const offset = { x: tipAt.x - at.x, y: tipAt.y - at.y };
  const goal = target(await game.tree(page));
  const aim = { x: goal.x - offset.x, y: goal.y - offset.y };
  if (process.env.MOLARIX_WEB_DEBUG) console.log(texture, { grab, tipAt, offset, goal, aim, tip: !!tip });
  for (let i = 1; i <= 12; i++) {
    await finger.move({ x: at.x + (aim.x - at.x) * i / 12, y: at.y + (aim.y - at.y) * i / 12 });
  }
  at = aim;
  for (let i = 0; i < moves; i++) {
    await finger.move({ x: at.x + (i % 2 ? 6 : -6), y: at.y + ((i >> 1) % 2 ? 4 : -4) });
  }
  await finger.up();
  return true;
}

// ---- the desktop build's picture of the same moment ----
function desktopScreenshot(commands, out) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'molarix-desktop-'));
  const lines = [{ cmd: 'launch', width: SIZE.width, height: SIZE.height }, ...commands,
    { cmd: 'screenshot', path: out }, { cmd: 'quit' }].map((c) => JSON.stringify(c)).join('\n');
  const r = spawnSync(desktop, ['--driver', '--seed', String(SEED), '--data-dir', data],
    { input: lines + '\n', encoding: 'utf8', timeout: 60000,
      env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' } });
  fs.rmSync(data, { recursive: true, force: true });
  return r.status === 0 && fs.existsSync(out);
}

// The frame time during play, measured the same way on both builds: the drilling
// screen opened afresh, its tools settled in the tray, then the drill dragged from the
// tray onto the mouth one move a frame (every frame differs, so neither build can skip
// one). Milliseconds per frame over the drag, its drawing finished.
const PLAY = { settleFrames: 90, dragFrames: 120, runs: 3 };
function mouthOf(tree) {
  let m = null;
  walk(tree, (n) => { if (!m && n.shown && /^mouth-\d\.png$/.test(n.texture)) m = n; });
  return m;
}

// The desktop build drawing into a real window (under Xvfb when there is no display).
async function desktopPlay() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'molarix-desktop-'));
  const args = ['--driver', '--window', '--size', `${SIZE.width}x${SIZE.height}`, '--seed', String(SEED), '--data-dir', data];
  const child = process.env.DISPLAY ? spawn(desktop, args) : spawn('xvfb-run', ['-a', desktop, ...args]);
  child.stderr.resume();
  const answers = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const send = async (command) => {
    child.stdin.write(JSON.stringify(command) + '\n');
    const { value } = await answers.next();
    return value ? JSON.parse(value) : { ok: false };
  };
  const close = () => { child.stdin.end(); child.kill(); fs.rmSync(data, { recursive: true, force: true }); };
  if (!(await send({ cmd: 'launch', width: SIZE.width, height: SIZE.height })).ok) { close(); return null; }
  return {
    close,
    async drag() {
      await send({ cmd: 'open', screen: 'drill' });
      await send({ cmd: 'step', frames: PLAY.settleFrames });
      const tool = ((await send({ cmd: 'find', texture: 'drill.png' })).nodes || []).find((n) => n.shown);
      const mouth = mouthOf((await send({ cmd: 'tree' })).tree || {});
      if (!tool || !mouth) return null;
      const t = performance.now();
      const r = await send({ cmd: 'drag', from: tool.center, to: mouth.center, steps: PLAY.dragFrames });
      return r.ok ? (performance.now() - t) / (PLAY.dragFrames + 1) : null;
    },
  };
}

// The same in the page: real mouse events on the canvas, one game frame after each.
// The drag starts once the browser has decoded the pictures the screen loads ahead (the
// desktop's decoding threads are done with them by then), so that both time play.
async function webPlay(page) {
  await page.evaluate((frames) => {
    Module.ccall('molarix_web_open', 'number', ['string'], ['drill']);
    Module._molarix_web_step(frames);
  }, PLAY.settleFrames);
  await page.waitForFunction(() => JSON.parse(Module.ccall('molarix_web_pictures', 'string', [], [])).decoding === 0,
    null, { polling: 20, timeout: 15000 }).catch(() => {});
  return page.evaluate(({ dragFrames }) => {
    const tool = JSON.parse(Module.ccall('molarix_web_find', 'string', ['string', 'string'], ['drill.png', ''])).find((n) => n.shown);
    let mouth = null;
    const walk = (n) => { if (!mouth && n.shown && /^mouth-\d\.png$/.test(n.texture)) mouth = n; (n.children || []).forEach(walk); };
    walk(JSON.parse(Module.ccall('molarix_web_tree', 'string', [], [])));
    if (!tool || !mouth) return null;
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const k = box.width / canvas.width;
    const mouse = (type, [x, y], target) => target.dispatchEvent(new MouseEvent(type,
      { bubbles: true, button: 0, buttons: 1, clientX: box.left + x * k, clientY: box.top + y * k }));
    const [from, to] = [tool.center, mouth.center];
    const gl = canvas.getContext('webgl');
    const px = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    const t = performance.now();
    mouse('mousedown', from, canvas);
    let held = false;
    for (let i = 1; i <= dragFrames; i++) {
      Module._molarix_web_step(1);
      mouse('mousemove', [from[0] + (to[0] - from[0]) * i / dragFrames, from[1] + (to[1] - from[1]) * i / dragFrames], document);
      if (i === 2) held = !JSON.parse(Module.ccall('molarix_web_find', 'string', ['string', 'string'], ['drill.png', ''])).some((n) => n.shown);
    }
    Module._molarix_web_step(1);
    mouse('mouseup', to, document);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);  // waits for the drawing
    return held ? (performance.now() - t) / (dragFrames + 1) : null;  // the drill was not picked up
  }, PLAY);
}

// The drawing context taken away and given back, as a phone does to a page in the
// background, then one frame drawn; false where the browser cannot do it on request.
function loseAndRestoreContext(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById('canvas');
    const ext = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
    if (!ext) return false;
    const lost = new Promise((ok) => canvas.addEventListener('webglcontextlost', ok, { once: true }));
    const back = new Promise((ok) => canvas.addEventListener('webglcontextrestored', () => ok(true), { once: true }));
    ext.loseContext();
    await lost;
    await new Promise((ok) => setTimeout(ok, 0));  // the browser allows it back once the event is over
    ext.restoreContext();
    const given = await Promise.race([back, new Promise((ok) => setTimeout(() => ok(false), 10000))]);
    Module._molarix_web_step(1);
    return given;
  }).catch(() => false);
}

// Fraction of pixels that differ by more than 48 in a channel, and the mean difference,
// over the whole pictures or over `rect` ([x, y, w, h]) of them.
async function compare(page, pngA, pngB, rect = null) {
  const a = fs.readFileSync(pngA).toString('base64');
  const b = fs.readFileSync(pngB).toString('base64');
  return page.evaluate(async ([a, b, rect]) => {
    const load = (d) => new Promise((ok) => { const i = new Image(); i.onload = () => ok(i); i.src = 'data:image/png;base64,' + d; });
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    const [x, y, w, h] = rect ? rect.map(Math.round) : [0, 0, Math.min(ia.width, ib.width), Math.min(ia.height, ib.height)];
    const pixels = (img) => { const c = document.createElement('canvas'); c.width = w; c.height = h; const g = c.getContext('2d'); g.drawImage(img, x, y, w, h, 0, 0, w, h); return g.getImageData(0, 0, w, h).data; };
    const pa = pixels(ia), pb = pixels(ib);
    let far = 0, sum = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) { const d = Math.abs(pa[i + k] - pb[i + k]); sum += d; worst = Math.max(worst, d); }
      if (worst > 48) far++;
    }
    return { far: far / (w * h), mean: sum / (w * h * 3), size: [ia.width, ia.height, ib.width, ib.height] };
  }, [a, b, rect]);
}

// The lines of dark text in `rect` of a picture: for each run of rows with ink, its box
// [left, top, right, bottom]. Two renderers' fonts differ in their pixels, not in where
// a line of text begins and ends.
async function textLines(page, png, rect) {
  const data = fs.readFileSync(png).toString('base64');
  return page.evaluate(async ([data, [x, y, w, h]]) => {
    const img = await new Promise((ok) => { const i = new Image(); i.onload = () => ok(i); i.src = 'data:image/png;base64,' + data; });
    const c = document.createElement('canvas'); c.width = w; c.height = h;
    const g = c.getContext('2d'); g.drawImage(img, x, y, w, h, 0, 0, w, h);
    const p = g.getImageData(0, 0, w, h).data;
    const lines = [];
    let line = null;
    for (let row = 0; row < h; row++) {
      let left = w, right = -1;
      for (let col = 0; col < w; col++) {
        const k = (row * w + col) * 4;
        if (255 - Math.min(p[k], p[k + 1], p[k + 2]) > 128) { left = Math.min(left, col); right = col; }
      }
      if (right < 0) { line = null; continue; }
      if (!line) lines.push(line = [left + x, row + y, right + x, row + y]);
      line[0] = Math.min(line[0], left + x); line[2] = Math.max(line[2], right + x); line[3] = row + y;
    }
    return lines;
  }, [data, rect]);
}
// Whether two lists of text lines match within `slack` pixels on every side.
const sameLines = (a, b, slack) => a.length === b.length &&
  a.every((line, i) => line.every((v, k) => Math.abs(v - b[i][k]) <= slack));

async function canvasShot(page, out) {
  const box = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }; });
  await page.screenshot({ path: out, clip: box });
}

function gzipSize(dir) {
  let total = 0;
  for (const f of fs.readdirSync(dir)) {
    const p = path.join(dir, f);
    if (fs.statSync(p).isFile()) total += zlib.gzipSync(fs.readFileSync(p), { level: 9 }).length;
  }
  return total;
}

// The cleaning visit's set-up: patient 1 past the diagnosis and the first visit.
const CLEANING_KEYS = [['char1Diag', 'bool', false], ['playingFirst', 'bool', false], ['mouthNumber', 'int', 3]];

async function main() {
  const executablePath = findChromium();
  if (!executablePath) { console.log('SKIP web test: no chromium on PATH (apt-get install chromium)'); return 0; }
  if (!fs.existsSync(path.join(site, 'molarix.wasm'))) {
    console.log(`FAIL no browser build in ${site}: run scripts/build-web.sh`); return 1;
  }
  let browser;
  try {
    browser = await chromium.launch({ executablePath, headless: true, args: [
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic'] });
  } catch (e) {
    console.log(`SKIP web test: chromium cannot start here (${e.message.split('\n')[0]})`); return 0;
  }
  const requests = [];
  const clicks = [];
  let clickArrived = () => {};
  const firstClick = new Promise((resolve) => { clickArrived = resolve; });
  // A promotion feed of two apps, served from the page's own origin (a browser fetches
  // another origin only where that server allows it), and the click report it logs.
  const routes = {
    '/cpp.php': (req, res) => {
      const base = `http://${req.headers.host}`;
      const game = (name, text) => `<game><name>${name}</name><url>https://apps.molarix.example/${name.replace(/ /g, '-')}</url>` +
        `<promotext>${text}</promotext><image>${base}/icon.png</image></game>`;
      res.writeHead(200, { 'Content-Type': 'text/xml' });
      res.end(`<?xml version="1.0"?><xml><games>${game('Brushy Bear', 'Brush every tooth.')}${game('Puddle Jumpers', 'Splash with frogs.')}</games></xml>`);
    },
    '/download.php': (req, res) => { clicks.push(req.url); clickArrived(); res.writeHead(200).end('ok'); },
  };
  const { server, url } = await serve(site, 0, (req, status, bytes) => requests.push({ path: req.url, status, bytes }), routes);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'molarix-web-'));
  try {
    // 1. Budgets: the download and the first title frame, running on its own clock.
    const context = await browser.newContext({ viewport: SIZE, deviceScaleFactor: 1 });
    let page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url + '/molarix.html');
    await page.waitForFunction(() => window.Module && Module.molarixFirstFrame, null, { timeout: 30000 });
    const firstFrame = await page.evaluate(() => Module.molarixFirstFrame);
    budget('first title frame', firstFrame <= BUDGET.firstFrameMs, `${firstFrame.toFixed(0)} ms after the page started loading (budget ${BUDGET.firstFrameMs} ms)`);
    const download = gzipSize(site);
    check('whole download, compressed', download <= BUDGET.downloadBytes, `${(download / 1048576).toFixed(2)} MB gzip (budget 8 MB)`);
    check('the title screen shows its play button', (await game.find(page, 'play.png')).some((n) => n.shown));
    const sw = await page.evaluate(() => navigator.serviceWorker.ready.then(() => true).catch(() => false));
    check('a service worker keeps the game for offline play', sw);
    await context.close();

    // The parental gate: a link opens only for the right answer, never for random taps.
    const gated = await browser.newContext({ viewport: SIZE, deviceScaleFactor: 1 });
    page = await gated.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    const moreGames = `${url}/more-games-test`;
    await page.goto(url + `/molarix.html?stepped&moreGames=${encodeURIComponent(moreGames)}`);
    await waitForStart(page);
    await game.step(page, 120);
    const gateFinger = await pointer(page);
    const moreButton = (await game.find(page, 'more-apps.png')).find((n) => n.kind === 'MenuItem' && n.shown);
    const gateShown = () => page.evaluate(() => !document.getElementById('gate').hidden);
    await gateFinger.tap(centre(moreButton));
    const question = await page.textContent('#gate-question');
    check('the more-games button asks a grown-up first', await gateShown(), question);
    // The right answer, read off the question as a grown-up would.
    const answer = await page.evaluate((q) => {
      const ones = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven', 'twelve', 'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen', 'nineteen'];
      const tens = ['', '', 'twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety'];
      const m = q.match(/the number (\w+) hundred(?: and ([\w-]+))?\./);
      let n = ones.indexOf(m[1]) * 100;
      if (m[2]) { const [t, o] = m[2].split('-'); n += tens.includes(t) && tens.indexOf(t) > 1 ? tens.indexOf(t) * 10 + (o ? ones.indexOf(o) : 0) : ones.indexOf(t); }
      return String(n);
    }, question);
    const popup = gated.waitForEvent('page', { timeout: 5000 }).catch(() => null);
    for (const digit of answer) await page.click(`#gate-pad button:text-is("${digit}")`);
    const link = await popup;
    check('the right answer opens the more-games link', link !== null && link.url() === moreGames, link ? link.url() : 'nothing opened');
    // 10,000 random taps on the gate's keys, the gate opened again whenever it closes.
    const monkey = await page.evaluate(() => {
      let opens = 0;
      window.open = () => { opens++; return null; };
      const keys = () => [...document.querySelectorAll('#gate button')];
      let gates = 0;
      for (let i = 0; i < 10000; i++) {
        if (document.getElementById('gate').hidden) { window.molarixHostMessage('{"calling_method_name":"calMoreGame"}'); gates++; }
        const k = keys().filter((b) => !b.closest('[hidden]'));
        k[Math.floor(Math.random() * k.length)].click();
      }
      return { opens, gates };
    });
    check('10,000 random taps on the parental gate open nothing', monkey.opens === 0, `${monkey.gates} gates shown, ${monkey.opens} links opened`);
    await gated.close();

    // The promotion feed through the browser's fetch: the picked app's picture is saved,
    // and a trip to the background and back shows the popup about 6 s later.
    const promo = await browser.newContext({ viewport: SIZE, deviceScaleFactor: 1 });
    page = await promo.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    if (process.env.MOLARIX_WEB_DEBUG) { page.on('crash', () => console.log('page crashed')); page.on('close', () => console.log('page closed')); page.on('console', (m) => console.log('console', m.text().slice(0, 150))); }
    await page.goto(url + `/molarix.html?stepped&seed=${SEED}&promoServer=${encodeURIComponent(url)}`);
    await waitForStart(page);
    await game.step(page, 60);
    const saved = await page.waitForFunction(() => {
      Module._molarix_web_step(1);  // completions are delivered by the game's frames
      return FS.readdir('/data').find((f) => /^img\d+\.png$/.test(f)) || false;
    }, null, { polling: 20, timeout: 15000 }).then((h) => h.jsonValue()).catch(() => null);
    check('the promotion feed is fetched and its picture saved', saved !== null, saved ||
      `no picture in /data; requests ${requests.filter((r) => !r.path.startsWith('/molarix')).map((r) => r.path.split('?')[0]).join(' ')}; messages ${(await game.messages(page)).map((m) => m.calling_method_name).join(' ')}`);
    const popupShown = async () => (await game.find(page, 'cp_popup_bg.png')).some((n) => n.shown);
    await page.evaluate(() => { Object.defineProperty(document, 'hidden', { configurable: true, get: () => true }); document.dispatchEvent(new Event('visibilitychange')); });
    await page.evaluate(() => { Object.defineProperty(document, 'hidden', { configurable: true, get: () => false }); document.dispatchEvent(new Event('visibilitychange')); });
    await game.step(page, 300);
    const early = await popupShown();
    await game.step(page, 90);
    check('back from the background, the promotion popup shows after 6 s', !early && (await popupShown()));
    // The downloaded picture has no file in the content to be read from again: after the
    // drawing context is lost and given back it is still drawn, not the placeholder.
    await game.step(page, 60);  // the popup has come in whole
    const promoPicture = saved && (await game.find(page, `/data/${saved}`)).find((n) => n.shown);
    if (promoPicture) {
      const before = path.join(tmp, 'promo-before.png'), after = path.join(tmp, 'promo-after.png');
      await canvasShot(page, before);
      const back = await loseAndRestoreContext(page);
      await canvasShot(page, after);
      const d = await compare(page, before, after, promoPicture.rect);
      check('after the drawing context is lost and given back, the downloaded picture is drawn again',
        back && d.far <= 0.02, back ? `${(d.far * 100).toFixed(2)}% of its pixels far off` : 'the browser cannot lose a context on request');
    } else {
      check('after the drawing context is lost and given back, the downloaded picture is drawn again', false,
        `no promotion picture shown${saved ? '' : ' (none saved)'}`);
    }
    const ok = saved && (await game.find(page, 'cp_ok_button.png')).find((n) => n.kind === 'MenuItem' && n.shown);
    if (ok) {
      const promoFinger = await pointer(page);
      await promoFinger.tap(centre(ok));
      await game.step(page, 30);
      const clicked = await page.waitForFunction(() => { Module._molarix_web_step(1); return !document.getElementById('gate').hidden; }, null, { polling: 20, timeout: 5000 }).then(() => true).catch(() => false);
      await Promise.race([firstClick, new Promise((resolve) => setTimeout(resolve, 5000))]);
      const names = (await game.messages(page)).map((m) => m.calling_method_name);
      check('OK asks for the promoted app (behind the parental gate) and reports the click',
        clicked && names.includes('openCrossPromoteApp') && clicks.length === 1, `gate ${clicked}, reports ${clicks.length}: ${clicks[0] || ''}`);
      await page.click('#gate-back');
    } else {
      check('OK asks for the promoted app (behind the parental gate) and reports the click', false, 'no OK button');
    }
    await promo.close();


    // 2. Stepped: the same moments as the desktop renderer.
    const stepped = await browser.newContext({ viewport: SIZE, deviceScaleFactor: 1 });
    page = await stepped.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url + `/molarix.html?stepped&seed=${SEED}`);
    await waitForStart(page);
    await game.step(page, 60);
    const webTitle = path.join(tmp, 'web-title.png'), deskTitle = path.join(tmp, 'desktop-title.png');
    await canvasShot(page, webTitle);
    if (desktopScreenshot([{ cmd: 'step', frames: 60 }], deskTitle)) {
      const d = await compare(page, webTitle, deskTitle);
      check('title matches the desktop picture', d.far <= 0.02 && d.mean <= 4,
        `${(d.far * 100).toFixed(2)}% of pixels far off, mean difference ${d.mean.toFixed(2)}`);
    } else {
      check('title matches the desktop picture', false, `no desktop screenshot from ${desktop}`);
    }

    // The drawing context taken away and given back, as a phone does to a page in the
    // background: the next frame is the desktop's picture of it again.
    const lostAndBack = await loseAndRestoreContext(page);
    const webBack = path.join(tmp, 'web-back.png'), deskBack = path.join(tmp, 'desktop-back.png');
    await canvasShot(page, webBack);
    if (lostAndBack && desktopScreenshot([{ cmd: 'step', frames: 61 }], deskBack)) {
      const d = await compare(page, webBack, deskBack);
      check('after the drawing context is lost and given back, the game draws again', d.far <= 0.02 && d.mean <= 4,
        `${(d.far * 100).toFixed(2)}% of pixels far off, mean difference ${d.mean.toFixed(2)}`);
    } else {
      check('after the drawing context is lost and given back, the game draws again', false,
        lostAndBack ? `no desktop screenshot from ${desktop}` : 'the browser cannot lose a context on request');
    }

    // 3. A cleaning visit by mouse.
    for (const [k, t, v] of CLEANING_KEYS) await game.set(page, k, t, v);
    const finger = await pointer(page);
    const play = (await game.find(page, 'play.png')).find((n) => n.kind === 'MenuItem' && n.shown);
    await finger.tap(centre(play));
    await game.step(page, 90);
    check('play leads to the selection', screenClass(await game.tree(page)) === 'BraceSelection', screenClass(await game.tree(page)));
    // The selection loads the next screens' pictures ahead: the browser decodes them off
    // the game's thread, and the cleaning screen below is drawn from them.
    const pictures = await page.waitForFunction(() => {
      const p = JSON.parse(Module.ccall('molarix_web_pictures', 'string', [], []));
      return p.decoding === 0 && p;
    }, null, { polling: 20, timeout: 15000 }).then((h) => h.jsonValue()).catch(() => null);
    check('the browser decodes the pictures of the screens ahead off the game\'s thread', pictures && pictures.delivered > 0,
      pictures ? `${pictures.delivered} pictures from the browser's decoder` : 'still decoding after 15 s');
    const patient = (await game.find(page, 'Dadezu.png')).find((n) => n.shown);
    await finger.tap(centre(patient));
    await game.step(page, 180);
    check('patient 1 past the first visit gets the cleaning', screenClass(await game.tree(page)) === 'CleanBrace', screenClass(await game.tree(page)));

    const webClean = path.join(tmp, 'web-clean.png'), deskClean = path.join(tmp, 'desktop-clean.png');
    await canvasShot(page, webClean);
    const deskCommands = [{ cmd: 'step', frames: 60 },
      ...CLEANING_KEYS.map(([key, type, value]) => ({ cmd: 'set', key, type, value })),
      { cmd: 'touch', phase: 'began', x: play.center[0], y: play.center[1] }, { cmd: 'step', frames: 1 },
      { cmd: 'touch', phase: 'ended', x: play.center[0], y: play.center[1] }, { cmd: 'step', frames: 91 },
      { cmd: 'touch', phase: 'began', x: patient.center[0], y: patient.center[1] }, { cmd: 'step', frames: 1 },
      { cmd: 'touch', phase: 'ended', x: patient.center[0], y: patient.center[1] }, { cmd: 'step', frames: 181 }];
    if (desktopScreenshot(deskCommands, deskClean)) {
      const d = await compare(page, webClean, deskClean);
      check('cleaning screen matches the desktop picture', d.far <= 0.02 && d.mean <= 4,
        `${(d.far * 100).toFixed(2)}% of pixels far off, mean difference ${d.mean.toFixed(2)}`);
    } else {
      check('cleaning screen matches the desktop picture', false, `no desktop screenshot from ${desktop}`);
    }

    const mouthCentre = (tree) => { let m = null; walk(tree, (n) => { if (!m && n.shown && /^mouth-\d\.png$/.test(n.texture)) m = n; }); return centre(m); };
    const overlay = (texture) => (tree) => { const n = shownWithChildren(tree, texture); return n ? centre(n) : mouthCentre(tree); };
    await workTool(page, finger, 'tray-brush.png', 'brush-character.png', mouthCentre, 210);
    const foam = shownWithChildren(await game.tree(page), 'brush-foam.png');
    check('brushing builds up the foam', foam && foam.opacity >= 200, `foam opacity ${foam && foam.opacity}`);
    await game.step(page, 90);
    await workTool(page, finger, 'water-hose.png', 'water-hose.png', overlay('brush-foam.png'), 80);
    const drool = shownWithChildren(await game.tree(page), 'water-drool.png');
    check('the hose rinses the foam away', drool && drool.opacity >= 200, `water opacity ${drool && drool.opacity}`);
    await game.step(page, 90);
    await workTool(page, finger, 'water-sucking.png', 'water-sucking.png', overlay('water-drool.png'), 4);
    let left = '';
    for (let i = 0; i < 20 && left !== 'DrillBrace'; i++) { await game.step(page, 30); left = screenClass(await game.tree(page)); }
    check('the sucked-up water ends the visit: on to the drilling', left === 'DrillBrace', left);

    const messages = await game.messages(page);
    const names = messages.map((m) => `${m.calling_method_name}${m.calling_method_params && m.calling_method_params.screenName ? ' ' + m.calling_method_params.screenName : ''}`);
    check('the page received the screens\' host messages',
      ['startFlurry Molarix - Splash', 'startFlurry Molarix - BraceSelection', 'startFlurry Molarix - CleanBrace', 'finishFlurry Molarix -CleanBrace '].every((n) => names.includes(n)),
      names.filter((n) => n.includes('Flurry')).join(', '));

    // 4. Frame time during play, against the desktop build's, runs taken in turn.
    const deskPlay = await desktopPlay();
    const ratios = [];
    const webMs = [], deskMs = [];
    for (let run = 0; deskPlay && run < PLAY.runs; run++) {
      const w = await webPlay(page), d = await deskPlay.drag();
      if (w && d) { webMs.push(w); deskMs.push(d); ratios.push(w / d); }
    }
    if (deskPlay) deskPlay.close();
    const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    if (ratios.length) {
      budget('frame time during play', median(ratios) <= BUDGET.frameRatio,
        `dragging the drill: ${median(webMs).toFixed(2)} ms in the browser, ${median(deskMs).toFixed(2)} ms on the desktop (${median(ratios).toFixed(2)}x, runs ${ratios.map((r) => r.toFixed(2)).join(' ')}; budget ${BUDGET.frameRatio}x)`);
    } else {
      budget('frame time during play', false, 'no figure: the drag could not be played on both builds');
    }

    // The diagnosis note, typed letter by letter: half way through and once typed, its
    // lines begin and end where the desktop's do (each letter is wider than the slack).
    const noteArea = [Math.round(0.12 * SIZE.width), Math.round(0.37 * SIZE.height),
      Math.round(0.76 * SIZE.width), Math.round(0.2 * SIZE.height)];
    await page.evaluate(() => Module.ccall('molarix_web_open', 'number', ['string'], ['diagnosis']));
    let noteFrames = 0;
    for (const [moment, frames] of [['half way through its typing', 760], ['once typed', 1010]]) {
      await game.step(page, frames - noteFrames);
      noteFrames = frames;
      const webNote = path.join(tmp, `web-note-${frames}.png`), deskNote = path.join(tmp, `desktop-note-${frames}.png`);
      await canvasShot(page, webNote);
      const name = `the diagnosis note ${moment} stands where the desktop's does`;
      if (desktopScreenshot([{ cmd: 'set', key: 'characerSelect', type: 'int', value: 1 },
        { cmd: 'open', screen: 'diagnosis' }, { cmd: 'step', frames }], deskNote)) {
        const [w, d] = [await textLines(page, webNote, noteArea), await textLines(page, deskNote, noteArea)];
        check(name, d.length > 0 && sameLines(w, d, 3), `lines in the browser ${JSON.stringify(w)}, on the desktop ${JSON.stringify(d)}`);
      } else {
        check(name, false, `no desktop screenshot from ${desktop}`);
      }
    }

    // 5. The stored progress survives a reload.
    await page.evaluate(() => new Promise((ok) => FS.syncfs(false, () => ok())));
    await page.reload();
    await waitForStart(page);
    const store = await game.store(page);
    check('the stored progress is kept across a reload', store.characerSelect === '1' && store.playingFirst === 'false' && store.mouthNumber === '3',
      `characerSelect ${store.characerSelect}, playingFirst ${store.playingFirst}, mouthNumber ${store.mouthNumber}`);
    check('no script error on the page', errors.length === 0, errors.slice(0, 3).join(' | '));
    await stepped.close();
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

process.exit(await main());
