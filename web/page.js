// The page's side of the drill: it carries the learner's lines to the drill
// and the drill's text to the transcript, and judges nothing. The drill
// itself, compiled to WebAssembly, runs in the script after this one, and
// calls the page through `page`, at the end of this script. Each concern
// has one owner: `transcript` the lines on the screen, `descriptions` what
// a screen reader reads with the field and the control, and `input` the
// lines sent and not yet read.
"use strict";

const form = document.getElementById("answer-form");
const field = document.getElementById("answer");
const newDrillButton = document.getElementById("new-drill");
const alphabets = document.getElementById("alphabets");

// The markup says that the drill has not started, for a page whose scripts
// never run; once this one runs, the drill says for itself whether it can.
// The field, closed until then, takes what is typed while the page loads.
document.getElementById("not-started").parentElement.remove();
field.disabled = false;

// The end of a text, at most `most` characters, not starting inside a
// character that takes two.
function endOf(text, most) {
    let start = Math.max(0, text.length - most);
    const code = text.charCodeAt(start);
    if (code >= 0xdc00 && code <= 0xdfff) {
        ++start;
    }
    return text.slice(start);
}

// The transcript holds its lines in blocks of a hundred, each line a block
// of its own, so that a new line is laid out with at most a hundred others
// and the blocks out of sight are not laid out at all: were it one text,
// all of it would be laid out anew at every line. Like a terminal, it
// keeps the newest lines and lets the oldest go, so that a long session,
// or a long line, costs no more than a short one: it shows the newest
// 2**20 characters of the text, in at most 10,000 lines. It keeps the
// newest line in view.
const transcript = {
    element: document.getElementById("transcript"),
    linesPerBlock: 100,
    mostLines: 10000,
    mostCharacters: 2 ** 20,
    lines: 0,
    characters: 0,
    // The last line, while its line end is still to come.
    openLine: null,
    // Whether the next line is the first of a new drill, which the style
    // sets apart from the tally of the drill before.
    drillStarts: false,
    frameBooked: false,

    newLine() {
        let block = this.element.lastElementChild;
        if (block === null || block.childElementCount === this.linesPerBlock) {
            block = this.element.appendChild(document.createElement("div"));
        }
        ++this.lines;
        const line = block.appendChild(document.createElement("div"));
        if (this.drillStarts) {
            line.classList.add("new-drill");
            this.drillStarts = false;
        }
        return line;
    },

    dropOldestLine() {
        const block = this.element.firstElementChild;
        const line = block.firstElementChild;
        this.characters -= line.textContent.length;
        if (line === this.openLine) {
            this.openLine = null;
        }
        line.remove();
        if (block.firstElementChild === null) {
            block.remove();
        }
        --this.lines;
    },

    dropOldest() {
        while (this.lines > this.mostLines) {
            this.dropOldestLine();
        }
        while (this.characters > this.mostCharacters) {
            const oldest = this.element.firstElementChild.firstElementChild;
            const text = oldest.textContent;
            if (this.characters - text.length >= this.mostCharacters) {
                this.dropOldestLine();
            } else {
                const kept = endOf(text, text.length - (this.characters - this.mostCharacters));
                this.characters -= text.length - kept.length;
                oldest.textContent = kept;
            }
        }
    },

    // A long line with no blank at its start or end, no two blanks in a
    // row and no other white space shows the same whether its blanks are
    // kept as they are or may collapse; page.css sets it as plain text,
    // which WebKit lays out ten times faster.
    mayCollapse(line) {
        const text = line.textContent.slice(0, -1);
        if (text.length >= 256 && !/^ | {2}| $|[^\S ]/.test(text)) {
            line.classList.add("words");
        }
    },

    // Shows text at the end, as text, never as markup, and gives the lines
    // that it went into, in order, each once.
    append(text) {
        const touched = [];
        for (let start = 0; start < text.length; ) {
            const end = text.indexOf("\n", start) + 1 || text.length;
            // Of a piece longer than the transcript keeps, only the end
            // that it would keep goes into the document.
            const piece = endOf(text.slice(start, end), this.mostCharacters);
            if (this.openLine === null) {
                this.openLine = this.newLine();
            }
            this.openLine.append(piece);
            this.characters += piece.length;
            // Each piece ends a line but the last, so each goes into a line
            // of its own.
            touched.push(this.openLine);
            if (piece.endsWith("\n")) {
                this.mayCollapse(this.openLine);
                this.openLine = null;
            }
            start = end;
        }
        this.dropOldest();
        this.keepInViewSoon();
        return touched;
    },

    // A line of its own that says what went wrong.
    fault(text) {
        const line = this.newLine();
        line.classList.add("fault");
        line.textContent = text;
        this.openLine = null;
        this.keepInViewSoon();
    },

    // As in a terminal, where the program run again starts below the tally
    // of the run before, a new drill starts below the finished one, which
    // stays within the bounds, so that a stray key after "end" loses
    // nothing.
    startDrill() {
        this.drillStarts = true;
    },

    // The newest line in view, and on a screen too short for the whole
    // drill, the field at the bottom of the screen with as much of the
    // transcript as fits above it. This is done once a frame, however many
    // lines came in it, since each time lays the page out.
    keepInViewSoon() {
        if (!this.frameBooked) {
            this.frameBooked = true;
            requestAnimationFrame(() => {
                this.frameBooked = false;
                this.element.scrollTop = this.element.scrollHeight;
                form.scrollIntoView({ block: "end" });
            });
        }
    },
};

