"""Measures the web page in headless Chromium: its size; the time from
navigation to the first question on the page, and where that time goes,
at full speed and with the processor slowed four times, as a phone's is;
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

LOADS = 30  # page loads that the first question is timed over
RATES = (1, 4)  # how many times slower the processor is, for a desktop and for a phone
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
});
"""


def timed_loads(url, rate, before, taken):
    """Loads `url` LOADS times in a browser of its own, so that the first
    load is one, with the processor `rate` times slower, after a blank page
    so that the browser's own start is not counted, and with the script
    `before` run ahead of each load's own; gives for each load the value of
    the expression `taken` once it has one."""
    with browsers.chromium.start(PATIENCE, logs=False) as chromium:
        chromium.throttle(rate)
        chromium.preload(before)
        chromium.driver.get("about:blank")
        loads = []
        for _ in range(LOADS):
            chromium.driver.get(url)
            loads.append(chromium.driver.execute_async_script(
                "const done = arguments[0];"
                f"(function check() {{ const found = {taken}; found ? done(found) : setTimeout(check, 5); }})();"))
        return loads


def first_question_times(url, rate):
    """Each load's parts: the time to the end of parsing the document (which
    runs both scripts, the drill's only defining itself), and to each step
    after it."""
    return timed_loads(url, rate, FIRST_QUESTION,
                       "window.parts.question !== undefined && Object.assign({parsed: "
                       "performance.getEntriesByType('navigation')[0].domContentLoadedEventStart}, window.parts)")


def laid_out_times(file, rate):
    """The same browser's time from navigation until a page is parsed and
    laid out, as a first load and the loads after it."""
    return timed_loads(browsers.page_url(file), rate, LAID_OUT, "window.laidOut")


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


def show_first_question(rate, loads, floor):
    print(f"navigation to the first question, and where it goes (ms), the processor {rate}x slower:"
          if rate > 1 else "navigation to the first question, and where it goes (ms):")
    print(f"{'':34} {'first load':>12} {'median of ' + str(LOADS - 1) + ' more':>23}")
    rows = [
        ("to the end of parsing (both scripts run)", lambda p: p["parsed"]),
        ("then to the drill's start", lambda p: p["decoding"] - p["parsed"]),
        ("decoding its WebAssembly from base64", lambda p: p["decoded"] - p["decoding"]),
        ("inflating it", lambda p: p["compiling"] - p["decoded"]),
        ("compiling it", lambda p: p["compiled"] - p["compiling"]),
        ("instantiating it", lambda p: p["instantiated"] - p["instantiating"]),
        ("then to the first question laid out", lambda p: p["question"] - p["instantiated"]),
        ("in all", lambda p: p["question"]),
    ]
    for name, part in rows:
        try:
            print(f"  {name:40} {part(loads[0]):10.1f} {statistics.median(part(p) for p in loads[1:]):18.1f}")
        except KeyError:
            # A page that starts its drill otherwise shows only the sum.
            print(f"  {name:40} {'-':>10} {'-':>18}")
    print(f"  {'slowest of the ' + str(LOADS - 1) + ' more, in all':40} {'':10} {max(p['question'] for p in loads[1:]):18.1f}")
    for name, part in [("a page of one paragraph", "plain"), ("the page without its scripts", "still")]:
        print(f"  {name + ', to laid out':40} {floor[part][0]:10.1f} {statistics.median(floor[part][1:]):18.1f}")
    print(f"  {'in all, over the page of one paragraph':40} {loads[0]['question'] / floor['plain'][0]:9.2f}x"
          f" {statistics.median(p['question'] for p in loads[1:]) / statistics.median(floor['plain'][1:]):17.2f}x")


def main():
    page, site = Path(sys.argv[1]), Path(sys.argv[2])
    url = browsers.page_url(page)
    # The floors: a page of one paragraph (what any page takes here), and
    # the page with its markup and style but no scripts (what the browser
    # takes for the page's own fonts and layout, before the drill does
    # anything).
    floors = {}
    loads = {}
    with tempfile.TemporaryDirectory() as folder:
        plain = Path(folder) / "plain.html"
        plain.write_text('<!DOCTYPE html><html lang="en"><meta charset="utf-8"><title>plain</title><p>plain</p></html>\n')
        still = Path(folder) / "still.html"
        still.write_text(re.sub(r"<script>.*?</script>", "", page.read_text(encoding="utf-8"), flags=re.S),
                         encoding="utf-8")
        for rate in RATES:
            floors[rate] = {name: laid_out_times(file, rate) for name, file in [("plain", plain), ("still", still)]}
            loads[rate] = first_question_times(url, rate)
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
        show_first_question(rate, loads[rate], floors[rate])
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
