// The page's service worker: at its first visit it keeps every file of the page, and from then on
// the page loads from what it kept, with or without a network. Each build of the page has a
// version of its own (the build writes it and the list of files here), so a new build is kept
// anew and the old one dropped.
const kVersion = 'unbuilt';
const kFiles = [];
const kCache = `realbits-${kVersion}`;

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches.keys()
            .then(
                (names) => Promise.all(
                    names.filter((name) => name.startsWith('realbits-') && name !== kCache)
                        .map((name) => caches.delete(name))))
            .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const {request} = event;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(caches.open(kCache)
                          .then((cache) => cache.match(request, {ignoreSearch: true}))
                          .then((kept) => kept ?? fetch(request)));
});
