#!/usr/bin/env python3
"""Writes the program's icon file for the Windows executable: the images of
the project's icon file (icons/icon.ico) with every one stored as PNG, which
Windows reads from Vista on and which keeps the file small. The images keep
their pixels; a 32-bit bitmap becomes an 8-bit RGBA PNG. Fails unless the
source holds exactly the sizes asked for, each with 32 bits a pixel.

  png_icon.py SOURCE.ico OUTPUT.ico SIZE...
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def fail(text):
    sys.exit(f"png_icon.py: {text}")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_of_bitmap(image, side):
    """A 32-bit BITMAPINFOHEADER image (rows bottom up, BGRA, then the mask)."""
    header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", image)
    if header_size != 40 or width != side or height != 2 * side or bits != 32 or compression != 0:
        fail(f"the {side}-pixel image is not a 32-bit bitmap of that size")
    stride = side * 4
    pixels = image[40:40 + stride * side]
    if len(pixels) != stride * side:
        fail(f"the {side}-pixel image is cut short")
    rows = bytearray()
    for y in range(side):
        row = pixels[(side - 1 - y) * stride:(side - y) * stride]
        rows.append(0)  # filter: none
        for x in range(0, stride, 4):
            b, g, r, a = row[x:x + 4]
            rows += bytes((r, g, b, a))
    ihdr = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (PNG_SIGNATURE + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))


def checked_png(image, side):
    width, height, depth, colour = struct.unpack_from(">IIBB", image, 16)
    if image[12:16] != b"IHDR" or (width, height, depth, colour) != (side, side, 8, 6):
        fail(f"the {side}-pixel PNG is not 8-bit RGBA of that size")
    return image


def main(argv):
    if len(argv) < 4:
        fail("usage: png_icon.py SOURCE.ico OUTPUT.ico SIZE...")
    source, output, sizes = argv[1], argv[2], [int(s) for s in argv[3:]]
    with open(source, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if reserved != 0 or kind != 1:
        fail(f"{source} is not an icon file")
    images = {}
    for i in range(count):
        width, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        side = width or 256
        image = data[offset:offset + size]
        if len(image) != size:
            fail(f"the {side}-pixel image is cut short")
        if image.startswith(PNG_SIGNATURE):
            images[side] = checked_png(image, side)
        else:
            images[side] = png_of_bitmap(image, side)
    if sorted(images) != sorted(sizes) or len(images) != count:
        fail(f"{source} holds the sizes {sorted(images)}, not {sorted(sizes)}")

    pngs = [images[side] for side in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(pngs)))
    offset = 6 + 16 * len(pngs)
    for side, png in zip(sizes, pngs):
        byte_side = 0 if side == 256 else side
        out += struct.pack("<BBBBHHII", byte_side, byte_side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    for png in pngs:
        out += png
    with open(output, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv)
