"""An X display of its own, on Xvfb, for a browser that needs one."""

import contextlib
import os
import select
import subprocess
from pathlib import Path


@contextlib.contextmanager
def xvfb(patience, folder):
    """Starts Xvfb, which writes its log into `folder`, and gives the
    display's name."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write],
        stdout=subprocess.DEVNULL,
        stderr=open(Path(folder) / "xvfb.log", "wb"),
    )
    os.close(write)
    try:
        if not select.select([read], [], [], patience)[0]:
            raise TimeoutError(f"waited {patience} s for Xvfb to start")
        yield ":" + os.read(read, 64).decode().strip()
    finally:
        os.close(read)
        server.terminate()
        server.wait(patience)
