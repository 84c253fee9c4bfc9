"""Times the drill and the C stdio baseline side by side with hyperfine, and
reads their peak resident memory with GNU time.

    python3 compare.py PROGRAM BASELINE FOLDER

FOLDER receives the scripted sessions and hyperfine's JSON reports.
"""

import json
import subprocess
import sys
from pathlib import Path

LONG = 200_000  # answers in the session that CPU per turn is measured on
WORDS = ["kilo", "karol", "nie", "svatopluk", "x-ray", "nie", "adam", "zulu", "nie"]


def write_session(path, answers):
    """A scripted session: `answers` words, some of them right if the drill
    happens to ask for them, then the stop word."""
    with open(path, "w") as f:
        for i in range(answers):
            f.write(WORDS[i % len(WORDS)] + "\n")
        f.write("end\n")
    return path


def write_long_answer(path, size):
    """One answer of `size` bytes, then the stop word."""
    with open(path, "wb") as f:
        chunk = b"a" * (1 << 20)
        for _ in range(size // len(chunk)):
            f.write(chunk)
        f.write(b"\nend\n")
    return path


def hyperfine(folder, name, commands, *options):
    report = folder / f"{name}.json"
    subprocess.run(
        ["hyperfine", "--style", "basic", "--output", "pipe", *options, "--export-json", str(report), *commands],
        check=True,
    )
    return json.loads(report.read_text())["results"]


def peak_kib(program, session, folder):
    """The peak resident memory of one run, in KiB, from GNU time."""
    out = folder / "time.txt"
    with open(session, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(out), program], stdin=stdin,
                       stdout=subprocess.DEVNULL, check=True)
    return int(out.read_text().split()[-1])


def main():
    program, baseline, folder = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    folder.mkdir(parents=True, exist_ok=True)
    programs = [program, baseline]
    long_session = write_session(folder / "long.txt", LONG)
    short_session = write_session(folder / "short.txt", 1_000)
    huge = write_long_answer(folder / "huge.txt", 256 << 20)

    long_runs = hyperfine(folder, "long", [f"{p} < {long_session}" for p in programs], "--warmup", "3", "--runs", "15")
    # Without a shell, hyperfine gives each run an empty input: the session
    # stops at once, at the end of its input.
    start_runs = hyperfine(folder, "start", programs, "--shell=none", "--warmup", "20", "--runs", "300")

    cpu = [(r["user"] + r["system"]) / (LONG + 1) * 1e6 for r in long_runs]
    start = [r["mean"] * 1e3 for r in start_runs]
    memory = {
        name: [peak_kib(p, session, folder) / 1024 for p in programs]
        for name, session in [("1,000 answers", short_session), (f"{LONG:,} answers", long_session),
                              ("one answer of 256 MiB", huge)]
    }
    huge.unlink()

    print()
    print(f"{'':40} {'spelldrill':>12} {'C baseline':>12} {'ratio':>7}")
    print(f"{'CPU per turn, ' + f'{LONG:,} answers (us)':40} {cpu[0]:12.2f} {cpu[1]:12.2f} {cpu[0] / cpu[1]:7.2f}")
    print(f"{'start-up, wall time (ms)':40} {start[0]:12.2f} {start[1]:12.2f} {start[0] / start[1]:7.2f}")
    for name, (mine, theirs) in memory.items():
        print(f"{'peak memory, ' + name + ' (MiB)':40} {mine:12.2f} {theirs:12.2f}")


if __name__ == "__main__":
    main()
