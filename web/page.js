// The page's side of the drill: it carries the learner's lines to the drill
// and the drill's text to the transcript, and judges nothing. The drill
// itself, compiled to WebAssembly, is defined by the script after this one,
// and started at the end of this one; it calls the page through `page`.
// Each concern has one owner, in this order:
//
// - `controls`: the field and the control for a new drill, and what they
//   show of the drill: that it takes answers, has ended, or cannot run;
// - `transcript`: the lines on the screen, the learner's and the drill's,
//   within their bounds;
// - `view`: what comes back into view when the screen changes;
// - `speech`: what a screen reader says of each turn, and of the tally;
// - `input`: the lines sent and not yet read, and the page's turns;
// - `output`: the drill's bytes, decoded into lines, its verdicts set apart;
// - `guard`: the browser's question before a drill under way is left;
// - `page`: what the drill's host calls;
// - `site`: what the page adds when a web server serves it;
// - and the start: what the browser must have, and the drill's WebAssembly
//   inflated and started.
"use strict";

// The markup's line that says the drill has not started is for a page whose
// scripts never run, which the style shows after some seconds. Once this
// script runs, the drill says for itself whether it can start: the line
// goes, and the footer may say that the page works offline. That is a style
// sheet of the script's own, made as it runs, which a copy of the page
// saved with its document (as a browser saves a page, or as MHTML) does not
// keep: such a copy opened without scripts says again that they did not
// run, and promises nothing.
const scripted = new CSSStyleSheet();
scripted.replaceSync("#not-started { display: none } #offline { display: inline }");
document.adoptedStyleSheets = [...document.adoptedStyleSheets, scripted];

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

// The field and the control for a new drill: while the drill takes answers
// the field is open and the control hidden; once it has ended, the control
// starts the next one; when it cannot run, neither is open.
const controls = {
    form: document.getElementById("answer-form"),
    field: document.getElementById("answer"),
    newDrill: document.getElementById("new-drill"),
    state: "answering",
    // Starts the next drill, once one has ended.
    startNext: null,
    composed: false,
    keyComposed: false,
    focusWanted: false,

    // The focus moves to what comes next before what had it goes, and what
    // had it goes only after the browser has told a screen reader of the
    // move: told of the control gone first, Orca silently takes the field
    // for where it already was, and stays out of the mode for typing.
    show(state) {
        this.state = state;
        if (state === "answering") {
            this.field.disabled = false;
            // The page's first drill takes the focus once it asks (start),
            // and has no control for a new drill to hide: a frame asked
            // for while the page is parsed would show the page, laid out,
            // before the drill has asked anything.
            if (start.asked) {
                this.field.focus();
            }
            if (!this.newDrill.hidden) {
                afterTheFrame(() => {
                    this.newDrill.hidden = this.state !== "ended";
                });
            }
        } else if (state === "ended") {
            this.newDrill.hidden = false;
            this.newDrill.focus();
            this.field.disabled = true;
        } else {
            this.field.disabled = true;
            this.newDrill.hidden = true;
        }
    },

    // The field takes the focus in the frame that first shows the drill's
    // question, when that frame lays the page out anyway: taken while the
    // page is parsed, it would lay it out once more before the frame.
    wantFocus() {
        this.focusWanted = true;
        view.keepSoon();
    },

    takeFocus() {
        if (this.focusWanted && this.state === "answering") {
            this.field.focus({ preventScroll: true });
        }
        this.focusWanted = false;
    },

    // Whether an Enter now is the composing's own: while the learner
    // composes a character with an input method, and until the task after
    // the key or the composing that ended it, so that neither that key nor
    // the submission that the browser makes of it sends the line.
    composing() {
        return this.composed || this.keyComposed;
    },

    composition(started) {
        if (started) {
            this.composed = true;
        } else {
            setTimeout(() => {
                this.composed = false;
            });
        }
    },

    keyComposes() {
        this.keyComposed = true;
        setTimeout(() => {
            this.keyComposed = false;
        });
    },

    // The line in the field goes to the drill, echoed as a terminal echoes
    // it.
    send() {
        if (this.state !== "answering") {
            return;
        }
        const line = this.field.value + "\n";
        this.field.value = "";
        transcript.echo(line);
        input.send(line);
        this.field.focus({ preventScroll: true });
    },

    // The drill has ended: the field takes nothing more until the learner
    // starts a new drill, which the control does, once however often it is
    // clicked.
    ended() {
        this.state = "ended";
        // The field was emptied as the line went to the drill. A screen
        // reader told of that after the focus has moved on (Firefox) takes
        // it for the field focused again: the focus moves once the browser
        // has told of it.
        afterTheFrame(() => this.show("ended"));
        return new Promise((resolve) => {
            this.startNext = resolve;
        });
    },

    startNewDrill() {
        if (this.startNext === null) {
            return;
        }
        const start = this.startNext;
        this.startNext = null;
        transcript.startDrill();
        speech.reset();
        input.reset();
        output.reset();
        this.show("answering");
        start();
    },

    // The drill cannot run: the transcript says so, once, and the console
    // why.
    fault(text, reason) {
        if (this.state === "faulted") {
            return;
        }
        console.error("The drill cannot start:", reason);
        this.show("faulted");
        site.showWhetherOffline();
        transcript.fault(text);
        speech.hear(text);
        speech.say();
    },
};

