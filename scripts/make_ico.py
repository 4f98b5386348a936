#!/usr/bin/python3
"""Writes samples/App.ico from samples/App.png: a Windows icon mixing the entry kinds real ones
hold: a 256 px PNG, a 48 px 32-bit bitmap, and 32 and 16 px palette bitmaps (8 and 4 bits) whose
transparency is their AND mask. Usage: make_ico.py [PNG] [ICO]"""
import io
import os
import struct
import sys

from PIL import Image


def bitmap(img, bits):
    """A bitmap entry as Windows lays it out: header, palette, bottom-up rows, AND mask."""
    w, h = img.size
    rgba = img.convert("RGBA")
    alpha = rgba.getchannel("A")
    palette = b""
    if bits == 32:
        rows = [b"".join(bytes((b, g, r, a)) for r, g, b, a in
                         (rgba.getpixel((x, y)) for x in range(w))) for y in range(h)]
    else:
        indexed = rgba.convert("RGB").quantize(colors=1 << bits)
        colours = indexed.getpalette()[:3 * (1 << bits)]
        colours += [0] * (3 * (1 << bits) - len(colours))
        palette = b"".join(bytes((colours[i + 2], colours[i + 1], colours[i], 0))
                           for i in range(0, len(colours), 3))
        rows = []
        for y in range(h):
            value, row = 0, bytearray()
            for x in range(w):
                value = value << bits | indexed.getpixel((x, y))
                if (x + 1) * bits % 8 == 0:
                    row.append(value)
                    value = 0
            rows.append(bytes(row))
    stride = (w * bits + 31) // 32 * 4
    mask_stride = (w + 31) // 32 * 4
    pixels = b"".join(row.ljust(stride, b"\0") for row in reversed(rows))
    mask = bytearray()
    for y in reversed(range(h)):
        row = bytearray(mask_stride)
        for x in range(w):
            if alpha.getpixel((x, y)) < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(pixels) + len(mask), 0, 0,
                         0 if bits == 32 else 1 << bits, 0)
    return header + palette + pixels + bytes(mask)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples", "App.png")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "samples", "App.ico")
    base = Image.open(source).convert("RGBA")
    entries = []
    png = io.BytesIO()
    base.resize((256, 256), Image.LANCZOS).save(png, "PNG")
    entries.append((256, 32, png.getvalue()))
    for edge, bits in ((48, 32), (32, 8), (16, 4)):
        entries.append((edge, bits, bitmap(base.resize((edge, edge), Image.LANCZOS), bits)))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for edge, bits, data in entries:
        colours = 0 if bits >= 8 else 1 << bits
        out += struct.pack("<BBBBHHII", edge % 256, edge % 256, colours, 0, 1, bits, len(data),
                           offset)
        offset += len(data)
    with open(target, "wb") as f:
        f.write(out + b"".join(data for _, _, data in entries))


if __name__ == "__main__":
    main()
