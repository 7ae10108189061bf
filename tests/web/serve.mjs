// A plain static file server for the browser build, on 127.0.0.1 only.
//   node serve.mjs [DIR] [PORT]   (defaults: build-web/web, 8080)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.css': 'text/css',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

// Serves `dir` on 127.0.0.1:`port` (0: any free port); resolves to { server, url }.
// `routes` maps a path to a handler (req, res) that answers it instead of a file.
export function serve(dir, port = 0, onRequest = () => {}, routes = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (routes[url.pathname]) { routes[url.pathname](req, res); onRequest(req, 200, 0); return; }
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(root + path.sep) && file !== root) { res.writeHead(403).end(); return; }
    if (file === root) file = path.join(root, 'molarix.html');
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404).end('not found'); onRequest(req, 404, 0); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size, 'Cache-Control': 'no-cache' });
      fs.createReadStream(file).pipe(res);
      onRequest(req, 200, st.size);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () =>
    resolve({ server, url: `http://127.0.0.1:${server.address().port}` })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const dir = process.argv[2] || path.join(here, '../../build-web/web');
  const { url } = await serve(dir, Number(process.argv[3] || 8080));
  console.log(`Molarix in the browser: ${url}/molarix.html`);
}
