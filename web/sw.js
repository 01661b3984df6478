// The dating page's service worker: after the first visit it keeps the page,
// its compiled code and every bundled model file, so that the page works
// without a network.  The page's own files are asked of the network first
// (an update is seen at once) and served from the store when it cannot be
// reached; the model files, checked by their checksums and never changed
// under their names, are served from the store first.
'use strict';

const STORE = 'arven-page-1';
const PAGE_FILES = ['./', 'index.html', 'app.js', 'style.css', 'arven_page.js', 'arven_page.wasm'];
const MODEL_FILES = ['ARV_coeff_00.inp', 'ARCH10k.1', 'CALS10k.2',
  'archkalmag14k_t.dat', 'archkalmag14k_c.dat', 'archkalmag14k_ec.dat',
  'shadif14k_t.dat', 'shadif14k_c.dat', 'shadif14k_ec.dat',
  'bigmudi4k1_t.dat', 'bigmudi4k1_c.dat', 'bigmudi4k1_ec.dat',
  'shawq2k_t.dat', 'shawq2k_c.dat', 'shawq2k_ec.dat'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(STORE).then((store) => store.addAll(PAGE_FILES.concat(MODEL_FILES)))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== STORE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The file of the site a request asks for ('index.html' for the page itself), or null.
function siteFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length);
  return name === '' ? './' : name;
}

self.addEventListener('fetch', (event) => {
  const name = siteFile(event.request);
  if (name === null || !(PAGE_FILES.includes(name) || MODEL_FILES.includes(name))) return;
  const stored = () => caches.open(STORE).then((store) => store.match(name)).then((response) => {
    if (!response) throw new TypeError(`${name} is not stored for offline use`);
    return response;
  });
  if (MODEL_FILES.includes(name)) {
    event.respondWith(stored().catch(() => fetch(event.request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(STORE).then((store) => store.put(name, copy));
      }
      return response;
    })));
    return;
  }
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(STORE).then((store) => store.put(name, copy));
    }
    return response;
  }, () => stored()));
});
