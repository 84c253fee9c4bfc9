// The site's service worker. It keeps the files of one release of the site
// in a cache of its own and answers from there first, so that the page
// opens and drills with no network. A new release brings a new worker,
// which the browser finds the next time the page is opened with a network:
// it fills a cache of another name, takes over, and deletes the caches of
// the releases before it, so that the page after that is the new one. It
// never reloads a page: a drill under way goes on as it is.
"use strict";

// The files, as addresses relative to the folder of the site.
const files = @FILES@;
// The name of the cache holds the folder of the site, so that two copies on
// one host (in /stable/ and /beta/, say) keep apart, and the release and a
// digest of all of its files, so that any change to any file is a cache
// that no earlier release used.
const scope = self.registration.scope;
const ours = `spelldrill ${scope} `;
const cache = `${ours}@VERSION@ @DIGEST@`;

self.addEventListener("install", (event) => {
    event.waitUntil(
        (async () => {
            const store = await caches.open(cache);
            // From the server, past the browser's HTTP cache, which may
            // still hold the files of an earlier release.
            await store.addAll(files.map((file) => new Request(new URL(file, scope), { cache: "reload" })));
            await self.skipWaiting();
        })(),
    );
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        (async () => {
            for (const name of await caches.keys()) {
                if (name.startsWith(ours) && name !== cache) {
                    await caches.delete(name);
                }
            }
            await self.clients.claim();
        })(),
    );
});

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET") {
        return;
    }
    // Every address of the site that is opened as a page, whatever its
    // query, is the page.
    const asked = request.mode === "navigate" ? new URL(files[0], scope).href : request;
    event.respondWith(
        (async () => (await caches.match(asked, { cacheName: cache })) || fetch(request))(),
    );
});