// The transcript gets smaller when an on-screen keyboard opens, the screen
// turns or its text grows, or the control below it appears; the screen may
// get shorter without the transcript getting smaller, once it is as small
// as it goes. Either way the field and the newest line come back into view.
const keepInViewSoon = () => transcript.keepInViewSoon();
new ResizeObserver(keepInViewSoon).observe(transcript.element);
addEventListener("resize", keepInViewSoon);

// What the drill said last, after its last empty line (its question, or
// its tally), becomes the description of a control for screen readers.
const descriptions = {
    // The lines of the drill's own text since it last read the field.
    said: [],
    idsGiven: 0,

    note(lines) {
        for (const line of lines) {
            if (this.said.at(-1) !== line) {
                this.said.push(line);
            }
        }
    },

    describe(control) {
        let start = this.said.length;
        while (start > 0 && this.said[start - 1].textContent !== "\n") {
            --start;
        }
        const lines = this.said
            .slice(start)
            .filter((line) => line.isConnected && line !== transcript.openLine);
        this.said = [];
        if (lines.length > 0) {
            for (const line of lines) {
                line.id ||= `said-${++this.idsGiven}`;
            }
            control.setAttribute("aria-describedby", lines.map((line) => line.id).join(" "));
        }
    },

    // A new drill describes the field and the control anew.
    reset() {
        this.said = [];
        field.removeAttribute("aria-describedby");
        newDrillButton.removeAttribute("aria-describedby");
    },
};

// The lines sent and not yet read by the drill, as bytes, in order. While
// it works through lines typed ahead, the drill lets the page have a turn
// at least every `turnLength` milliseconds, so that typing, scrolling and
// painting go on during a paste of any length.
const input = {
    encoder: new TextEncoder(),
    decoder: new TextDecoder(),
    pending: [],
    // Wakes the drill's read when it waits for a line.
    wake: null,
    turnLength: 20,
    turnTaken: performance.now(),
    turnChannel: new MessageChannel(),

    send(line) {
        this.pending.push(this.encoder.encode(line));
        if (this.wake) {
            this.wake();
            this.wake = null;
        }
    },

    takeTurn() {
        return new Promise((resolve) => {
            this.turnChannel.port1.onmessage = resolve;
            this.turnChannel.port2.postMessage(null);
        });
    },

    // Up to size bytes of what was sent and not yet read, once there is
    // any.
    async next(size) {
        while (this.pending.length === 0) {
            await new Promise((resolve) => {
                this.wake = resolve;
            });
            // A line comes in a task of its own, so the page has had a turn.
            this.turnTaken = performance.now();
        }
        if (performance.now() - this.turnTaken > this.turnLength) {
            await this.takeTurn();
            this.turnTaken = performance.now();
        }
        const bytes = this.pending[0].subarray(0, size);
        this.pending[0] = this.pending[0].subarray(bytes.length);
        if (this.pending[0].length === 0) {
            this.pending.shift();
        }
        return bytes;
    },

    // What was typed after the drill's "end" is not the next drill's.
    reset() {
        this.pending = [];
        this.decoder = new TextDecoder();
    },
};

