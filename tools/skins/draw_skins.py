#!/usr/bin/env python3
"""Draws the editor skins of the five plug-ins: every <number>.bmp of
plugins/<name>/skin/ (8-bit indexed, uncompressed), and writes each skin's
control geometry into plugins/<name>/<name>_skin.h for the editor's control
table. The files are kept in the tree; run this again after changing the
artwork or a control's place.

    python3 tools/skins/draw_skins.py                 # all five skins
    python3 tools/skins/draw_skins.py --preview /tmp/marvex-skins
    python3 tools/skins/draw_skins.py --only reverb --preview /tmp/p
"""
import argparse
import os
import re
import sys

DEBIAN_PYTHON = "/usr/bin/python3"

try:
    import PIL  # noqa: F401
except ImportError:
    # Pillow comes from Debian's python3-pil, which serves the system Python;
    # another python3 first on PATH (a virtual environment, pyenv) lacks it.
    if os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) \
            and not os.environ.get("MARVEX_SKINS_REEXEC"):
        os.environ["MARVEX_SKINS_REEXEC"] = "1"
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    sys.exit("draw_skins: Pillow is missing; install it with: apt-get install python3-pil")

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no caches left in the source tree
ROOT = os.path.dirname(os.path.dirname(HERE))

import bmp8  # noqa: E402
import layouts  # noqa: E402
import panels  # noqa: E402
import parts  # noqa: E402
import preview  # noqa: E402
import skin_header  # noqa: E402

NUMBERED = re.compile(r"^[0-9]+\.bmp$", re.IGNORECASE)


def skin_dir(name, root=ROOT):
    return os.path.join(root, "plugins", name, "skin")


def header_path(skin, root=ROOT):
    """Where the skin's geometry header goes; None for a skin that shares
    another's controls and so its header."""
    if skin.shared_from:
        return None
    return os.path.join(root, "plugins", skin.name, skin_header.file_name(skin))


def write_header(skin, root=ROOT):
    path = header_path(skin, root)
    if path:
        with open(path, "w") as f:
            f.write(skin_header.text(skin))
    return path


def paint(skin, number, skins):
    """The picture and key mask of one bitmap. A skin that shares another's
    small bitmaps draws them with that skin's layout, so the files match."""
    if number == 128:
        return panels.background(skin)
    source = skins[skin.shared_from] if skin.shared_from else skin
    return parts.paint(source, number)


def draw(skin, skins, folder, pictures=None):
    """Writes the skin's files into folder and removes numbered files it no
    longer has; pictures, when given, receives each bitmap's RGB artwork."""
    os.makedirs(folder, exist_ok=True)
    wanted = {"%d.bmp" % n for n in skin.bitmaps}
    for stale in os.listdir(folder):
        if NUMBERED.match(stale) and stale not in wanted:
            os.remove(os.path.join(folder, stale))
    sizes = {}
    for number in sorted(skin.bitmaps):
        img, key = paint(skin, number, skins)
        if pictures is not None:
            pictures[number] = img
        sizes[number] = bmp8.write(os.path.join(folder, "%d.bmp" % number), img, key)
    return sizes


def main(argv=None):
    parser = argparse.ArgumentParser(description="Draws the plug-ins' editor skins into plugins/<name>/skin/.")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="draw only these skins")
    parser.add_argument("--preview", metavar="DIR", help="also write PNG previews of the editors into DIR")
    parser.add_argument("--root", default=ROOT, help="repository root (default: this checkout)")
    args = parser.parse_args(argv)

    skins = {s.name: s for s in layouts.all_skins()}
    names = args.only or list(skins)
    unknown = [n for n in names if n not in skins]
    if unknown:
        parser.error("unknown skin %s (known: %s)" % (", ".join(unknown), ", ".join(skins)))

    total = 0
    for name in names:
        folder = skin_dir(name, args.root)
        sizes = draw(skins[name], skins, folder)
        write_header(skins[name], args.root)
        total += sum(sizes.values())
        listing = ", ".join("%d (%d B)" % (n, s) for n, s in sorted(sizes.items()))
        print("%-10s %s" % (name, listing))
        if args.preview:
            print("%-10s preview %s" % ("", preview.write(skins[name], folder, args.preview)))
    print("%d bytes in all" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
