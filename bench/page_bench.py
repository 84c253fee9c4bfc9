"""Measures the web page in headless Chromium: its size; the time from
navigation to the first question on the page, and where that time goes,
at full speed and with the processor slowed four and six times, as a
phone's is, beside a page of one paragraph, each a first load in a fresh
browser;
the time from Enter to the verdict and the next question on the screen,
over a session long enough to fill the transcript's scrollback many times
over; and what the site's worker spends to check the page that it answers
with from its cache.

    python3 page_bench.py PAGE SITE

Times are taken in the page with performance.now(). The first question
counts as there once it is in the document and laid out; the next question
after Enter both once it is laid out and once the frame that shows it has
been painted. The bench knows of the drill only what the page shows: the
two alphabets from the page's table, and the question from the first line
that the drill writes.
"""

import functools
import http.server
import re
import statistics
import sys
import tempfile
import threading
from pathlib import Path

import browsers
import browsers.chromium

# Rounds of first loads at each speed: in each, every page in a fresh
# browser of its own, in turn. Fifteen hold the medians to within about 5%
# from one run of the bench to the next; a first load alone varies by far
# more.
ROUNDS = 15
RATES = (1, 4, 6)  # how many times slower the processor is, for a desktop and for phones
ANSWERS = 20_000  # answers in the session that Enter is timed over
EDGE = 200  # answers at each end of the session whose medians are compared
CHECKS = 30  # checks of the page in the cache that are timed
PATIENCE = 900  # seconds that any one step may take

# Installed before the page's own scripts: notes when the drill's
# WebAssembly is decoded from the base64 in its script, inflated (until it
# is compiled), compiled and instantiated, and when the first question (the
# drill's first two lines) is in the document and laid out.
FIRST_QUESTION = r"""
window.parts = {};
// The end of the next frame: a task posted from its animation callback runs
// once the frame is painted.
const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
}));
const timed = (owner, name, before, after) => {
    const original = owner[name];
    if (typeof original !== 'function') {
        return;
    }
    owner[name] = function (...args) {
        parts[before] = performance.now();
        const result = new.target ? new original(...args) : original.apply(this, args);
        parts[after] = performance.now();
        return result;
    };
};
timed(window, 'atob', 'decoding', 'decoded');
timed(Uint8Array, 'fromBase64', 'decoding', 'decoded');
timed(WebAssembly, 'Instance', 'instantiating', 'instantiated');
// The page's own check that WebAssembly may run compiles an empty module
// first; the drill's is the last.
const Module = WebAssembly.Module;
WebAssembly.Module = function (bytes) {
    parts.compiling = performance.now();
    const module = new Module(bytes);
    parts.compiled = performance.now();
    return module;
};
new MutationObserver((records, observer) => {
    const transcript = document.getElementById('transcript');
    if (transcript && /^[^\n]+\n[^\n]+\n$/.test(transcript.textContent)) {
        void transcript.scrollHeight;
        parts.question = performance.now();
        observer.disconnect();
        painted().then((at) => { parts.painted = at; });
    }
}).observe(document, {childList: true, subtree: true, characterData: true});
"""

# A session of arguments[0] answers, every other one right, each sent as
# Enter in the field sends it; reports each answer's time from Enter until
# the next question is in the document and laid out (the page's own work),
# and until the frame that shows it has been painted (a task posted from
# the frame's animation callback runs once it has), which the frames of the
# screen round up. The right word for a question is in the page's table, in
# the row of the question's letter, in the English column when the question
# says "anglicky".
SESSION = r"""
const [answers, done] = arguments;
const transcript = document.getElementById('transcript');
const form = document.getElementById('answer-form');
const field = document.getElementById('answer');
const words = Object.fromEntries([...document.querySelectorAll('#alphabets tbody tr')]
    .map((row) => [row.cells[0].textContent, [row.cells[1].textContent, row.cells[2].textContent]]));
const question = transcript.textContent.split('\n')[0] + '\n';
// The text at the end of the transcript, gathered from its last text nodes
// however the page holds them, so that looking costs the same at every
// answer; and the label of the question it ends with, if it ends with one.
function tail() {
    let last = transcript;
    while (last.lastChild) {
        last = last.lastChild;
    }
    const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
    walker.currentNode = last;
    let text = last.nodeType === Node.TEXT_NODE ? last.data : '';
    while (text.length < 64 && walker.previousNode()) {
        text = walker.currentNode.data + text;
    }
    return text;
}
function asked() {
    const text = tail();
    const at = text.lastIndexOf(question);
    const label = at < 0 ? '' : text.slice(at + question.length);
    return /^[^\n]+\n$/.test(label) ? label.slice(0, -1) : null;
}
const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
}));
function nextQuestion() {
    return new Promise((resolve) => {
        const observer = new MutationObserver(() => {
            const label = asked();
            if (label !== null) {
                observer.disconnect();
                void transcript.scrollHeight;
                const laidOut = performance.now();
                painted().then((at) => resolve([laidOut, at, label]));
            }
        });
        observer.observe(transcript, {childList: true, subtree: true, characterData: true});
    });
}
(async () => {
    let label = asked();
    const times = [[], []];
    for (let i = 0; i < answers; ++i) {
        field.value = i % 2 === 0 ? words[label[0]][label.endsWith(' anglicky') ? 1 : 0] : 'nie';
        const shown = nextQuestion();
        const sent = performance.now();
        form.requestSubmit();
        let laidOut, at;
        [laidOut, at, label] = await shown;
        times[0].push(laidOut - sent);
        times[1].push(at - sent);
    }
    done([times, transcript.textContent.split('\n').length - 1]);
})();
"""

