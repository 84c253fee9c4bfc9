"""Orca, the screen reader that Debian ships, on a desktop of its own, for a
browser to run in as a blind learner's does: an Xvfb display, a D-Bus
session with the accessibility bus, a sound server with a sink that plays
to nothing at the speed of real sound, speech-dispatcher speaking through
espeak-ng, a window manager that takes none of Orca's keys, and Orca with
its default settings. Each piece keeps its settings, sockets and logs in
the desktop's folder, and is stopped by its process id.

What Orca sent to speech, and how far each utterance got (begun, each of
its words reached, spoken to its end or cut off), is read back from
speech-dispatcher's log.
"""

import contextlib
import html
import os
import re
import select
import shutil
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

from .browser import wait_for

# What the desktop needs, by the package that has it.
PROGRAMS = {
    "Xvfb": "xvfb",
    "dbus-daemon": "dbus",
    "gsettings": "libglib2.0-bin",
    "pulseaudio": "pulseaudio",
    "speech-dispatcher": "speech-dispatcher",
    "openbox": "openbox",
    "orca": "orca",
    "xdotool": "xdotool",
    "pgrep": "procps",
}
ESPEAK_MODULE = Path("/usr/lib/speech-dispatcher-modules/sd_espeak-ng")
ESPEAK_SETTINGS = Path("/etc/speech-dispatcher/modules/espeak-ng.conf")

# speech-dispatcher at its most detailed level writes each message that it
# queues, the number it gives it, and each event of its speaking: begun,
# an index mark reached (Orca marks the start of every word with its
# offsets in the text), ended, cancelled.
STAMP = re.compile(r"^\[\w+ \w+ +\d+ (\d+):(\d+):(\d+) \d+ : (\d+)\]")
QUEUED = re.compile(r"Queueing message \|(.*)\| with priority")
NUMBERED = re.compile(r"REPLY:\|225-(\d+)")
EVENT = re.compile(r"REPLY:\|(70[0-3])-(\d+)")


@dataclass
class Utterance:
    """One text that Orca sent to speech, and what became of it."""

    text: str
    # Each event is a point in speech-dispatcher's log: its place there,
    # which orders the events, and its time of day in seconds.
    queued: tuple
    begun: tuple = None
    # The offset in `text` of each word as it was reached, with when.
    reached: list = field(default_factory=list)
    ended: tuple = None
    cancelled: tuple = None

    def heard_to(self, end):
        """When the text up to offset `end` had been spoken: the utterance
        spoken to its end, or a word after `end` begun; None if it was not."""
        return self.reached_at(end)

    def reached_at(self, offset):
        """When the word at `offset`, or one after it, began to be spoken,
        or the utterance ended; None if it got no further."""
        return next((when for at, when in self.reached if at >= offset), self.ended)


def missing():
    """What keeps the desktop from starting here, as a reason, or None:
    what it needs and this machine lacks, or an Orca of the same user
    already running (a learner's own, or another suite's), beside which
    Orca does not start."""
    lacking = [f"{name} ({package})" for name, package in PROGRAMS.items() if shutil.which(name) is None]
    if not ESPEAK_MODULE.exists():
        lacking.append("speech-dispatcher's espeak-ng module (speech-dispatcher-espeak-ng)")
    if lacking:
        return f"no {', '.join(lacking)} to run Orca on"
    running = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    if running.stdout.strip():
        return f"another Orca runs here for this user (process {running.stdout.split()[0]}), beside which Orca does not start"
    return None


class Desktop:
    """The running desktop: the environment for a program on it, the keys a
    learner types, and what Orca said."""

    def __init__(self, folder, environment, patience):
        self.folder = folder
        self.environment = environment
        self.patience = patience
        self.speech_log = folder / "speechd-log" / "speech-dispatcher.log"
        self.orca_log = folder / "orca.log"

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.environment, check=True, timeout=self.patience)

    def activate(self, window_class):
        """Gives the keyboard to the window of that class."""
        self.xdotool("search", "--sync", "--onlyvisible", "--class", window_class, "windowactivate", "--sync")

    def type(self, text):
        """Types text at a person's pace."""
        self.xdotool("type", "--delay", "120", text)

    def key(self, name):
        self.xdotool("key", name)

    def utterances(self):
        """What Orca has sent to speech so far, in order, with what became of
        each."""
        found = {}
        queued = []
        pending = None
        lines = self.speech_log.read_text(encoding="utf-8", errors="replace").splitlines()
        for i, line in enumerate(lines):
            stamp = STAMP.match(line)
            if stamp:
                hours, minutes, seconds, micro = map(int, stamp.groups())
                when = (i, hours * 3600 + minutes * 60 + seconds + micro / 1e6)
            if (match := QUEUED.search(line)) and pending is None:
                pending = match.group(1)
            elif (match := NUMBERED.search(line)) and pending is not None:
                utterance = Utterance(spoken_text(pending), when)
                found[match.group(1)] = utterance
                queued.append(utterance)
                pending = None
            elif (match := EVENT.search(line)) and match.group(2) in found:
                utterance = found[match.group(2)]
                kind = match.group(1)
                if kind == "701":
                    utterance.begun = when
                elif kind == "702":
                    utterance.ended = when
                elif kind == "703":
                    utterance.cancelled = when
                elif i + 2 < len(lines) and (mark := re.match(r"700-(\d+):\d+$", lines[i + 2])):
                    utterance.reached.append((int(mark.group(1)), when))
        return queued

    def quiet(self):
        """Waits until Orca has nothing more to say: every utterance sent has
        ended or been cut off, and nothing new came for a moment, and gives
        them all."""
        deadline = time.monotonic() + self.patience
        while True:
            said = self.utterances()
            if all(u.ended is not None or u.cancelled is not None for u in said):
                time.sleep(1.0)
                if len(self.utterances()) == len(said):
                    return said
            if time.monotonic() > deadline:
                raise TimeoutError(f"waited {self.patience} s for Orca to finish speaking")
            time.sleep(0.1)


