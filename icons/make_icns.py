#!/usr/bin/env python3
"""Writes an Apple icon file (.icns) from PNG images.

    make_icns.py OUT.icns TYPE=FILE.png ...

An .icns file is the magic "icns" and the file's total length (32-bit big
endian), then one chunk per image: its four-letter type, the chunk's length
including this 8-byte header, and the image bytes. Modern types (icp4, icp5,
ic07 ... ic14) hold PNG data as it is.
"""
import struct
import sys


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    chunks = b""
    for spec in argv[2:]:
        kind, _, path = spec.partition("=")
        if len(kind) != 4 or not path:
            sys.exit("bad image spec: " + spec)
        with open(path, "rb") as f:
            data = f.read()
        if not data.startswith(b"\x89PNG\r\n\x1a\n"):
            sys.exit("not a PNG: " + path)
        chunks += kind.encode("ascii") + struct.pack(">I", len(data) + 8) + data
    with open(argv[1], "wb") as f:
        f.write(b"icns" + struct.pack(">I", len(chunks) + 8) + chunks)


if __name__ == "__main__":
    main(sys.argv)
