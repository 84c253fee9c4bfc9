"""The built program as the end-to-end tests start it, through pipes or on
a pseudo-terminal, and what it writes there.

SPELLDRILL_PROGRAM names the program under test, SPELLDRILL_WRAPPER a tool
and its options to run it under (valgrind, wine, qemu), and
SPELLDRILL_TARGET=windows says that the program is built for Windows: it
ends its lines with CR LF, and the cases that need what only a POSIX system
gives a program are left out. Every wait for the program is bounded by
PATIENCE.
"""

import os
import re
import select
import shlex
import signal
import subprocess
import time

import pytest
from settings import PATIENCE, setting
from texts import question_pattern


def on_terminal(text):
    """The text as a terminal shows it, with each end of line as CR LF."""
    return text.replace("\n", "\r\n")


def command(args=()):
    program = setting("SPELLDRILL_PROGRAM", "program to test")
    return shlex.split(os.environ.get("SPELLDRILL_WRAPPER", "")) + [program, *args]


FOR_WINDOWS = os.environ.get("SPELLDRILL_TARGET") == "windows"


def posix_only(needs):
    """Marks a case that needs what only a POSIX system gives a program."""
    return pytest.mark.skipif(FOR_WINDOWS, reason=f"needs {needs}, which only a POSIX system has")


def shown(text):
    """The text as the program under test writes it."""
    return on_terminal(text) if FOR_WINDOWS else text


def prompt_pattern():
    """A regular expression (bytes) for one prompt as the program under test
    writes it, with its label as the group."""
    return question_pattern(shown("\n")).encode()


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


class Piped:
    """The program with its standard input and output on pipes, read as it
    writes, so that a test can answer each question after it is asked."""

    def __init__(self, **streams):
        streams.setdefault("stdin", subprocess.PIPE)
        streams.setdefault("stdout", subprocess.PIPE)
        streams.setdefault("stderr", subprocess.PIPE)
        self.process = subprocess.Popen(command(), bufsize=0, **streams)
        self.output = b""

    def read_until(self, pattern, start=0):
        """Reads until the output after `start` matches the regular
        expression `pattern` (bytes) and gives the match."""
        deadline = time.monotonic() + PATIENCE
        fd = self.process.stdout.fileno()
        while (found := re.compile(pattern).search(self.output, start)) is None:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                pytest.fail(f"waited {PATIENCE} s for {pattern!r}; the output so far: {self.output!r}")
            chunk = os.read(fd, 65536)
            if not chunk:
                pytest.fail(f"the output ended before {pattern!r}: {self.output!r}")
            self.output += chunk
        return found

    def next_label(self):
        """Reads the prompt that comes after everything read so far and
        gives its label."""
        start = len(self.output)
        found = self.read_until(prompt_pattern(), start)
        return found.group(1).decode()

    def type(self, text):
        self.process.stdin.write(text.encode())

    def finish(self, typed=b""):
        """Types the rest, closes the input, and gives the exit status and
        what was written to standard error."""
        rest, errors = self.process.communicate(typed, timeout=PATIENCE)
        self.output += rest or b""
        return self.process.returncode, errors.decode(errors="replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
