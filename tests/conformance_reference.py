"""Reference decodes for the conformance test, made with Pillow.

Usage: conformance_reference.py OUTDIR FILE...
For each file writes OUTDIR/<base name>.rgba (straight 8-bit RGBA, rows top to bottom) and prints
"<base name> <width> <height>", or "<base name> - <why>" when Pillow gives no trustworthy decode.

Pillow is taken as it decodes, with these conventions made to match what a viewer shows (and
what badgewright does): the first frame; the EXIF orientation of JPEG and WebP applied (Pillow turns TIFF itself);
16-bit samples scaled to 8 bits with rounding; palette indices past the stored palette opaque
black; a tRNS colour key applied to grey and RGB pictures (matched on the 8-bit samples for
16-bit RGB, which Pillow gives no other way); CIE L*a*b* converted to sRGB through
LittleCMS.
"""
import os
import struct
import sys

from PIL import Image, ImageCms

TRANSPOSE = {
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_270,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_90,
}


def png_chunk(path, wanted):
    """The data of a PNG's first chunk of the kind, or None."""
    data = open(path, "rb").read()
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        if kind == wanted:
            return data[at + 8 : at + 8 + length]
        at += 12 + length
    return None


def png_palette_entries(path):
    return len(png_chunk(path, b"PLTE") or b"") // 3


def colour_key(im, path):
    """A tRNS colour key as Pillow's 8-bit samples show it: Pillow reports the key in the file's
    own sample depth but scales the samples."""
    key = im.info.get("transparency")
    if im.format != "PNG" or key is None or isinstance(key, bytes):
        return key
    depth = png_chunk(path, b"IHDR")[8]
    if depth < 8:
        return key * 255 // ((1 << depth) - 1)
    if depth == 16 and isinstance(key, tuple):
        return tuple(k >> 8 for k in key)
    return key


def orientation(im):
    # Pillow turns TIFF pictures itself as it loads them.
    if im.format in ("JPEG", "WEBP", "MPO"):
        return im.getexif().get(274, 1)
    return 1


def to_rgba(im, path):
    mode = im.mode
    key = im.info.get("transparency")
    if mode == "P":
        entries = png_palette_entries(path) if im.format == "PNG" else len(im.getpalette()) // 3
        palette = im.getpalette()[: 3 * entries]
        alpha = key if isinstance(key, bytes) else b""
        table = []
        for i in range(256):
            if i < entries:
                a = alpha[i] if i < len(alpha) else (0 if key == i else 255)
                table.append(bytes(palette[3 * i : 3 * i + 3]) + bytes([a]))
            else:
                table.append(b"\0\0\0\xff")
        return Image.frombytes("RGBA", im.size, b"".join(table[i] for i in im.tobytes()))
    if mode in ("I", "I;16", "I;16B", "I;16L"):
        values = list(im.getdata())
        if max(values, default=0) > 65535 or min(values, default=0) < 0:
            return None
        grey = bytes((v * 255 + 32767) // 65535 for v in values)
        alpha = bytes(0 if v == key else 255 for v in values)
        rgba = b"".join(bytes([g, g, g, a]) for g, a in zip(grey, alpha))
        return Image.frombytes("RGBA", im.size, rgba)
    if mode == "LAB":
        transform = ImageCms.buildTransform(
            ImageCms.createProfile("LAB"),
            ImageCms.createProfile("sRGB"),
            "LAB",
            "RGB",
            # Without it LittleCMS interpolates a coarse table, several levels off in places.
            flags=ImageCms.FLAGS["HIGHRESPRECALC"],
        )
        return ImageCms.applyTransform(im, transform).convert("RGBA")
    if mode in ("1", "L", "LA", "RGB", "RGBA", "RGBa", "CMYK", "YCbCr"):
        rgba = im.convert("RGBA")
        if key is not None and mode in ("1", "L", "RGB") and not isinstance(key, bytes):
            source = im.convert("L" if mode == "1" else mode)
            match = colour_key(im, path) if mode != "1" else (255 if key else 0)
            mask = Image.frombytes(
                "L", im.size, bytes(0 if v == match else 255 for v in source.getdata())
            )
            rgba.putalpha(mask)
        return rgba
    return None


def main():
    out = sys.argv[1]
    for path in sys.argv[2:]:
        name = os.path.basename(path)
        try:
            im = Image.open(path)
            im.seek(0)
            im.load()
            turn = orientation(im)
            rgba = to_rgba(im, path)
            if rgba is None:
                print(name, "-", "mode", im.mode, "has no reference here")
                continue
            if turn in TRANSPOSE:
                rgba = rgba.transpose(TRANSPOSE[turn])
        except Exception as e:  # noqa: BLE001 - any failure means "no reference"
            print(name, "-", type(e).__name__, str(e).replace("\n", " ")[:100])
            continue
        with open(os.path.join(out, name + ".rgba"), "wb") as f:
            f.write(rgba.tobytes())
        print(name, rgba.size[0], rgba.size[1])


if __name__ == "__main__":
    main()
