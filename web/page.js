// The page's side of the drill: it carries the learner's lines to the drill
// and the drill's text to the transcript, and judges nothing. The drill
// itself, compiled to WebAssembly, runs in the script after this one.
"use strict";

const transcript = document.getElementById("transcript");
const form = document.getElementById("answer-form");
const field = document.getElementById("answer");
const again = document.getElementById("new-drill");
const alphabets = document.getElementById("alphabets");

// The markup says that the drill has not started, for a page whose scripts
// never run; once this one runs, the drill says for itself whether it can.
// The field, closed until then, takes what is typed while the page loads.
document.getElementById("not-started").parentElement.remove();
field.disabled = false;

const encoder = new TextEncoder();
let decoder = new TextDecoder();

// The lines sent and not yet read by the drill, as bytes, in order.
let pending = [];
// Wakes the drill's read when it waits for a line.
let wake = null;

// The newest line in view, and on a screen too short for the whole drill,
// the field at the bottom of the screen with as much of the transcript as
// fits above it. This is done once a frame, however many lines came in it,
// since each time lays the page out.
let viewKept = false;
function keepInView() {
    viewKept = false;
    transcript.scrollTop = transcript.scrollHeight;
    form.scrollIntoView({ block: "end" });
}
function keepInViewSoon() {
    if (!viewKept) {
        viewKept = true;
        requestAnimationFrame(keepInView);
    }
}
// The transcript gets smaller when an on-screen keyboard opens, the screen
// turns or its text grows, or the control below it appears; the screen may
// get shorter without the transcript getting smaller, once it is as small
// as it goes. Either way the field and the newest line come back into view.
new ResizeObserver(keepInViewSoon).observe(transcript);
addEventListener("resize", keepInViewSoon);

// The transcript holds its lines in blocks of a hundred, each line a block
// of its own, so that a new line is laid out with at most a hundred others
// and the blocks out of sight are not laid out at all: were it one text,
// all of it would be laid out anew at every line. Like a terminal, it
// keeps the newest lines and lets the oldest go, so that a long session,
// or a long line, costs no more than a short one: it shows the newest
// 2**20 characters of the text, in at most 10,000 lines.
const linesPerBlock = 100;
const mostLines = 10000;
const mostCharacters = 2 ** 20;
let lines = 0;
let characters = 0;
// The last line, while its line end is still to come.
let openLine = null;
// Whether the next line is the first of a new drill, which the style sets
// apart from the tally of the drill before.
let drillStarts = false;
// The lines of the drill's own text since it last read the field.
let told = [];
let named = 0;

function newLine() {
    let block = transcript.lastElementChild;
    if (block === null || block.childElementCount === linesPerBlock) {
        block = transcript.appendChild(document.createElement("div"));
    }
    ++lines;
    const line = block.appendChild(document.createElement("div"));
    if (drillStarts) {
        line.classList.add("new-drill");
        drillStarts = false;
    }
    return line;
}

function dropOldestLine() {
    const block = transcript.firstElementChild;
    const line = block.firstElementChild;
    characters -= line.textContent.length;
    if (line === openLine) {
        openLine = null;
    }
    line.remove();
    if (block.firstElementChild === null) {
        block.remove();
    }
    --lines;
}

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

function dropOldest() {
    while (lines > mostLines) {
        dropOldestLine();
    }
    while (characters > mostCharacters) {
        const oldest = transcript.firstElementChild.firstElementChild;
        const text = oldest.textContent;
        if (characters - text.length >= mostCharacters) {
            dropOldestLine();
        } else {
            const kept = endOf(text, text.length - (characters - mostCharacters));
            characters -= text.length - kept.length;
            oldest.textContent = kept;
        }
    }
}

// A long line with no blank at its start or end, no two blanks in a row
// and no other white space shows the same whether its blanks are kept as
// they are or may collapse; page.css sets it as plain text, which WebKit
// lays out ten times faster.
function mayCollapse(line) {
    const text = line.textContent.slice(0, -1);
    if (text.length >= 256 && !/^ | {2}| $|[^\S ]/.test(text)) {
        line.classList.add("words");
    }
}

