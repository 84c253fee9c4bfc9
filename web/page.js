// The page's side of the drill: it carries the learner's lines to the drill
// and the drill's text to the transcript, and judges nothing. The drill
// itself, compiled to WebAssembly, runs in the script after this one.
"use strict";

const transcript = document.getElementById("transcript");
const form = document.getElementById("answer-form");
const field = document.getElementById("answer");
const again = document.getElementById("new-drill");
const alphabets = document.getElementById("alphabets");

const encoder = new TextEncoder();
let decoder = new TextDecoder();

// The lines sent and not yet read by the drill, as bytes, in order.
let pending = [];
// Wakes the drill's read when it waits for a line.
let wake = null;

// Keeps the newest line in view: after each new text, and whenever the
// transcript gets smaller, as it does when an on-screen keyboard opens or
// the control below it appears.
function showNewest() {
    transcript.scrollTop = transcript.scrollHeight;
}
new ResizeObserver(showNewest).observe(transcript);

// The transcript holds its lines in blocks of a hundred, each line a block
// of its own, so that a new line is laid out with at most a hundred others
// and the transcript only places its blocks: were it one text, all of it
// would be laid out anew at every line, and a long session would slow with
// each answer. Like a terminal, it keeps the newest lines and lets the
// oldest go, so that a long session costs no more than a short one.
const linesPerBlock = 100;
const scrollback = 10000;
let lines = 0;
// The last line, while its line end is still to come.
let openLine = null;

function newLine() {
    let block = transcript.lastElementChild;
    if (block === null || block.childElementCount === linesPerBlock) {
        block = transcript.appendChild(document.createElement("div"));
    }
    ++lines;
    return block.appendChild(document.createElement("div"));
}

function dropOldestLine() {
    const block = transcript.firstElementChild;
    block.firstElementChild.remove();
    if (block.firstElementChild === null) {
        block.remove();
    }
    --lines;
}

// Shows text at the end of the transcript, as text, never as markup.
function append(text) {
    for (let start = 0; start < text.length; ) {
        const end = text.indexOf("\n", start) + 1 || text.length;
        if (openLine === null) {
            openLine = newLine();
        }
        openLine.append(text.slice(start, end));
        if (text[end - 1] === "\n") {
            openLine = null;
        }
        start = end;
    }
    while (lines > scrollback) {
        dropOldestLine();
    }
    showNewest();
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
    append(line);
    pending.push(encoder.encode(line));
    if (wake) {
        wake();
        wake = null;
    }
    field.focus();
});

let startNewDrill = null;
again.addEventListener("click", () => {
    transcript.replaceChildren();
    lines = 0;
    openLine = null;
    pending = [];
    decoder = new TextDecoder();
    again.hidden = true;
    field.disabled = false;
    field.focus();
    startNewDrill();
    startNewDrill = null;
});

// What the drill's host calls.
const page = {
    // Gives up to size bytes of what was sent and not yet read, once there
    // is any.
    async next(size) {
        while (pending.length === 0) {
            await new Promise((resolve) => {
                wake = resolve;
            });
        }
        const bytes = pending[0].subarray(0, size);
        pending[0] = pending[0].subarray(bytes.length);
        if (pending[0].length === 0) {
            pending.shift();
        }
        return bytes;
    },

    show(bytes) {
        append(decoder.decode(bytes, { stream: true }));
    },

    list(letter, slovak, english) {
        const row = alphabets.tBodies[0].insertRow();
        for (const word of [letter, slovak, english]) {
            row.insertCell().textContent = word;
        }
    },

    // The drill has ended: the field takes nothing more until the learner
    // starts a new drill.
    ended() {
        field.disabled = true;
        again.hidden = false;
        again.focus();
        return new Promise((resolve) => {
            startNewDrill = resolve;
        });
    },
};

field.focus();
// The drill's script comes after this one, so that nothing typed while the
// page loads is lost; it has run once the document is parsed.
document.addEventListener("DOMContentLoaded", () => {
    spelldrill({ page });
});
