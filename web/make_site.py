"""Makes the site: the page as index.html, with the web app manifest, the
icons and the service worker beside it, in one folder that any web server
can serve from any path.

    make_site.py PAGE WORKER MANIFEST ICON VERSION FOLDER
    make_site.py --files

The icons are the SVG and PNGs made from it by rsvg-convert, which makes
the same bytes from the same SVG every time. The worker carries the SHA-256
and the type of every file that it keeps, and names its cache for the
version and a digest of them all.

With --files, it prints the names of the site's files, one to a line, in
the order in which they go onto a server: the worker last, so that it finds
all of the others there. The release's zip lists them in this order.
"""

import hashlib
import json
import shutil
import subprocess
import sys
from pathlib import Path

# The files that the worker keeps, the page first, each under the address
# that the worker keeps it at: "./" is the folder's own address, which a
# server answers with index.html.
KEPT = {
    "./": "index.html",
    "manifest.webmanifest": "manifest.webmanifest",
    "icon.svg": "icon.svg",
    "icon-192.png": "icon-192.png",
    "icon-512.png": "icon-512.png",
    "icon-maskable-512.png": "icon-maskable-512.png",
}
WORKER = "sw.js"
FILES = [*KEPT.values(), WORKER]
# The type that the worker answers each kept file with, whatever a server
# sent or the cache holds.
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
}


def png(icon, output, size, inset=0, background=None):
    """The icon as a PNG of `size` pixels square; with `inset`, drawn that
    far in from each edge on the background colour, as a maskable icon
    that a phone may cut to a circle wants it."""
    command = ["rsvg-convert", "--page-width", str(size), "--page-height", str(size),
               "--width", str(size - 2 * inset), "--height", str(size - 2 * inset),
               "--left", str(inset), "--top", str(inset), "--output", str(output)]
    if background:
        command += ["--background-color", background]
    subprocess.run(command + [str(icon)], check=True)


def make(page, worker, manifest, icon, version, folder):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    shutil.copyfile(page, folder / "index.html")
    shutil.copyfile(manifest, folder / "manifest.webmanifest")
    shutil.copyfile(icon, folder / "icon.svg")
    png(icon, folder / "icon-192.png", 192)
    png(icon, folder / "icon-512.png", 512)
    # The whole bubble within the circle in the middle that every mask keeps.
    background = json.loads(manifest.read_text(encoding="utf-8"))["theme_color"]
    png(icon, folder / "icon-maskable-512.png", 512, inset=76, background=background)

    # The worker checks each file against its own digest, and names its
    # cache for a digest of them all.
    digest = hashlib.sha256()
    files = {}
    for address, name in KEPT.items():
        content = (folder / name).read_bytes()
        digest.update(f"{address} {len(content)}\n".encode())
        digest.update(content)
        files[address] = {"sha256": hashlib.sha256(content).hexdigest(), "type": TYPES[Path(name).suffix]}
    parts = {'{ "@FILES@": {} }': json.dumps(files, indent=4), "@VERSION@": version, "@DIGEST@": digest.hexdigest()[:16]}
    script = worker.read_text(encoding="utf-8")
    for placeholder, value in parts.items():
        if placeholder not in script:
            sys.exit(f"make_site.py: {worker} has no {placeholder} to write in")
        script = script.replace(placeholder, value)
    (folder / WORKER).write_text(script, encoding="utf-8", newline="\n")
    made = sorted(file.name for file in folder.iterdir())
    if made != sorted(FILES):
        sys.exit(f"make_site.py: the site holds {made}, not {FILES}")


def main():
    if sys.argv[1:] == ["--files"]:
        print("\n".join(FILES))
        return
    page, worker, manifest, icon, version, folder = sys.argv[1:]
    make(Path(page), Path(worker), Path(manifest), Path(icon), version, Path(folder))


if __name__ == "__main__":
    main()