// Shows text at the end of the transcript, as text, never as markup.
function append(text, fromDrill) {
    for (let start = 0; start < text.length; ) {
        const end = text.indexOf("\n", start) + 1 || text.length;
        // Of a piece longer than the transcript keeps, only the end that it
        // would keep goes into the document.
        const piece = endOf(text.slice(start, end), mostCharacters);
        if (openLine === null) {
            openLine = newLine();
        }
        openLine.append(piece);
        characters += piece.length;
        if (fromDrill && told.at(-1) !== openLine) {
            told.push(openLine);
        }
        if (piece.endsWith("\n")) {
            mayCollapse(openLine);
            openLine = null;
        }
        start = end;
    }
    dropOldest();
    keepInViewSoon();
}

// What the drill said last, after its last empty line (its question, or
// its tally), becomes the description of `control` for screen readers.
function describe(control) {
    let start = told.length;
    while (start > 0 && told[start - 1].textContent !== "\n") {
        --start;
    }
    const said = told.slice(start).filter((line) => line.isConnected && line !== openLine);
    told = [];
    if (said.length > 0) {
        for (const line of said) {
            line.id ||= `said-${++named}`;
        }
        control.setAttribute("aria-describedby", said.map((line) => line.id).join(" "));
    }
}

// A line sent: echoed as a terminal echoes it, then kept for the drill,
// which reads it when it asks for an answer.
form.addEventListener("submit", (event) => {
    event.preventDefault();
    if (field.disabled) {
        return;
    }
    const line = field.value + "\n";
    field.value = "";
    append(line, false);
    pending.push(encoder.encode(line));
    if (wake) {
        wake();
        wake = null;
    }
    field.focus({ preventScroll: true });
});

let startNewDrill = null;
again.addEventListener("click", () => {
    // However often it is clicked, one new drill starts.
    if (startNewDrill === null) {
        return;
    }
    const start = startNewDrill;
    startNewDrill = null;
    // As in a terminal, where the program run again starts below the tally
    // of the run before, the finished drill stays in the transcript, within
    // its bounds, so that a stray key after "end" loses nothing.
    drillStarts = true;
    told = [];
    pending = [];
    decoder = new TextDecoder();
    field.removeAttribute("aria-describedby");
    again.removeAttribute("aria-describedby");
    again.hidden = true;
    field.disabled = false;
    field.focus();
    start();
});

// While it works through lines typed ahead, the drill lets the page have
// a turn at least this often (in milliseconds), so that typing, scrolling
// and painting go on during a paste of any length.
const turn = 20;
let turnTaken = performance.now();
const turns = new MessageChannel();
function takeTurn() {
    return new Promise((resolve) => {
        turns.port1.onmessage = resolve;
        turns.port2.postMessage(null);
    });
}

// What the drill's host calls.
const page = {
    // Gives up to size bytes of what was sent and not yet read, once there
    // is any.
    async next(size) {
        describe(field);
        while (pending.length === 0) {
            await new Promise((resolve) => {
                wake = resolve;
            });
            // A line comes in a task of its own, so the page has had a turn.
            turnTaken = performance.now();
        }
        if (performance.now() - turnTaken > turn) {
            await takeTurn();
            turnTaken = performance.now();
        }
        const bytes = pending[0].subarray(0, size);
        pending[0] = pending[0].subarray(bytes.length);
        if (pending[0].length === 0) {
            pending.shift();
        }
        return bytes;
    },

    show(bytes) {
        append(decoder.decode(bytes, { stream: true }), true);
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
        describe(again);
        field.disabled = true;
        again.hidden = false;
        again.focus();
        return new Promise((resolve) => {
            startNewDrill = resolve;
        });
    },
};

// When the drill cannot start (no WebAssembly, or a policy of the browser's
// or the server's that refuses it) or stops on a fault, the transcript says
// so and the field is closed.
let faulted = false;
function cannotRun() {
    if (faulted) {
        return;
    }
    faulted = true;
    const line = newLine();
    line.classList.add("fault");
    line.textContent =
        "Cvičenie sa nedá spustiť: nedovolí to tento prehliadač alebo bezpečnostné pravidlá servera, " +
        "z\u00a0ktorého stránka prišla. Skúste iný prehliadač alebo program spelldrill v\u00a0konzole.";
    openLine = null;
    field.disabled = true;
    keepInViewSoon();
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

field.focus();
// The drill's script comes after this one, so that nothing typed while the
// page loads is lost; it has run once the document is parsed.
document.addEventListener("DOMContentLoaded", () => {
    try {
        spelldrill({ page, onAbort: cannotRun }).ready.catch(cannotRun);
    } catch {
        cannotRun();
    }
});
