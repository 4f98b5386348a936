#!/usr/bin/env python3
"""Reads a Windows icon with readers written elsewhere and compares what each gives with the
entries we decoded ourselves. Usage: ico_readers.py ICON REFERENCE_DIR [ORIGINAL]

REFERENCE_DIR holds one file per entry, "<index>-<width>x<height>.rgba": straight RGBA rows, in
the icon's directory order. Readers: Pillow, icoutils' icotool and ImageMagick (every entry) and
GdkPixbuf (the one entry it picks). Pixels of alpha 0 are compared by alpha alone.

With ORIGINAL (the icon the badged one was made from), a reader other than Pillow counts only if
it reads ORIGINAL as Pillow does: a reader's own limits (icotool 0.32 stops at some PNG entries,
GdkPixbuf reads no PNG entry) are not held against the copy. Prints one line per disagreement
and exits 1 if there is any."""
import os
import warnings
import struct
import subprocess
import sys
import tempfile

from PIL import Image

# Pillow warns of a PNG entry larger than its directory line says (0 for 256 and more).
warnings.simplefilter("ignore")


def normalised(rgba):
    out = bytearray(rgba)
    for i in range(0, len(out), 4):
        if out[i + 3] == 0:
            out[i:i + 3] = b"\0\0\0"
    return bytes(out)


def directory_offsets(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    return [struct.unpack_from("<I", data, 6 + 16 * i + 12)[0] for i in range(count)]


# Each reader gives (index in directory order or None when unknown, width, height, RGBA).
def pillow(path):
    icon = Image.open(path)
    order = {offset: i for i, offset in enumerate(directory_offsets(path))}
    entries = []
    for i, entry in enumerate(icon.ico.entry):
        frame = icon.ico.frame(i).convert("RGBA")
        entries.append((order[entry["offset"]], frame.width, frame.height, frame.tobytes()))
    return entries


def icotool(path):
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["icotool", "-x", "-o", work, path], check=True, capture_output=True)
        entries = []
        for name in os.listdir(work):
            # <base>_<index from 1>_<width>x<height>x<depth>.png
            index = int(name.rsplit("_", 2)[1])
            with Image.open(os.path.join(work, name)) as png:
                frame = png.convert("RGBA")
            entries.append((index - 1, frame.width, frame.height, frame.tobytes()))
    return entries


def imagemagick(path):
    sizes = subprocess.run(["identify", "-format", "%w %h\n", path], check=True,
                           capture_output=True, text=True).stdout.split()
    entries = []
    for i in range(len(sizes) // 2):
        rgba = subprocess.run(["convert", f"{path}[{i}]", "-depth", "8", "rgba:-"], check=True,
                              capture_output=True).stdout
        entries.append((i, int(sizes[2 * i]), int(sizes[2 * i + 1]), rgba))
    return entries


def gdkpixbuf(path):
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    data, channels = pixbuf.read_pixel_bytes().get_data(), pixbuf.get_n_channels()
    rows = []
    for y in range(height):
        row = data[y * stride:y * stride + width * channels]
        if channels == 3:
            row = b"".join(row[x:x + 3] + b"\xff" for x in range(0, len(row), 3))
        rows.append(row)
    return [(None, width, height, b"".join(rows))]


READERS = (pillow, icotool, imagemagick, gdkpixbuf)


def compare(name, entries, want, every):
    """Disagreements of a reader's entries with want: {index: (width, height, rgba)}."""
    problems, seen = [], set()
    for index, width, height, rgba in entries:
        rgba = normalised(rgba)
        if index is None:
            # Known by its size only: any entry of that size and those pixels.
            same = [i for i, (w, h, p) in want.items() if (w, h, p) == (width, height, rgba)]
            if not same:
                problems.append(f"{name}: its {width}x{height} picture matches no entry")
            continue
        if index not in want:
            problems.append(f"{name}: an entry {index} of {width}x{height} we do not have")
            continue
        seen.add(index)
        w, h, pixels = want[index]
        if (width, height) != (w, h):
            problems.append(f"{name}: entry {index} is {width}x{height}, not {w}x{h}")
        elif rgba != pixels:
            problems.append(f"{name}: entry {index} ({w}x{h}) has other pixels")
    if every and seen != set(want):
        problems.append(f"{name}: read {len(seen)} of {len(want)} entries")
    return problems


def main():
    path, reference_dir = sys.argv[1], sys.argv[2]
    original = sys.argv[3] if len(sys.argv) > 3 else None
    ours = {}
    for name in os.listdir(reference_dir):
        if not name.endswith(".rgba"):
            continue
        index, size = name[:-len(".rgba")].split("-")
        width, height = (int(v) for v in size.split("x"))
        with open(os.path.join(reference_dir, name), "rb") as f:
            ours[int(index)] = (width, height, normalised(f.read()))
    baseline = None
    if original:
        baseline = {i: (w, h, normalised(p)) for i, w, h, p in pillow(original)}
    problems = []
    for reader in READERS:
        every = reader is not gdkpixbuf
        if baseline is not None and reader is not pillow:
            try:
                if compare(reader.__name__, reader(original), baseline, every):
                    print(f"{reader.__name__}: skipped, it misreads the original", file=sys.stderr)
                    continue
            except Exception as error:  # a reader that cannot read the original at all
                print(f"{reader.__name__}: skipped, it cannot read the original: {error}",
                      file=sys.stderr)
                continue
        try:
            problems += compare(reader.__name__, reader(path), ours, every)
        except Exception as error:
            problems.append(f"{reader.__name__}: cannot read it: {error}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
