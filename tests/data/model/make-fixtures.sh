#!/usr/bin/env bash
# Regenerates the album file fixtures of the model tests (needs python3).
set -euo pipefail
cd "$(dirname "$0")"

# An album as the Windows program writes it: texts in code page 1252, notes with CR LF.
python3 - <<'PY'
import struct

def s(text):
    raw = text.encode("cp1252")
    return struct.pack("<i", len(raw)) + raw

def photo(image, caption, notes, size, thumb):
    text = "".join(line + "\r\n" for line in notes).encode("cp1252")
    return (s(image) + s(caption) + s("") + bytes(8) + struct.pack("<II", size, thumb)
            + struct.pack("<q", len(text)) + text)

record = (s("Café Müller – Köln") + s("") + s("20031224183000.alb") + struct.pack("<ii", 0, 0)
          + s("Liste März") + struct.pack("<i", 2)
          + photo("2003122400000.jpg", "Straße am Dom", ["„Glühwein“ für 2,50 €", "", "Ümlaute: äöüß"], 123456, 4567)
          + photo("2003122400001.jpg", "Œuvre No 5", [], 2049, 10))
open("windows_cp1252.alb", "wb").write(record)
PY