// Does `work` after the next frame, by when the browser has told assistive
// technology of what changed before it.
function afterTheFrame(work) {
    requestAnimationFrame(() => setTimeout(work));
}

// Enter in the field sends its line. The key is taken as it is pressed,
// since a page in a sandbox that allows no forms gets no submission; a
// submission that comes all the same (from a keyboard whose Enter is no
// key, or a script's) sends it too. Enter that ends the composing of a
// character is the composing's own.
controls.form.addEventListener("submit", (event) => {
    event.preventDefault();
    if (!controls.composing()) {
        controls.send();
    }
});
controls.field.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") {
        return;
    }
    if (event.isComposing || event.keyCode === 229) {
        controls.keyComposes();
    } else {
        event.preventDefault();
        controls.send();
    }
});
controls.field.addEventListener("compositionstart", () => controls.composition(true));
controls.field.addEventListener("compositionend", () => controls.composition(false));
controls.newDrill.addEventListener("click", () => controls.startNewDrill());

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

// The characters of the learner's line that would show as nothing, or as a
// plain blank, or move the letters around them: controls (but the tab,
// which shows as the blank it is to the drill), format characters (the
// controls of the text's direction, zero-width spaces and joiners, the
// soft hyphen, the byte order mark) and every space but U+0020, none of
// which the drill takes for a blank. "otakar" and a no-break space is
// judged wrong; its echo shows why.
const unseen = /[^\P{Cc}\t\n]|\p{Cf}|[^\P{Z} ]/gu;

