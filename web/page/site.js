// What the page adds when a web server serves it:
//
// - `site`: the links to the manifest and the icon, the worker that keeps
//   the site offline, and the footer's word of working offline.
//
// On a web server, the page is also a site that installs and works
// offline, with the files beside it; opened as a file, or in a sandbox
// whose origin is no site's, it needs none and can have none. None of it
// is needed for the drill, which starts first: what fails here only leaves
// the site out. The footer says that the page works offline only where it
// does: as a file, which is on the device, or once a worker answers for it
// with every file of the site in its cache; and only while the drill can
// run.
/* global drill */
/* exported site */

const site = {
    offlineNote: " · funguje aj bez pripojenia na internet",
    // Whether it works offline, as far as the page knows.
    offline: false,

    // A page cut short has no footer.
    showWhetherOffline() {
        const note = document.getElementById("offline");
        if (note !== null) {
            note.textContent = this.offline && drill.canRun() ? this.offlineNote : "";
        }
    },

    worksOffline() {
        this.offline = true;
        this.showWhetherOffline();
    },

    served() {
        return (location.protocol === "https:" || location.protocol === "http:") && self.origin !== "null";
    },

    // Links the manifest and the icon, once the document is parsed, and
    // before it has loaded, when a browser asks for an icon of its own.
    link() {
        // A saved copy of the page holds what the page added when it was
        // served.
        for (const link of document.head.querySelectorAll("link")) {
            link.remove();
        }
        if (!this.served()) {
            return;
        }
        for (const [rel, href] of [
            ["manifest", "manifest.webmanifest"],
            ["icon", "icon.svg"],
        ]) {
            const link = document.head.appendChild(document.createElement("link"));
            link.rel = rel;
            link.href = href;
        }
    },

    // Registers the worker that keeps the site offline, once the drill has
    // asked its first question, and says whether the page works offline.
    add() {
        if (location.protocol === "file:") {
            this.worksOffline();
            return;
        }
        if (!this.served()) {
            return;
        }
        try {
            // A browser that is no secure context here, or keeps no data for
            // the site, has no workers; without one the page still drills.
            const workers = navigator.serviceWorker;
            if (workers) {
                workers.register("sw.js", { updateViaCache: "none" }).catch(() => {});
                workers.addEventListener("controllerchange", () => this.askTheWorker());
                this.askTheWorker();
            }
        } catch {
            // A browser that refuses what the site needs has no site here.
        }
    },

    // Asks the worker that answers for the page whether it has every file
    // of the site, whole, to answer with when there is no network.
    askTheWorker() {
        const worker = navigator.serviceWorker.controller;
        if (worker === null) {
            return;
        }
        const channel = new MessageChannel();
        channel.port1.onmessage = (event) => {
            if (event.data === true) {
                this.worksOffline();
            }
        };
        worker.postMessage("offline?", [channel.port2]);
    },
};
