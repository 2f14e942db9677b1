#!/usr/bin/env python3
"""Compares an album disc made on Linux with one made on Windows of the same collection.

Both must hold the same files under the same Joliet and primary names, with the same sizes,
days and bytes, and the same volume name, except for what belongs to the viewer program: on
Linux the one program "Albumscope", on Windows "Albumscope.exe" with the DLLs beside it and Qt's
plugin folders; and the autorun file, which names the viewer (on Windows exactly as the four
lines below). Prints what the Windows viewer takes on the disc.
  same-disc.py LINUX_ISO WINDOWS_ISO TITLE
"""
import re
import subprocess
import sys

SECTOR = 2048
ENTRY = re.compile(r"^([d-])\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+(\w{3}\s+\d+\s+\d{4})\s+\[\s*\d+\s+\d+\]\s+(.*?)\s*$")


def isoinfo(*args):
    return subprocess.run(["isoinfo", *args], check=True, capture_output=True, timeout=60).stdout


def listing(image, joliet):
    """{path: (is folder, size, day)} of every entry; folders without size and day."""
    entries, folder = {}, None
    text = isoinfo("-l", *(["-J"] if joliet else []), "-i", image).decode("utf-8", "replace")
    for line in text.splitlines():
        if line.startswith("Directory listing of "):
            folder = line[len("Directory listing of "):]
            continue
        found = ENTRY.match(line)
        if not found or found.group(4) in (".", ".."):
            continue
        kind, size, day, name = found.groups()
        path = folder + name
        entries[path] = (True, None, None) if kind == "d" else (False, int(size), day)
    return entries


def viewer_part(path):
    """True for the viewer program, what it needs beside it, and the autorun file."""
    top = path.split("/")[1].upper()
    if path.count("/") > 1:
        return top in ("PLATFORMS", "STYLES")
    # "Albumscope" is too long for an 8.3 name: the primary tree calls it ALBUMS~1.
    return top.startswith(("ALBUMSCO", "ALBUMS~", "AUTORUN.")) or top.split(";")[0].endswith(".DLL") \
        or top in ("PLATFORMS", "STYLES")


def main():
    linux, windows, title = sys.argv[1:4]
    failures = []
    volume = [re.search(rb"Volume id: (.*)", isoinfo("-d", "-i", image)).group(1) for image in (linux, windows)]
    if volume[0] != volume[1]:
        failures.append(f"volume names {volume[0]!r} and {volume[1]!r}")
    for joliet in (True, False):
        tree = "Joliet" if joliet else "primary"
        sides = [{p: e for p, e in listing(image, joliet).items() if not viewer_part(p)} for image in (linux, windows)]
        for path in sorted(set(sides[0]) | set(sides[1])):
            if sides[0].get(path) != sides[1].get(path):
                failures.append(f"{tree} {path}: Linux {sides[0].get(path)}, Windows {sides[1].get(path)}")
        if joliet:
            for path, (folder, _, _) in sides[0].items():
                if not folder and path in sides[1] and \
                        isoinfo("-J", "-x", path, "-i", linux) != isoinfo("-J", "-x", path, "-i", windows):
                    failures.append(f"{path}: the bytes differ")
    autorun = isoinfo("-J", "-x", "/autorun.inf;1", "-i", windows)
    wanted = f"[autorun]\r\nopen=Albumscope.exe\r\nicon=Albumscope.exe\r\nlabel={title}\r\n".encode()
    if autorun != wanted:
        failures.append(f"the Windows autorun.inf is {autorun!r}")
    if failures:
        sys.exit("The discs differ:\n  " + "\n  ".join(failures))

    viewer = {p: e for p, e in listing(windows, True).items() if viewer_part(p) and not e[0]}
    if "/Albumscope.exe;1" not in viewer:
        sys.exit("The Windows disc has no Albumscope.exe")
    size = sum(e[1] for e in viewer.values())
    sectors = sum((e[1] + SECTOR - 1) // SECTOR for e in viewer.values())
    print(f"The Windows viewer takes {len(viewer)} files, {size / 1e6:.1f} MB ({sectors} sectors) on the disc:")
    for path, (_, bytes_, _) in sorted(viewer.items()):
        print(f"  {path} {bytes_}")


main()