// A line sent: echoed as a terminal echoes it, then kept for the drill,
// which reads it when it asks for an answer.
form.addEventListener("submit", (event) => {
    event.preventDefault();
    if (field.disabled) {
        return;
    }
    const line = field.value + "\n";
    field.value = "";
    transcript.append(line);
    input.send(line);
    field.focus({ preventScroll: true });
});

let startNewDrill = null;
newDrillButton.addEventListener("click", () => {
    // However often it is clicked, one new drill starts.
    if (startNewDrill === null) {
        return;
    }
    const start = startNewDrill;
    startNewDrill = null;
    transcript.startDrill();
    descriptions.reset();
    input.reset();
    newDrillButton.hidden = true;
    field.disabled = false;
    field.focus();
    start();
});

// What the drill's host calls.
const page = {
    // Gives up to size bytes of what was sent and not yet read, once there
    // is any; the field is described by the question it answers.
    next(size) {
        descriptions.describe(field);
        return input.next(size);
    },

    show(bytes) {
        descriptions.note(transcript.append(input.decoder.decode(bytes, { stream: true })));
    },

    list(letter, slovak, english) {
        const row = alphabets.tBodies[0].insertRow();
        for (const word of [letter, slovak, english]) {
            row.insertCell().textContent = word;
        }
        row.cells[2].lang = "en";
    },

    // The drill has ended: the field takes nothing more until the learner
    // starts a new drill. The control for it carries the tally as its
    // description, so that a screen reader reads the tally with it when
    // the focus moves there, whether or not it had read the log's last
    // lines yet.
    ended() {
        descriptions.describe(newDrillButton);
        field.disabled = true;
        newDrillButton.hidden = false;
        newDrillButton.focus();
        return new Promise((resolve) => {
            startNewDrill = resolve;
        });
    },
};

// When the drill cannot start (no WebAssembly or no DecompressionStream, or
// a policy of the browser's or the server's that refuses it) or stops on a
// fault, the transcript says so and the field is closed.
let faulted = false;
function cannotRun() {
    if (faulted) {
        return;
    }
    faulted = true;
    transcript.fault(
        "Cvičenie sa nedá spustiť: nedovolí to tento prehliadač alebo bezpečnostné pravidlá servera, " +
            "z\u00a0ktorého stránka prišla. Skúste iný prehliadač alebo program spelldrill v\u00a0konzole.",
    );
    field.disabled = true;
}

// On a web server, the page is also a site that installs and works
// offline, with the files beside it; opened as a file, it needs none.
if (location.protocol === "https:" || location.protocol === "http:") {
    for (const [rel, href] of [
        ["manifest", "manifest.webmanifest"],
        ["icon", "icon.svg"],
    ]) {
        const link = document.head.appendChild(document.createElement("link"));
        link.rel = rel;
        link.href = href;
    }
    if ("serviceWorker" in navigator) {
        navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).catch(() => {
            // Without the worker the page still drills; it only does not
            // work offline.
        });
    }
}

// The drill's WebAssembly, which the drill's script carries in
// `drillModule` as a zlib stream in base64, inflated by the browser. The
// bytes go to the inflater and come back through its own streams, which is
// several times quicker on a first load than through a Blob's or a
// Response's, as is decoding the base64 in a loop rather than through
// Uint8Array.from.
async function inflatedModule() {
    const text = atob(drillModule);
    const compressed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
        compressed[i] = text.charCodeAt(i);
    }
    const inflater = new DecompressionStream("deflate");
    const writer = inflater.writable.getWriter();
    // Bytes that do not inflate fail the reads below, which report it; the
    // writer's own promises fail with them.
    writer.write(compressed).catch(() => {});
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

field.focus();
// The drill's script comes after this one, so that nothing typed while the
// page loads is lost; it has run once the document is parsed.
document.addEventListener("DOMContentLoaded", () => {
    inflatedModule().then(
        (wasmBinary) => {
            try {
                spelldrill({ page, wasmBinary, onAbort: cannotRun }).ready.catch(cannotRun);
            } catch {
                cannotRun();
            }
        },
        (reason) => {
            console.error("The drill's WebAssembly could not be inflated:", reason);
            cannotRun();
        },
    );
});
