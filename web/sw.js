// The site's service worker. It keeps the files of one release of the site
// in a cache of its own and answers from there first, so that the page
// opens and drills with no network. A new release brings a new worker,
// which the browser finds the next time the page is opened with a network:
// it fills a cache of another name, takes over, and deletes the caches of
// the releases before it, so that the page after that is the new one. It
// never reloads a page: a drill under way goes on as it is.
//
// It keeps and shows only the files of its own release: each one is
// checked against the SHA-256 that the release gave it when it is fetched,
// and again each time it is taken from the cache, which any page of the
// same origin can write into. A release whose files are not all there and
// whole yet (an upload under way, or cut short) is not installed, so that
// the release before goes on working.
"use strict";

// The files, as addresses relative to the folder of the site, the page
// first, each with the SHA-256 of its bytes and its type, which
// make_site.py writes in for the object that stands here.
const files = { "@FILES@": {} };
// The name of the cache holds the folder of the site, so that two copies on
// one host (in /stable/ and /beta/, say) keep apart, and the release and a
// digest of all of its files, so that any change to any file is a cache
// that no earlier release used.
const scope = self.registration.scope;
const ours = `spelldrill ${scope} `;
const cacheName = `${ours}@VERSION@ @DIGEST@`;
// What is kept at each address: the page under the folder's own address.
const kept = new Map(Object.entries(files).map(([file, about]) => [new URL(file, scope).href, about]));
const page = new URL(Object.keys(files)[0], scope).href;

async function sha256(body) {
    const digest = await crypto.subtle.digest("SHA-256", body);
    return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The answer with a file of the release: its bytes, checked, with the type
// that the release gives it, and nothing else. The headers that come with
// a cached file are whatever the page that wrote it there gave it (any page
// of the same origin can), which nothing can check as the bytes are
// checked: a policy planted there would stop the page on every visit until
// the next release. A host's own headers go with a file only when it comes
// from the network, as if there were no worker.
function answer(address, body) {
    return new Response(body, { status: 200, statusText: "OK", headers: { "Content-Type": kept.get(address).type } });
}

// The file from the server, past the browser's HTTP cache, which may still
// hold a file of an earlier release, checked against its digest. What is
// kept is a response of its own, never the redirected one that a host may
// have answered with: a browser refuses a page from a worker that was
// redirected.
async function fetchChecked(address) {
    const response = await fetch(new Request(address, { cache: "reload" }));
    if (!response.ok) {
        throw new Error(`${address}: ${response.status}`);
    }
    const body = await response.arrayBuffer();
    if ((await sha256(body)) !== kept.get(address).sha256) {
        throw new Error(`${address} is not the one of this release`);
    }
    return answer(address, body);
}

// The file that the cache holds at an address, if it is the release's own;
// what is not is dropped from the cache.
async function fromCache(address) {
    const cache = await caches.open(cacheName);
    const cached = await cache.match(address);
    if (!cached) {
        return null;
    }
    const body = await cached.arrayBuffer();
    if ((await sha256(body)) !== kept.get(address).sha256) {
        await cache.delete(address);
        return null;
    }
    return answer(address, body);
}

self.addEventListener("install", (event) => {
    event.waitUntil(
        (async () => {
            // All of them, or none: a cache is made only once every file is
            // there and whole.
            const fetched = await Promise.all([...kept.keys()].map(fetchChecked));
            const cache = await caches.open(cacheName);
            await Promise.all([...kept.keys()].map((address, i) => cache.put(address, fetched[i])));
            await self.skipWaiting();
        })(),
    );
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        (async () => {
            for (const name of await caches.keys()) {
                if (name.startsWith(ours) && name !== cacheName) {
                    await caches.delete(name);
                }
            }
            await self.clients.claim();
        })(),
    );
});

// The files that its cache is missing, or holds other than the release's,
// which the learner, the browser or another page may have deleted or
// written while the worker stayed, fetched again; those that do not come
// whole are left for a later load.
let refilling = null;
function refill() {
    refilling ||= (async () => {
        const cache = await caches.open(cacheName);
        for (const address of kept.keys()) {
            if (!(await fromCache(address))) {
                try {
                    await cache.put(address, await fetchChecked(address));
                } catch {
                    // Offline, or the host has a newer release by now.
                }
            }
        }
    })().finally(() => {
        refilling = null;
    });
    return refilling;
}

// Whether every file of the release is in the cache, whole, so that the
// site opens and drills with no network.
async function whole() {
    for (const address of kept.keys()) {
        if (!(await fromCache(address))) {
            return false;
        }
    }
    return true;
}

// The page asks, to say whether it works offline, once the cache has had
// its chance to be filled again.
self.addEventListener("message", (event) => {
    if (event.data === "offline?" && event.ports.length === 1) {
        event.waitUntil(
            (async () => {
                await refill();
                event.ports[0].postMessage(await whole());
            })(),
        );
    }
});

// The site's own page, at the folder's address or as index.html, with any
// query, and the site's own files, come from the cache. Every other
// address, in the folder or not, goes to the network as if there were no
// worker: the host's other pages and files stay the host's. A file that the
// cache does not hold whole comes from the network as if there were no
// worker, and is fetched again for the cache.
function keptAs(request) {
    const url = new URL(request.url);
    if (request.mode === "navigate") {
        url.search = "";
        return url.href === scope || url.href === new URL("index.html", scope).href ? page : null;
    }
    return kept.has(url.href) ? url.href : null;
}

self.addEventListener("fetch", (event) => {
    const request = event.request;
    const address = request.method === "GET" ? keptAs(request) : null;
    if (address === null) {
        return;
    }
    event.respondWith(
        (async () => {
            const cached = await fromCache(address);
            if (cached) {
                return cached;
            }
            event.waitUntil(refill());
            return fetch(request);
        })(),
    );
});
