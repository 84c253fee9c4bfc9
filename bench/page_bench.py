"""Measures the web page in headless Chromium: its size, the time from
navigation to the first question on the page, and the time from Enter to
the verdict and the next question over a long session.

    python3 page_bench.py PAGE

Times are taken in the page with performance.now(); each ends when the text
is in the document and laid out, before it is painted.
"""

import json
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

import engines  # noqa: E402
from texts import QUESTION, alphabet  # noqa: E402

LOADS = 30  # page loads that the first question is timed over
ANSWERS = 1000  # answers in the session that Enter is timed over
PATIENCE = 300  # seconds that any one step may take

# The text at the end of the transcript, gathered from its last text nodes
# however the page holds them, so that looking costs the same at every
# answer; and the label of the question it ends with, if it ends with one.
ASKED = f"const question = {json.dumps(QUESTION)};" + r"""
function tail(transcript) {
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
function asked(transcript) {
    const text = tail(transcript);
    const at = text.lastIndexOf(question);
    const label = at < 0 ? '' : text.slice(at + question.length);
    return /^[^\n]+\n$/.test(label) ? label.slice(0, -1) : null;
}
"""

# Installed before the page's own scripts: notes when the first question
# is on the page and laid out.
FIRST_QUESTION = ASKED + r"""
new MutationObserver((records, observer) => {
    const transcript = document.getElementById('transcript');
    if (transcript && asked(transcript) !== null) {
        void transcript.scrollHeight;
        window.firstQuestion = performance.now();
        observer.disconnect();
    }
}).observe(document, {childList: true, subtree: true, characterData: true});
"""

# A session of arguments[0] answers, every other one right (arguments[1]
# gives each question's answer word), each sent as Enter in the field sends
# it; reports each answer's time from Enter to the next question.
SESSION = ASKED + r"""
const [answers, words, done] = arguments;
const transcript = document.getElementById('transcript');
const form = document.getElementById('answer-form');
const field = document.getElementById('answer');
function nextQuestion() {
    return new Promise((resolve) => {
        const observer = new MutationObserver(() => {
            const label = asked(transcript);
            if (label !== null) {
                void transcript.scrollHeight;
                observer.disconnect();
                resolve([performance.now(), label]);
            }
        });
        observer.observe(transcript, {childList: true, subtree: true, characterData: true});
    });
}
(async () => {
    let label = asked(transcript);
    while (label === null) {
        [, label] = await nextQuestion();
    }
    const times = [];
    for (let i = 0; i < answers; ++i) {
        field.value = i % 2 === 0 ? words[label] : 'nie';
        const shown = nextQuestion();
        const sent = performance.now();
        form.requestSubmit();
        let at;
        [at, label] = await shown;
        times.push(at - sent);
    }
    done(times);
})();
"""


def first_question_times(browser, url):
    browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_QUESTION})
    # A blank page first, so that the browser's own start is not counted.
    browser.get("about:blank")
    times = []
    for _ in range(LOADS):
        browser.get(url)
        times.append(browser.execute_async_script(
            "const done = arguments[0];"
            "(function check() { window.firstQuestion === undefined ? setTimeout(check, 5) : done(window.firstQuestion); })();"))
    return times


def floor_times(browser):
    """The same browser's time from navigation to the end of parsing for a
    page of one paragraph: what any page takes here before its own work."""
    with tempfile.TemporaryDirectory() as folder:
        plain = Path(folder) / "plain.html"
        plain.write_text('<!DOCTYPE html><html lang="en"><meta charset="utf-8"><title>plain</title><p>plain</p></html>\n')
        times = []
        for _ in range(LOADS):
            browser.get(engines.page_url(plain))
            times.append(browser.execute_script(
                "return performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd"))
    return times


def main():
    page = Path(sys.argv[1])
    url = engines.page_url(page)
    with engines.chromium(PATIENCE, logs=False) as chromium:
        browser = chromium.driver
        loads = first_question_times(browser, url)
        floor = floor_times(browser)
        browser.get(url)
        answers = browser.execute_async_script(SESSION, ANSWERS, alphabet())

    size = page.stat().st_size
    first, last = answers[:100], answers[-100:]
    print()
    print(f"{'page size':48} {size:>10,} bytes ({size / 1024:.1f} KiB)")
    print(f"{'navigation to first question, first load (ms)':48} {loads[0]:10.1f}")
    print(f"{f'navigation to first question, median of {LOADS - 1} more (ms)':48} {statistics.median(loads[1:]):10.1f}")
    print(f"{f'navigation to first question, slowest of them (ms)':48} {max(loads[1:]):10.1f}")
    print(f"{'a page of one paragraph, first load (ms)':48} {floor[0]:10.1f}")
    print(f"{f'a page of one paragraph, median of {LOADS - 1} more (ms)':48} {statistics.median(floor[1:]):10.1f}")
    print(f"{f'Enter to next question, median of {ANSWERS:,} (ms)':48} {statistics.median(answers):10.2f}")
    for name, hundred in [("first", first), ("last", last)]:
        print(f"{f'Enter to next question, {name} 100, median (ms)':48} {statistics.median(hundred):10.2f}")
        print(f"{f'Enter to next question, {name} 100, mean (ms)':48} {statistics.mean(hundred):10.2f}")
    print(f"{'Enter to next question, slowest (ms)':48} {max(answers):10.2f}")


if __name__ == "__main__":
    main()