// The transcript holds its lines in blocks, each line a block of its own,
// so that a new line is laid out with at most a block's other lines and
// the blocks out of sight are not laid out at all: were it one text, all
// of it would be laid out anew at every line. Like a terminal, it keeps
// the newest lines and lets the oldest go, so that a long session, or a
// long line, costs no more than a short one: it shows the newest 2**20
// characters of the text, in at most 10,000 lines.
const transcript = {
    element: document.getElementById("transcript"),
    // page.css gives a block out of sight the height of this many lines;
    // read from there when the first block is made, not as the page starts.
    linesPerBlock: null,
    mostLines: 10000,
    mostCharacters: 2 ** 20,
    lines: 0,
    characters: 0,
    // The last line, while its line end is still to come.
    openLine: null,
    // Whether the next line is the first of a new drill, which the style
    // sets apart from the tally of the drill before.
    drillStarts: false,

    // A copy of the page saved with its transcript (as a browser saves a
    // page) keeps the drills in it, as earlier drills above the new one;
    // what the page said of its own start then is gone with that start.
    adopt() {
        for (const line of this.element.querySelectorAll(":scope > * > *")) {
            if (line.classList.contains("fault")) {
                line.remove();
            } else {
                line.removeAttribute("id");
                ++this.lines;
                this.characters += line.textContent.length;
            }
        }
        for (const block of [...this.element.children]) {
            if (block.firstElementChild === null) {
                block.remove();
            }
        }
        this.dropOldest();
        this.drillStarts = this.lines > 0;
    },

    newLine(kind) {
        let block = this.element.lastElementChild;
        this.linesPerBlock ??= Number(getComputedStyle(this.element).getPropertyValue("--lines-per-block"));
        if (block === null || block.childElementCount >= this.linesPerBlock) {
            block = this.element.appendChild(document.createElement("div"));
        }
        ++this.lines;
        const line = block.appendChild(document.createElement("div"));
        if (kind) {
            line.classList.add(kind);
        }
        if (this.drillStarts) {
            line.classList.add("new-drill");
            this.drillStarts = false;
        }
        return line;
    },

    // Puts text into a line, as text, never as markup; in the learner's
    // lines, each character that would not show as itself in a box of its
    // own, where it shows as its code and moves no letter.
    fill(line, text) {
        if (!line.classList.contains("typed") || text.search(unseen) < 0) {
            line.append(text);
            return;
        }
        let at = 0;
        for (const found of text.matchAll(unseen)) {
            const mark = document.createElement("span");
            mark.className = "control";
            mark.dataset.code = `U+${found[0].codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`;
            mark.textContent = found[0];
            line.append(text.slice(at, found.index), mark);
            at = found.index + found[0].length;
        }
        line.append(text.slice(at));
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
                oldest.textContent = "";
                this.fill(oldest, kept);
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

    // Shows text at the end, the drill's or (as `kind` "typed") the
    // learner's, and gives the lines that it went into, in order, each
    // once.
    append(text, kind) {
        const touched = [];
        for (let start = 0; start < text.length; ) {
            const end = text.indexOf("\n", start) + 1 || text.length;
            // Of a piece longer than the transcript keeps, only the end
            // that it would keep goes into the document.
            const piece = endOf(text.slice(start, end), this.mostCharacters);
            if (this.openLine === null) {
                this.openLine = this.newLine(kind);
            }
            this.fill(this.openLine, piece);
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
        view.keepSoon();
        return touched;
    },

    // The learner's line, as a terminal echoes it.
    echo(line) {
        this.append(line, "typed");
    },

    // A line of its own that says what went wrong.
    fault(text) {
        const line = this.newLine("fault");
        line.textContent = text;
        this.openLine = null;
        view.keepSoon();
    },

    // As in a terminal, where the program run again starts below the tally
    // of the run before, a new drill starts below the finished one, which
    // stays within the bounds, so that a stray key after "end" loses
    // nothing.
    startDrill() {
        this.drillStarts = true;
    },
};

// The newest line stays in view in the transcript. On the page, the field
// comes back into view at the bottom of the screen, with as much of the
// transcript as fits above it, when the learner is at the drill: when the
// field, the control or the transcript has the focus, or the whole
// transcript is on the screen; a learner reading the tables below is left
// there. Either is done once a frame, however many lines came in it, since
// each time lays the page out.
const view = {
    frameBooked: false,

    atTheDrill() {
        const shown = transcript.element.getBoundingClientRect();
        return (
            [controls.field, controls.newDrill, transcript.element].includes(document.activeElement) ||
            (shown.top >= 0 && shown.bottom <= innerHeight)
        );
    },

    keepSoon() {
        if (!this.frameBooked) {
            this.frameBooked = true;
            requestAnimationFrame(() => {
                this.frameBooked = false;
                transcript.element.scrollTop = transcript.element.scrollHeight;
                controls.takeFocus();
                if (this.atTheDrill()) {
                    controls.form.scrollIntoView({ block: "end" });
                }
            });
        }
    },
};

// The transcript gets smaller when an on-screen keyboard opens, the screen
// turns or its text grows, or the control below it appears; the screen may
// get shorter without the transcript getting smaller, once it is as small
// as it goes.
const keepSoon = () => view.keepSoon();
new ResizeObserver(keepSoon).observe(transcript.element);
addEventListener("resize", keepSoon);

// What a screen reader says of the drill. The transcript is a log that
// reads as a terminal's, but says nothing as it grows: a screen reader may
// keep only the newest of a burst of changes, and a turn is six lines. So
// the drill's lines of a turn (the verdict, then the next question) are
// said once the drill waits for the learner's next line, as one
// announcement in a live region of their own: the drill's question only
// with the first of a drill, as the hint says it; the empty lines not at
// all; the letter of a question set apart, so that it is read as a letter
// and not as a word ("a"). Lines typed ahead are judged before the drill
// waits, so their verdicts are said together, in order, the newest dozen
// of them. At the tally, the control for a new drill says it, before its
// own name, as the focus moves there.
const speech = {
    element: document.getElementById("said"),
    // The drill's question, which the host gives.
    question: null,
    // What the drill said since it last waited for the learner.
    lines: [],
    most: 12,
    drillStarts: true,
    waitingForLoad: false,

    hear(text) {
        const line = text.replace(/\n$/, "");
        if (line === "" || (line === this.question && !this.drillStarts)) {
            return;
        }
        this.drillStarts = false;
        this.lines.push(line.replace(/^(\S) /, "$1, "));
        if (this.lines.length > this.most) {
            this.lines.shift();
        }
    },

    take() {
        const said = this.lines;
        this.lines = [];
        return said;
    },

    // The lines as one text, each ending as a sentence does, so that a
    // speech synthesiser pauses between them.
    sentences(lines) {
        return lines.map((line) => (/[\p{L}\p{N}]$/u.test(line) ? `${line}.` : line)).join(" ");
    },

    // Says what the drill said, as one change of the region. A browser
    // tells a screen reader of no change to a page that is still loading
    // (Firefox), so the first question is said once the page has loaded.
    say() {
        if (document.readyState !== "complete") {
            if (!this.waitingForLoad) {
                this.waitingForLoad = true;
                addEventListener("load", () => afterTheFrame(() => {
                    this.waitingForLoad = false;
                    this.say();
                }), { once: true });
            }
            return;
        }
        const said = this.take();
        if (said.length > 0) {
            const announcement = document.createElement("p");
            announcement.textContent = this.sentences(said);
            this.element.replaceChildren(announcement);
        }
    },

    // The tally, said with the control for a new drill.
    tally(control) {
        control.setAttribute("aria-label", `${this.sentences(this.take())} ${control.textContent}`);
    },

    reset() {
        this.lines = [];
        this.drillStarts = true;
        this.element.replaceChildren();
        controls.newDrill.removeAttribute("aria-label");
    },
};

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

    show(bytes) {
        const lines = transcript.append(this.decoder.decode(bytes, { stream: true }));
        for (const line of lines) {
            if (line !== transcript.openLine) {
                this.setApart(line);
            }
        }
        for (const line of lines) {
            if (line !== transcript.openLine) {
                speech.hear(line.textContent);
            }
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
// left as any other, and kept for going back to.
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

// What the drill's host calls.
const page = {
    texts(question, right, wrong) {
        speech.question = question.replace(/\n$/, "");
        output.right = right;
        output.wrong = wrong;
    },

    // Gives up to size bytes of what was sent and not yet read, once there
    // is any; what the drill said is said once it waits for the learner.
    next(size) {
        if (input.pending.length === 0) {
            speech.say();
        }
        start.questionAsked();
        return input.next(size);
    },

    show(bytes) {
        output.show(bytes);
    },

    // The drill has ended: the control for a new one says the tally.
    ended() {
        guard.set(false);
        speech.tally(controls.newDrill);
        return controls.ended();
    },
};

// On a web server, the page is also a site that installs and works
// offline, with the files beside it; opened as a file, or in a sandbox
// whose origin is no site's, it needs none and can have none. None of it
// is needed for the drill, which starts first: what fails here only leaves
// the site out. The footer says that the page works offline only where it
// does: as a file, which is on the device, or once a worker answers for it
// with every file of the site in its cache.
const site = {
    offlineNote: " · funguje aj bez pripojenia na internet",
    // Whether it works offline, as far as the page knows.
    offline: false,

    // The footer says so while the drill can run; a page cut short has no
    // footer.
    showWhetherOffline() {
        const note = document.getElementById("offline");
        if (note !== null) {
            note.textContent = this.offline && controls.state !== "faulted" ? this.offlineNote : "";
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

    // Registers the worker that keeps the site offline, once the drill
    // has asked its first question, and says whether the page works
    // offline.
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

// The start of the drill, and of what the page does around it. The drill's
// script calls startDrill as its last step (assemble.py adds the call), so
// that the drill starts as soon as it can; the rest of the document, the
// tables and the footer, is parsed meanwhile. Once the first question is on
// the screen, the field takes the focus, and the page adds what a site
// needs: nothing that the first question does not need comes before it.
const start = {
    begun: false,
    parsed: false,
    asked: false,

    // The document is parsed; it ends with its footer, and a page without
    // the footer was cut short. The drill's script has run by then, unless
    // it is not whole.
    documentParsed() {
        this.parsed = true;
        site.link();
        if (document.getElementById("offline") === null) {
            controls.fault(faults.damaged, "the page is not whole: it ends before its footer");
        } else if (!this.begun) {
            controls.fault(faults.damaged, "the page is not whole: the drill's script did not run");
        }
        this.addTheSite();
    },

    // The drill waits for its first answer.
    questionAsked() {
        if (!this.asked) {
            this.asked = true;
            controls.wantFocus();
            this.addTheSite();
        }
    },

    addTheSite() {
        if (this.parsed && this.asked && controls.state !== "faulted") {
            setTimeout(() => site.add());
        }
    },
};

// Starts the drill, where the browser has what it needs. It is the one
// name that the page's script gives the drill's.
globalThis.startDrill = () => {
    start.begun = true;
    const missing = ["WebAssembly", "DecompressionStream"].filter((name) => !(name in globalThis));
    if (missing.length > 0) {
        controls.fault(faults.refused, `this browser has no ${missing.join(" and no ")}`);
        return;
    }
    // A drill that fails to start is a policy's refusal where WebAssembly
    // may not run here, which is asked only then, and the page's own file
    // not whole otherwise.
    const failed = (reason) => {
        if (runsWebAssembly()) {
            controls.fault(faults.damaged, `the page is not whole: ${reason}`);
        } else {
            controls.fault(faults.refused, "a policy here refuses to run WebAssembly");
        }
    };
    if (typeof drillModule !== "string" || typeof spelldrill !== "function") {
        failed("the drill's script did not run");
        return;
    }
    inflatedModule().then((wasmBinary) => {
        try {
            spelldrill({ page, wasmBinary, onAbort: failed }).ready.catch(failed);
        } catch (error) {
            failed(error);
        }
    }, failed);
};

transcript.adopt();
speech.reset();
controls.show("answering");
document.addEventListener("DOMContentLoaded", () => start.documentParsed());
