"""The built program through pipes: a whole scripted session, and every way
its input can end and its output can fail."""

import os
import re
import shutil
import signal
import subprocess
import time

import pytest

from program import command, ignore_sigpipe, posix_only, prompt_pattern, shown
from settings import PATIENCE
from texts import RIGHT, alphabet, prompt, stopped_at_once, tally, wrong

ENTRIES = alphabet()


def asked_once_then_tallied(output):
    return any(output == shown(stopped) for stopped in stopped_at_once())


def answer_for(word, turn):
    """What the scripted learner types in a turn: the word as listed, in
    capitals, a wrong word, or capitalised, in turn."""
    return [word, word.upper(), "nie", word.capitalize()][turn % 4]


@pytest.mark.smoke
def test_answers_each_prompt_as_it_is_asked(piped):
    p = piped()
    expected = ""
    right_count = wrong_count = 0
    for turn in range(12):
        label = p.next_label()
        assert label in ENTRIES
        expected += shown(prompt(label))
        assert p.output.decode() == expected

        answer = answer_for(ENTRIES[label], turn)
        p.type(f"  {answer}\n")
        if answer == "nie":
            expected += shown(wrong(ENTRIES[label]))
            wrong_count += 1
        else:
            expected += shown(RIGHT)
            right_count += 1
    expected += shown(prompt(p.next_label()))
    status, errors = p.finish(b"end\n")
    assert p.output.decode() == expected + shown(tally(right_count, wrong_count))
    assert status == 0
    assert errors == ""


@pytest.mark.parametrize(
    "args, stdin, status, errors",
    [
        pytest.param([], b"end\n", 0, "", id="stop word"),
        pytest.param(["--help", "-x", "end"], b"end\n", 0, "", id="arguments are ignored"),
        pytest.param([], b"", 0, "", id="end of input"),
        pytest.param(
            [],
            "directory",
            1,
            "spelldrill: read error: Is a directory\n",
            id="input is a directory",
            marks=posix_only("a directory opened as a file"),
        ),
        pytest.param(
            [],
            "closed",
            1,
            "spelldrill: read error: Bad file descriptor\n",
            id="input is closed",
            marks=posix_only("a closed file descriptor 0"),
        ),
    ],
)
def test_ends_with_the_right_status(args, stdin, status, errors):
    streams = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": subprocess.DEVNULL}
    if stdin == "directory":
        streams["stdin"] = os.open("/", os.O_RDONLY)
    try:
        run = subprocess.run(
            command(args),
            capture_output=True,
            timeout=PATIENCE,
            preexec_fn=(lambda: os.close(0)) if stdin == "closed" else None,
            **streams,
        )
    finally:
        if stdin == "directory":
            os.close(streams["stdin"])
    assert asked_once_then_tallied(run.stdout.decode()), run.stdout
    assert run.returncode == status
    assert run.stderr.decode() == errors


def widowed_pipe():
    """The writing end of a pipe whose reader has already gone."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


@posix_only("/dev/full and SIGPIPE")
@pytest.mark.parametrize(
    "output, errors",
    [
        pytest.param("/dev/full", "spelldrill: write error: No space left on device\n", id="full device"),
        pytest.param("widowed", "spelldrill: write error: Broken pipe\n", id="reader gone"),
    ],
)
def test_fails_at_once_when_output_is_lost(piped, output, errors):
    # The input stays open and empty: a program that went on to read it
    # would hang instead of reporting the failed write.
    fd = os.open(output, os.O_WRONLY) if output.startswith("/") else widowed_pipe()
    try:
        p = piped(stdout=fd, preexec_fn=ignore_sigpipe)
    finally:
        os.close(fd)
    assert p.process.wait(timeout=PATIENCE) == 1
    assert p.process.stderr.read().decode() == errors


@posix_only("a process that strace can trace")
@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
def test_writes_the_diagnostic_in_one_piece(tmp_path):
    # One write, so that another writer of a shared standard error cannot
    # cut into the line.
    trace = tmp_path / "trace"
    # LeakSanitizer cannot work under ptrace, so a sanitizer build leaves it
    # out of this one run.
    asan = os.environ.get("ASAN_OPTIONS", "")
    environment = dict(os.environ, ASAN_OPTIONS=f"{asan}:detect_leaks=0" if asan else "detect_leaks=0")
    with open("/dev/full", "wb") as full:
        run = subprocess.run(
            ["strace", "-f", "-qq", "-s", "256", "-e", "trace=write", "-e", "signal=none", "-o", trace, *command()],
            stdin=subprocess.DEVNULL,
            stdout=full,
            stderr=subprocess.PIPE,
            env=environment,
            timeout=PATIENCE,
        )
    assert run.returncode == 1
    assert run.stderr == b"spelldrill: write error: No space left on device\n"
    to_stderr = re.findall(r'write\(2, "(.*)", \d+\) = \d+$', trace.read_text(), re.M)
    assert to_stderr == [r"spelldrill: write error: No space left on device\n"]


@posix_only("SIGPIPE")
def test_ends_by_sigpipe_when_the_reader_goes(piped):
    # With SIGPIPE at its default, as a shell leaves it, the system ends the
    # program by the signal at its first write to the widowed pipe, as it
    # ends cat or yes: a pipeline's status tells it, and nothing is written
    # to standard error.
    fd = widowed_pipe()
    try:
        p = piped(stdout=fd)
    finally:
        os.close(fd)
    assert p.process.wait(timeout=PATIENCE) == -signal.SIGPIPE
    assert p.process.stderr.read() == b""


@posix_only("SIGPIPE")
def test_fails_when_the_tally_cannot_be_written(piped):
    # The reader leaves after the last question: only the tally, which
    # waits in the output's buffer until it is flushed, is lost.
    p = piped(preexec_fn=ignore_sigpipe)
    p.next_label()
    p.process.stdout.close()
    p.type("end\n")
    assert p.process.wait(timeout=PATIENCE) == 1
    assert p.process.stderr.read().decode() == "spelldrill: write error: Broken pipe\n"


def labels_asked(answers):
    run = subprocess.run(command(), input=b"x\n" * answers + b"end\n", capture_output=True, timeout=PATIENCE)
    assert run.returncode == 0
    return [label.decode() for label in re.findall(prompt_pattern(), run.stdout)]


def test_questions_vary():
    # Each question is one of 52, drawn anew. A correct program asks 9 or
    # fewer different ones in 30 questions with a chance below 1e-13, and
    # the same 30 questions in two runs seeded a second apart with a chance
    # of about 52**-30; a program that draws the same question for a whole
    # second, or from the same seed every run, fails at once.
    first = labels_asked(30)
    assert len(first) == 31
    assert len(set(first)) >= 10, first
    time.sleep(1.1)
    assert labels_asked(30) != first
