// The service worker: keeps the game's files so that it installs to a home screen and
// plays offline. Each file comes from the network when there is one (so a new build is
// seen at once) and from the cache when there is none.
const CACHE = 'molarix-v1';
const FILES = ['molarix.html', 'molarix.js', 'molarix.wasm', 'molarix.data', 'page.js',
  'page.css', 'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  const kept = FILES.some((f) => url.pathname.endsWith('/' + f));
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok && kept) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })));
});
