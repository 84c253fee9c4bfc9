// What the learner works the drill with, and hears of it:
//
// - `controls`: the field and the control for a new drill, and what they
//   show of the drill: that it takes answers, has ended, or cannot run;
// - `speech`: what a screen reader says of each turn, and of the tally.
/* global input, transcript, view */
/* exported afterTheFrame, controls, speech */

// Does `work` after the next frame, by when the browser has told assistive
// technology of what changed before it.
function afterTheFrame(work) {
    requestAnimationFrame(() => setTimeout(work));
}

// The field and the control for a new drill: while the drill takes answers
// the field is open and the control hidden; once it has ended, the control
// starts the next one; when it cannot run, neither is open.
const controls = {
    form: document.getElementById("answer-form"),
    field: document.getElementById("answer"),
    newDrill: document.getElementById("new-drill"),
    state: "answering",
    composed: false,
    keyComposed: false,
    focusWanted: false,

    // The focus moves to what comes next before what had it goes, and what
    // had it goes only after the browser has told a screen reader of the
    // move: told of the control gone first, Orca silently takes the field
    // for where it already was, and stays out of the mode for typing. The
    // page's first drill takes the focus once it asks (wantFocus), and has
    // no control for a new drill to hide: a frame asked for while the page
    // is parsed would show the page, laid out, before the drill has asked
    // anything.
    show(state, focus = true) {
        this.state = state;
        if (state === "answering") {
            this.field.disabled = false;
            if (focus) {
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

    hasFocus() {
        return document.activeElement === this.field || document.activeElement === this.newDrill;
    },

    bringIntoView() {
        this.form.scrollIntoView({ block: "end" });
    },

    // Enter in the field sends its line. The key is taken as it is
    // pressed, since a page in a sandbox that allows no forms gets no
    // submission; a submission that comes all the same (from a keyboard
    // whose Enter is no key, or a script's) sends it too. Enter that ends
    // the composing of a character is the composing's own.
    submitted(event) {
        event.preventDefault();
        if (!this.composing()) {
            this.send();
        }
    },

    keyPressed(event) {
        if (event.key !== "Enter") {
            return;
        }
        if (event.isComposing || event.keyCode === 229) {
            this.keyComposes();
        } else {
            event.preventDefault();
            this.send();
        }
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

    // The drill has ended: the field takes nothing more, and the control
    // for a new drill, labelled by the tally and then its own name, takes
    // the focus. The field was emptied as the line went to the drill; a
    // screen reader told of that after the focus has moved on (Firefox)
    // takes it for the field focused again: the focus moves once the
    // browser has told of it.
    ended(tally) {
        this.state = "ended";
        this.newDrill.setAttribute("aria-label", `${tally} ${this.newDrill.textContent}`);
        afterTheFrame(() => this.show("ended"));
    },

    // A new drill takes answers again.
    restart() {
        this.newDrill.removeAttribute("aria-label");
        this.show("answering");
    },

    fault() {
        this.show("faulted");
    },
};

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
    questionLine: null,
    // What the drill said since it last waited for the learner.
    lines: [],
    most: 12,
    drillStarts: true,
    // Whether the page has loaded, and the browser told a screen reader
    // so.
    loaded: false,

    question(text) {
        this.questionLine = text.replace(/\n$/, "");
    },

    hear(text) {
        const line = text.replace(/\n$/, "");
        if (line === "" || (line === this.questionLine && !this.drillStarts)) {
            return;
        }
        this.drillStarts = false;
        this.lines.push(line.replace(/^(\S) /, "$1, "));
        if (this.lines.length > this.most) {
            this.lines.shift();
        }
    },

    // What the drill said since it last waited, as one text, each line
    // ending as a sentence does, so that a speech synthesiser pauses
    // between them.
    take() {
        const said = this.lines.map((line) => (/[\p{L}\p{N}]$/u.test(line) ? `${line}.` : line)).join(" ");
        this.lines = [];
        return said;
    },

    // Says what the drill said, as one change of the region. A browser
    // tells a screen reader of no change to a page that is still loading
    // (Firefox), so the first question is said once the page has loaded.
    say() {
        if (!this.loaded) {
            return;
        }
        const said = this.take();
        if (said !== "") {
            const announcement = document.createElement("p");
            announcement.textContent = said;
            this.element.replaceChildren(announcement);
        }
    },

    pageLoaded() {
        afterTheFrame(() => {
            this.loaded = true;
            this.say();
        });
    },

    // What went wrong, said at once.
    sayNow(text) {
        this.hear(text);
        this.say();
    },

    reset() {
        this.lines = [];
        this.drillStarts = true;
        this.element.replaceChildren();
    },
};
