#!/usr/bin/env python3
"""Compares two ISO 9660/Joliet images of the same folder made at different moments.

They must be equal byte for byte, except the dates that say when each was made: the recording
dates of the folder records (the image builder dates a folder with the moment it entered the
layout; files keep their own dates, the "." and ".." records carry none of the clock), the six
bytes year..second (18 to 23) of each folder record in the primary and the Joliet tree; and the
volume's creation and modification dates, the sixteen digits at 813 and at 830 of the primary
and the Joliet descriptor. The time-zone bytes after them must be equal as well.
"""
import sys

SECTOR = 2048


def le32(data, at):
    return int.from_bytes(data[at:at + 4], "little")


def made_dates(image):
    """Byte positions of the volume's dates and of the recording dates of every folder record."""
    positions = set()
    seen = set()

    def walk(extent, size):
        at, end = extent * SECTOR, extent * SECTOR + size
        while at < end:
            length = image[at]
            if length == 0:  # records do not cross a sector end
                at = (at // SECTOR + 1) * SECTOR
                continue
            flags, ident = image[at + 25], image[at + 33:at + 33 + image[at + 32]]
            if flags & 2 and ident not in (b"\0", b"\1"):
                positions.update(range(at + 18, at + 24))
                child = le32(image, at + 2)
                if child not in seen:
                    seen.add(child)
                    walk(child, le32(image, at + 10))
            at += length

    for sector in range(16, 32):
        descriptor = sector * SECTOR
        kind = image[descriptor]
        if kind == 255:
            break
        if kind in (1, 2):
            positions.update(range(descriptor + 813, descriptor + 829))
            positions.update(range(descriptor + 830, descriptor + 846))
            root = descriptor + 156
            walk(le32(image, root + 2), le32(image, root + 10))
    return positions


def main():
    first, second = (open(name, "rb").read() for name in sys.argv[1:3])
    if len(first) != len(second):
        sys.exit(f"the images differ in size: {len(first)} and {len(second)} bytes")
    dates = made_dates(first)
    differing = [at for at in range(len(first)) if first[at] != second[at] and at not in dates]
    if differing:
        shown = ", ".join(f"{at} ({first[at]:#04x} / {second[at]:#04x})" for at in differing[:10])
        sys.exit(f"the images differ in {len(differing)} bytes besides the dates of making: {shown}")
    for name in sys.argv[3:]:
        if name.encode("utf-16-be") not in first:
            sys.exit(f'the images hold no Joliet name "{name}"')
    print(f"same image: {len(first)} bytes, {len(dates)} date bytes set aside")


main()
