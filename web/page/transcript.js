// What the screen shows of the drill:
//
// - `transcript`: the lines on the screen, the learner's and the drill's,
//   within their bounds;
// - `view`: what comes back into view when the screen changes.
/* global controls */
/* exported transcript, view */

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
    // learner's, and gives the lines that it ended, in order: each once,
    // whole.
    append(text, kind) {
        const ended = [];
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
            if (piece.endsWith("\n")) {
                this.mayCollapse(this.openLine);
                ended.push(this.openLine);
                this.openLine = null;
            }
            start = end;
        }
        this.dropOldest();
        view.keepSoon();
        return ended.filter((line) => line.isConnected);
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

    hasFocus() {
        return document.activeElement === this.element;
    },

    wholeOnScreen() {
        const shown = this.element.getBoundingClientRect();
        return shown.top >= 0 && shown.bottom <= innerHeight;
    },

    showNewest() {
        this.element.scrollTop = this.element.scrollHeight;
    },
};

// The newest line stays in view in the transcript. On the page, the field
// comes back into view at the bottom of the screen, with as much of the
// transcript as fits above it, when the learner is at the drill: when the
// field, the control or the transcript has the focus, or the whole
// transcript is on the screen; a learner reading the tables below is left
// there. Either is done once a frame, however many lines came in it, since
// each time lays the page out; so is the field's first focus.
const view = {
    frameBooked: false,

    atTheDrill() {
        return controls.hasFocus() || transcript.hasFocus() || transcript.wholeOnScreen();
    },

    keepSoon() {
        if (!this.frameBooked) {
            this.frameBooked = true;
            requestAnimationFrame(() => {
                this.frameBooked = false;
                transcript.showNewest();
                controls.takeFocus();
                if (this.atTheDrill()) {
                    controls.bringIntoView();
                }
            });
        }
    },
};