# What the site's worker does before it answers with the page from its
# cache, arguments[0] times in the page itself: takes the page from the
# cache and computes the SHA-256 of its bytes. Gives each time, in
# milliseconds, and the size checked.
CACHE_CHECK = r"""
const [checks, done] = arguments;
(async () => {
    const [name] = await caches.keys();
    const cache = await caches.open(name);
    const times = [];
    let size = 0;
    for (let i = 0; i < checks; ++i) {
        const start = performance.now();
        const body = await (await cache.match(new URL('./', location).href)).arrayBuffer();
        await crypto.subtle.digest('SHA-256', body);
        times.push(performance.now() - start);
        size = body.byteLength;
    }
    return [times, size];
})().then(done);
"""

# Installed before a page's own scripts: notes when the page, parsed, is
# laid out.
LAID_OUT = """
document.addEventListener('DOMContentLoaded', () => {
    void document.body.offsetHeight;
    window.laidOut = performance.now();
    requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { window.painted = performance.now(); };
        channel.port2.postMessage(null);
    });
});
"""


def first_load(url, rate, before, taken):
    """The first load of `url` in a fresh browser, with the processor `rate`
    times slower, after a blank page so that the browser's own start is not
    counted, and with the script `before` run ahead of the page's own; gives
    the value of the expression `taken` once it has one."""
    with browsers.chromium.start(PATIENCE, logs=False) as chromium:
        chromium.throttle(rate)
        chromium.preload(before)
        chromium.driver.get("about:blank")
        chromium.driver.get(url)
        return chromium.driver.execute_async_script(
            "const done = arguments[0];"
            f"(function check() {{ const found = {taken}; found ? done(found) : setTimeout(check, 5); }})();")


# What is taken of each load: the page's parts, from navigation until its
# first question is laid out (and the end of the document's parsing), and
# until another page is parsed and laid out.
QUESTION_TAKEN = ("window.parts.question !== undefined && Object.assign({parsed: "
                  "performance.getEntriesByType('navigation')[0].domContentLoadedEventStart}, window.parts)")


def first_loads(pages, rate):
    """ROUNDS first loads of each page, in rounds of each page in turn, so
    that whatever the machine does meanwhile falls on all of them alike."""
    loads = {name: [] for name in pages}
    for _ in range(ROUNDS):
        for name, (url, before, taken) in pages.items():
            loads[name].append(first_load(url, rate, before, taken))
    return loads


class Quiet(http.server.SimpleHTTPRequestHandler):
    """Serves a folder, and says nothing of it."""

    def log_message(self, *_):
        pass


def cache_check_times(site):
    """Serves the site from 127.0.0.1, waits until its worker has filled its
    cache, and times the worker's check of the page there."""
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=str(site))) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        with browsers.chromium.start(PATIENCE, logs=False) as chromium:
            chromium.driver.get(f"http://127.0.0.1:{server.server_address[1]}/")
            chromium.driver.execute_async_script(
                "const done = arguments[0];"
                "navigator.serviceWorker.ready.then(() => done());")
            times, size = chromium.driver.execute_async_script(CACHE_CHECK, CHECKS)
        server.shutdown()
    return times, size


