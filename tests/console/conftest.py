"""The fixtures of the end-to-end tests: the built program started through
pipes or on a pseudo-terminal, and ended with the test."""

import shlex

import pexpect
import pytest
from program import Piped, command
from settings import PATIENCE


@pytest.fixture
def piped():
    """Starts the program on pipes; it is killed if the test leaves it
    running."""
    started = []

    def start(**streams):
        started.append(Piped(**streams))
        return started[-1]

    yield start
    for p in started:
        p.kill()


@pytest.fixture
def terminal():
    """Starts the program on a pseudo-terminal, with echo, as a learner's
    console has it."""
    started = []

    def start():
        # One command line, quoted as pexpect splits it: given apart from
        # its arguments, a command with none is split at its blanks. Its
        # path may hold any character; the drill writes ASCII alone.
        child = pexpect.spawn(shlex.join(command()), timeout=PATIENCE, encoding="utf-8", dimensions=(24, 80))
        started.append(child)
        return child

    yield start
    for child in started:
        child.close(force=True)