def spoken_text(ssml):
    """The text of a message as Orca sent it, without its markup."""
    return html.unescape(re.sub(r"<[^>]*>", "", ssml))


def started(command, folder, environment, name):
    log = open(folder / f"{name}.out", "wb")
    return subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)


def read_from(command, environment, patience, what, **options):
    """Starts a program that writes what it tells (a display's number, a
    bus's address) to a descriptor that it is given, and gives that."""
    read, write = os.pipe()
    process = subprocess.Popen([part.format(fd=write) for part in command], pass_fds=[write], env=environment,
                               start_new_session=True, **options)
    os.close(write)
    try:
        if not select.select([read], [], [], patience)[0]:
            process.kill()
            raise TimeoutError(f"waited {patience} s for {what}")
        return process, os.read(read, 4096).decode().strip()
    finally:
        os.close(read)


# A window manager's settings with no key and no mouse bindings: Orca's
# keys, and the arrows, stay Orca's and the browser's.
OPENBOX = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
<focus><focusNew>yes</focusNew></focus>
<keyboard></keyboard>
<mouse></mouse>
</openbox_config>
"""

# speech-dispatcher with espeak-ng alone, speaking through the sound
# server, writing all that it does.
SPEECHD = """LogLevel 5
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
AudioOutputMethod "pulse"
"""


@contextlib.contextmanager
def desktop(patience, folder):
    """Starts the desktop in `folder` and gives its Desktop; stops every
    piece of it by its process id when done."""
    reason = missing()
    if reason:
        raise FileNotFoundError(reason)
    folder = Path(folder)
    environment = {name: value for name, value in os.environ.items() if not name.startswith(("XDG_", "DBUS_"))}
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        (folder / name.lower()).mkdir(mode=0o700)
        environment[name] = str(folder / name.lower())
    environment.update(HOME=str(folder), GNOME_ACCESSIBILITY="1", TMPDIR=str(folder),
                       PULSE_SERVER=f"unix:{folder}/pulse.socket",
                       SPEECHD_ADDRESS=f"unix_socket:{folder}/speechd.socket")
    processes = []
    try:
        display, number = read_from(["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    environment, patience, "Xvfb to start",
                                    stdout=subprocess.DEVNULL, stderr=open(folder / "xvfb.out", "wb"))
        processes.append(display)
        environment["DISPLAY"] = ":" + number
        bus, address = read_from(["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], environment,
                                 patience, "the D-Bus session to start",
                                 stdout=subprocess.DEVNULL, stderr=open(folder / "dbus.out", "wb"))
        processes.append(bus)
        environment["DBUS_SESSION_BUS_ADDRESS"] = address
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true"],
                       env=environment, check=True, timeout=patience)

        processes.append(started(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disable-shm=yes",
                                  "--use-pid-file=no", "-L", "module-null-sink",
                                  "-L", f"module-native-protocol-unix socket={folder}/pulse.socket auth-anonymous=1"],
                                 folder, environment, "pulseaudio"))
        wait_for(lambda: (folder / "pulse.socket").exists(), patience, "the sound server to start")

        settings = folder / "speechd"
        (settings / "modules").mkdir(parents=True)
        (settings / "speechd.conf").write_text(SPEECHD)
        shutil.copyfile(ESPEAK_SETTINGS, settings / "modules" / ESPEAK_SETTINGS.name)
        (folder / "speechd-log").mkdir()
        processes.append(started(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", str(settings),
                                  "--log-dir", str(folder / "speechd-log"), "--communication-method", "unix_socket",
                                  "--socket-path", f"{folder}/speechd.socket"], folder, environment, "speechd"))
        wait_for(lambda: (folder / "speechd.socket").exists(), patience, "speech-dispatcher to start")

        (folder / "openbox.xml").write_text(OPENBOX)
        processes.append(started(["openbox", "--config-file", str(folder / "openbox.xml")], folder, environment,
                                 "openbox"))

        running = Desktop(folder, environment, patience)
        (folder / "orca").mkdir()
        processes.append(started(["orca", "--user-prefs", str(folder / "orca"), "--debug-file", str(running.orca_log)],
                                 folder, environment, "orca"))
        # Orca says that it is on once it listens to the desktop.
        wait_for(lambda: running.speech_log.exists() and any(u.text.startswith("Screen reader on")
                                                             for u in running.utterances()),
                 patience, "Orca to start")
        running.quiet()
        yield running
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in reversed(processes):
            try:
                process.wait(patience)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        # What the session's bus started for it (the accessibility bus and
        # its registry, dconf) goes with it.
        for process in processes:
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.killpg(process.pid, 15)