def show(name, value, unit="ms"):
    print(f"{name:58} {value:10.2f} {unit}")


def spread(values):
    """The median, the quartiles, and the fastest and the slowest."""
    low, _, high = statistics.quantiles(values, n=4, method="inclusive")
    return f"{statistics.median(values):8.1f}  ({low:.1f}-{high:.1f}; {min(values):.1f}-{max(values):.1f})"


def show_first_question(rate, loads):
    print(f"first loads, {ROUNDS} fresh browsers each, the processor {rate}x slower: "
          "median (quartiles; fastest-slowest), ms")
    questions = [parts["question"] for parts in loads["page"]]
    rows = [
        ("a page of one paragraph, laid out", loads["plain"]),
        ("the page without its scripts, laid out", loads["still"]),
        ("the page, to its first question laid out", questions),
    ]
    for name, values in rows:
        print(f"  {name:44} {spread(values)}")
    ratios = [question / plain for question, plain in zip(questions, loads["plain"])]
    print(f"  {'the first question over the paragraph page':44} {statistics.median(questions) / statistics.median(loads['plain']):7.2f}x"
          f"  (each round: {min(ratios):.2f}x-{max(ratios):.2f}x)")
    print("  where the first question's time goes, medians:")
    parts = [
        ("to the drill's script run and the drill begun", lambda p: p["decoding"]),
        ("decoding its WebAssembly from base64", lambda p: p["decoded"] - p["decoding"]),
        ("inflating it", lambda p: p["compiling"] - p["decoded"]),
        ("compiling it", lambda p: p["compiled"] - p["compiling"]),
        ("instantiating it", lambda p: p["instantiated"] - p["instantiating"]),
        ("then to the first question laid out", lambda p: p["question"] - p["instantiated"]),
        ("(the document parsed whole)", lambda p: p["parsed"]),
    ]
    for name, part in parts:
        print(f"    {name:42} {statistics.median(part(p) for p in loads['page']):8.1f}")


def main():
    page, site = Path(sys.argv[1]), Path(sys.argv[2])
    url = browsers.page_url(page)
    # The floors: a page of one paragraph (what any page takes here), and
    # the page with its markup and style but no scripts (what the browser
    # takes for the page's own layout, before the drill does anything).
    loads = {}
    with tempfile.TemporaryDirectory() as folder:
        plain = Path(folder) / "plain.html"
        plain.write_text('<!DOCTYPE html><html lang="en"><meta charset="utf-8"><title>plain</title><p>plain</p></html>\n')
        still = Path(folder) / "still.html"
        still.write_text(re.sub(r"<script>.*?</script>", "", page.read_text(encoding="utf-8"), flags=re.S),
                         encoding="utf-8")
        pages = {
            "plain": (browsers.page_url(plain), LAID_OUT, "window.laidOut"),
            "still": (browsers.page_url(still), LAID_OUT, "window.laidOut"),
            "page": (url, FIRST_QUESTION, QUESTION_TAKEN),
        }
        for rate in RATES:
            loads[rate] = first_loads(pages, rate)
    with browsers.chromium.start(PATIENCE, logs=False) as chromium:
        chromium.driver.get(url)
        chromium.driver.execute_async_script(
            "const done = arguments[0];"
            "(function check() { /\\n.+\\n$/.test(document.getElementById('transcript').textContent)"
            " ? done() : setTimeout(check, 5); })();")
        answers, kept = chromium.driver.execute_async_script(SESSION, ANSWERS)
    checks, checked = cache_check_times(site)

    size = page.stat().st_size
    print()
    print(f"{'page size':58} {size:>10,} bytes ({size / 1024:.1f} KiB)")
    for rate in RATES:
        show_first_question(rate, loads[rate])
    for name, times in [("laid out", answers[0]), ("painted", answers[1])]:
        first, last = statistics.median(times[:EDGE]), statistics.median(times[-EDGE:])
        show(f"Enter to the next question {name}, median of {ANSWERS:,}", statistics.median(times))
        show(f"  the first {EDGE}, median", first)
        show(f"  the last {EDGE}, median", last)
        show("  the last over the first", last / first, "x")
        show("  slowest", max(times))
    print(f"{'lines kept in the transcript at the end':58} {kept:10,}")
    show(f"the worker's check of the page ({checked:,} bytes), median of {CHECKS}", statistics.median(checks))
    show("  slowest", max(checks))


if __name__ == "__main__":
    main()
