"""What the test suites share beyond the drill's texts: the bound on every
wait, and the settings that CTest gives them in the environment."""

import os

import pytest

# Every wait for the program or a browser gives up after this many seconds,
# so that a program that hangs fails its test instead of stalling it. It is
# a bound on a hang, not a speed: a machine of two busy cores, whose
# browsers take many times as long as a fast one's, is well within it.
PATIENCE = 60


def setting(name, what):
    """The value of the environment variable `name`, which names `what`; a
    test that needs it fails without it."""
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} names no {what}")
    return value
