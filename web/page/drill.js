// A drill's life, from its start to its tally and the next one:
//
// - `drill`: starts the drill, as soon as its script has run, and each
//   drill after it; knows when the first question is asked and the
//   document whole; ends a drill at its tally; and says when none can run;
// - `startDrill`, the one name that the page's script gives the drill's
//   (web/assemble.py adds the call to it at the drill's script's end).
/* global controls, drillModule, input, output, site, speech, spelldrill, terminal, transcript */
/* exported drill */

// What the page says when the drill cannot run.
const faults = {
    // The browser lacks what the drill needs, or a policy refuses it.
    refused:
        "Cvičenie sa nedá spustiť: tento prehliadač nemá všetko, čo cvičenie potrebuje, alebo ho nepovoľujú " +
        "bezpečnostné pravidlá servera, z\u00a0ktorého stránka prišla. Skúste novší alebo iný prehliadač, " +
        "alebo program spelldrill v\u00a0konzole.",
    // The page's own file is not whole.
    damaged:
        "Cvičenie sa nedá spustiť: stránka je neúplná alebo poškodená. " +
        "Stiahnite ju znova a\u00a0overte ju podľa súboru SHA256SUMS.",
};

// The drill starts as soon as it can, and the rest of the document, the
// tables and the footer, is parsed meanwhile. Once the first question is
// on the screen, the field takes the focus, and the page adds what a site
// needs: nothing that the first question does not need comes before it.
const drill = {
    begun: false,
    parsed: false,
    asked: false,
    failed: false,
    // Starts the next drill, once one has ended.
    next: null,

    canRun() {
        return !this.failed;
    },

    // Where the browser has what the drill needs; what fails then is a
    // policy's refusal where WebAssembly may not run here, which is asked
    // only then, and the page's own file not whole otherwise.
    start() {
        this.begun = true;
        const missing = ["WebAssembly", "DecompressionStream"].filter((name) => !(name in globalThis));
        if (missing.length > 0) {
            this.fail(faults.refused, `this browser has no ${missing.join(" and no ")}`);
            return;
        }
        const failed = (reason) => {
            if (runsWebAssembly()) {
                this.fail(faults.damaged, `the page is not whole: ${reason}`);
            } else {
                this.fail(faults.refused, "a policy here refuses to run WebAssembly");
            }
        };
        if (typeof drillModule !== "string" || typeof spelldrill !== "function") {
            failed("the drill's script did not run");
            return;
        }
        inflatedModule().then((wasmBinary) => {
            try {
                spelldrill({ terminal, wasmBinary, onAbort: failed }).ready.catch(failed);
            } catch (error) {
                failed(error);
            }
        }, failed);
    },

    // The document is parsed; it ends with its footer, and a page without
    // the footer was cut short. The drill's script has run by then, unless
    // it is not whole.
    documentParsed() {
        this.parsed = true;
        site.link();
        if (document.getElementById("offline") === null) {
            this.fail(faults.damaged, "the page is not whole: it ends before its footer");
        } else if (!this.begun) {
            this.fail(faults.damaged, "the page is not whole: the drill's script did not run");
        }
        this.addTheSite();
    },

    // The drill waits for an answer, the first time its first.
    asks() {
        if (!this.asked) {
            this.asked = true;
            controls.wantFocus();
            this.addTheSite();
        }
    },

    addTheSite() {
        if (this.parsed && this.asked && this.canRun()) {
            setTimeout(() => site.add());
        }
    },

    // The drill has written its tally: the control for a new drill says it,
    // and starts the next drill, once however often it is clicked.
    ended() {
        controls.ended(speech.take());
        return new Promise((resolve) => {
            this.next = resolve;
        });
    },

    startNext() {
        if (this.next === null) {
            return;
        }
        const next = this.next;
        this.next = null;
        transcript.startDrill();
        speech.reset();
        input.reset();
        output.reset();
        controls.restart();
        next();
    },

    // The drill cannot run: the transcript says so, once, and the console
    // why.
    fail(text, reason) {
        if (this.failed) {
            return;
        }
        this.failed = true;
        console.error("The drill cannot start:", reason);
        controls.fault();
        site.showWhetherOffline();
        transcript.fault(text);
        speech.sayNow(text);
    },
};

globalThis.startDrill = () => drill.start();

// The bytes that the base64 text stands for: by the browser's own decoder
// where it has one, which takes half the time, or else in a loop, which is
// quicker than through Uint8Array.from.
function decoded(text) {
    if (typeof Uint8Array.fromBase64 === "function") {
        return Uint8Array.fromBase64(text);
    }
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
        bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
}

// The drill's WebAssembly, which the drill's script carries in
// `drillModule` as a zlib stream in base64, inflated by the browser. The
// bytes go to the inflater and come back through its own streams, which is
// several times quicker on a first load than through a Blob's or a
// Response's.
async function inflatedModule() {
    const inflater = new DecompressionStream("deflate");
    const writer = inflater.writable.getWriter();
    // Bytes that do not inflate fail the reads below, which report it; the
    // writer's own promises fail with them.
    writer.write(decoded(drillModule)).catch(() => {});
    writer.close().catch(() => {});
    const reader = inflater.readable.getReader();
    const chunks = [];
    let size = 0;
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
        chunks.push(read.value);
        size += read.value.length;
    }
    const module = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
        module.set(chunk, at);
        at += chunk.length;
    }
    return module;
}

// Whether WebAssembly may run here: a policy of the browser's or the
// server's may refuse to compile it, or (in WebKit) to instantiate it; the
// page's own allows both. An empty module tells.
function runsWebAssembly() {
    try {
        new WebAssembly.Instance(new WebAssembly.Module(Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00)));
        return true;
    } catch {
        return false;
    }
}
