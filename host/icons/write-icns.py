#!/usr/bin/env python3
"""Writes an ICNS container from PNG files: write-icns.py out.icns file.png:TYPE ..."""
import struct
import sys

chunks = b""
for spec in sys.argv[2:]:
    name, kind = spec.rsplit(":", 1)
    data = open(name, "rb").read()
    chunks += kind.encode("ascii") + struct.pack(">I", len(data) + 8) + data
with open(sys.argv[1], "wb") as out:
    out.write(b"icns" + struct.pack(">I", len(chunks) + 8) + chunks)
