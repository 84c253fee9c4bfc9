// The drill's host side, what the drill compiled to WebAssembly reads from
// and writes to, as a program reads from and writes to its terminal:
//
// - `input`: the lines sent and not yet read, and the page's turns;
// - `output`: the drill's bytes, decoded into lines, its verdicts set apart;
// - `guard`: the browser's question before a drill under way is left;
// - `terminal`: what the drill's host (web/host.cpp) calls.
//
// The page's script is these files, joined in the order that
// web/CMakeLists.txt lists them; this is the first. It carries the
// learner's lines to the drill and the drill's text to the transcript, and
// judges nothing.
"use strict";
/* global drill, speech, transcript */
/* exported terminal */

// The lines sent and not yet read by the drill, as bytes, in order. While
// it works through lines typed ahead, the drill lets the page have a turn
// at least every `turnLength` milliseconds, so that typing, scrolling and
// painting go on during a paste of any length.
const input = {
    encoder: new TextEncoder(),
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

    // Whether the drill will read something without waiting for it.
    hasPending() {
        return this.pending.length > 0;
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
    },
};

// The drill's output: its bytes decoded as they come, a character that
// comes in two pieces once it is whole, and each line of a verdict set
// apart once it is whole, by the drill's own texts for them.
const output = {
    decoder: new TextDecoder(),
    // The line of a right answer, and the start of the line of a wrong one,
    // as the drill gives them.
    right: null,
    wrong: null,
    // The English alphabet's words.
    english: null,

    verdicts(right, wrong) {
        this.right = right;
        this.wrong = wrong;
    },

    show(bytes) {
        for (const line of transcript.append(this.decoder.decode(bytes, { stream: true }))) {
            this.setApart(line);
            speech.hear(line.textContent);
        }
    },

    setApart(line) {
        const text = line.textContent;
        const verdict = text === this.right ? "right" : this.wrong !== null && text.startsWith(this.wrong) ? "wrong" : null;
        if (verdict !== null) {
            line.classList.add(verdict);
            guard.set(true);
        }
        if (verdict === "wrong") {
            this.markEnglish(line, text.slice(this.wrong.length, -1));
        }
    },

    // The expected word of a wrong answer, where it is one of the English
    // alphabet's (as the page's table of the alphabets lists them), is
    // marked as English, for a screen reader to read it in English.
    markEnglish(line, word) {
        this.english ??= new Set(
            [...document.querySelectorAll('#alphabets td[lang="en"]')].map((cell) => cell.textContent),
        );
        if (this.english.has(word)) {
            const marked = document.createElement("span");
            marked.lang = "en";
            marked.textContent = word;
            line.replaceChildren(this.wrong, marked, "\n");
        }
    },

    reset() {
        this.decoder = new TextDecoder();
    },
};

// Once a drill has judged an answer, and until it has written its tally,
// leaving the page (a reload, closing it, going to another or back) asks
// first, through the browser's own question; at other times the page is
// left as any other, and kept for going back to: its one event is listened
// to only while it asks.
const guard = {
    on: false,

    ask(event) {
        event.preventDefault();
        // What browsers before the standard way asked for.
        event.returnValue = true;
    },

    set(on) {
        if (on !== this.on) {
            this.on = on;
            (on ? addEventListener : removeEventListener)("beforeunload", this.ask);
        }
    },
};

// What the drill's host calls: the drill's texts once, and for each read
// and each flush, and at the end of each drill.
const terminal = {
    texts(question, right, wrong) {
        speech.question(question);
        output.verdicts(right, wrong);
    },

    // Gives up to size bytes of what was sent and not yet read, once there
    // is any; what the drill said is said once it waits for the learner.
    next(size) {
        if (!input.hasPending()) {
            speech.say();
        }
        drill.asks();
        return input.next(size);
    },

    show(bytes) {
        output.show(bytes);
    },

    // The drill has ended; resolves once the learner starts the next.
    ended() {
        guard.set(false);
        return drill.ended();
    },
};
