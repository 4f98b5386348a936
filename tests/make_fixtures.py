#!/usr/bin/python3
"""Writes the loader's fixtures for formats the tests cannot easily make in C++.

Each picture is 16 x 8 pixels: the left half red, the right half blue (quadrant colours of the
JPEG are approximate). Usage: make_fixtures.py OUT_DIR
"""
import io
import os
import random
import struct
import sys
import zlib

from PIL import Image


def halves(mode="RGB", w=16, h=8):
    img = Image.new("RGB", (w, h), (0, 0, 255))
    img.paste((255, 0, 0), (0, 0, w // 2, h))
    return img.convert(mode)


def exif_with_orientation(value):
    exif = Image.Exif()
    exif[0x0112] = value
    return exif.tobytes()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    halves().save(os.path.join(out, "halves.jpg"), quality=95)
    # Stored 16 x 8, displayed rotated 90 degrees clockwise: 8 x 16, red on top.
    halves().save(os.path.join(out, "rotated.jpg"), quality=95, exif=exif_with_orientation(6))
    halves("CMYK").save(os.path.join(out, "cmyk.jpg"), quality=95)
    halves().save(os.path.join(out, "halves.gif"))
    halves().save(os.path.join(out, "halves.bmp"))
    halves("RGBA").save(os.path.join(out, "halves.tif"), compression="tiff_lzw")
    halves("RGBA").save(os.path.join(out, "halves.webp"), lossless=True)
    # JPEG 2000 payloads for an icon container: a JP2 file and a raw codestream, 32 x 32.
    halves("RGB", 32, 32).save(os.path.join(out, "halves32.jp2"), irreversible=False)
    halves("RGBA", 32, 32).save(os.path.join(out, "halves32.j2k"), irreversible=False)
    # A GIF with a transparent index.
    gif = halves("P")
    gif.info["transparency"] = gif.getpixel((0, 0))
    gif.save(os.path.join(out, "transparent.gif"), transparency=gif.getpixel((0, 0)))
    hostile(os.path.join(out, "hostile"))
    transparency(os.path.join(out, "alpha"))


def encoded(img, fmt, **options):
    out = io.BytesIO()
    img.save(out, fmt, **options)
    return out.getvalue()


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_declaring(w, h, depth=8, colour=6, interlace=0, idat=zlib.compress(bytes(1000))):
    header = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", idat) +
            png_chunk(b"IEND", b""))


def with_sof(jpeg, w, h, junk=0):
    """The JPEG with its frame header declaring w x h, its scan data replaced by junk bytes."""
    data = bytearray(jpeg)
    sof = max(data.find(b"\xff\xc0"), data.find(b"\xff\xc2"))
    data[sof + 5:sof + 9] = struct.pack(">HH", h, w)
    if not junk:
        return bytes(data)
    sos = data.find(b"\xff\xda")
    end = sos + 2 + struct.unpack(">H", data[sos + 2:sos + 4])[0]
    return bytes(data[:end]) + bytes(random.getrandbits(8) & 0xFE for _ in range(junk)) + b"\xff\xd9"


def bmp_with_alpha_mask(img):
    """A 32-bit BMP with a BITMAPV4HEADER whose bit fields include alpha (Pillow writes none)."""
    w, h = img.size
    rows = b"".join(bytes(v for r, g, b, a in (img.getpixel((x, y)) for x in range(w))
                          for v in (b, g, r, a)) for y in reversed(range(h)))
    header = struct.pack("<IiiHHIIiiII", 108, w, h, 1, 32, 3, len(rows), 2835, 2835, 0, 0)
    header += struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000) + b"sRGB" + bytes(48)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0,
                                14 + len(header)) + header + rows


def webp_with_alpha(simple, alpha):
    """The VP8 bitstream of a simple lossy WebP in an extended file with the alpha plane given."""
    assert simple[12:16] == b"VP8 "
    w, h = struct.unpack("<HH", simple[26:30])
    w, h = w & 0x3FFF, h & 0x3FFF

    def chunk(kind, data):
        return kind + struct.pack("<I", len(data)) + data + bytes(len(data) % 2)

    vp8x = bytes([0x10, 0, 0, 0]) + struct.pack("<I", w - 1)[:3] + struct.pack("<I", h - 1)[:3]
    body = b"WEBP" + chunk(b"VP8X", vp8x) + chunk(b"ALPH", b"\0" + alpha) + simple[12:]
    return b"RIFF" + struct.pack("<I", len(body)) + body


def transparency(out):
    """32 x 32 pictures of each format with and without transparent pixels, some declaring alpha
    that no pixel uses; the name says which (-opaque or -transparent)."""
    os.makedirs(out, exist_ok=True)
    opaque = halves("RGBA", 32, 32)
    clear = opaque.copy()
    clear.paste((0, 0, 0, 0), (0, 0, 8, 8))
    half = opaque.copy()
    half.putalpha(128)
    files = {
        "webp-lossy-opaque.webp": encoded(opaque.convert("RGB"), "WEBP"),
        "webp-lossy-transparent.webp": encoded(half, "WEBP"),
        "webp-lossless-opaque.webp": encoded(opaque.convert("RGB"), "WEBP", lossless=True),
        "webp-lossless-transparent.webp": encoded(clear, "WEBP", lossless=True),
        "gif-opaque.gif": encoded(opaque.convert("RGB").convert("P"), "GIF"),
        "bmp-24-opaque.bmp": encoded(opaque.convert("RGB"), "BMP"),
        # The spare byte of a 32-bit pixel without bit fields is no alpha.
        "bmp-32-spare-byte-opaque.bmp": encoded(clear, "BMP"),
        "bmp-alpha-mask-opaque.bmp": bmp_with_alpha_mask(opaque),
        "bmp-alpha-mask-transparent.bmp": bmp_with_alpha_mask(clear),
        "tiff-rgb-opaque.tif": encoded(opaque.convert("RGB"), "TIFF"),
        "tiff-rgba-opaque.tif": encoded(opaque, "TIFF"),
        "tiff-rgba-transparent.tif": encoded(clear, "TIFF", compression="tiff_lzw"),
        "jp2-rgb-opaque.jp2": encoded(opaque.convert("RGB"), "JPEG2000", irreversible=False),
        "jp2-rgba-opaque.jp2": encoded(opaque, "JPEG2000", irreversible=False),
        "jp2-rgba-transparent.jp2": encoded(clear, "JPEG2000", irreversible=False),
    }
    # GIF: a transparent index the pixels use, and one no pixel uses.
    indexed = opaque.convert("RGB").convert("P")
    used = {indexed.getpixel((0, 0)), indexed.getpixel((31, 0))}
    files["gif-transparent.gif"] = encoded(indexed, "GIF", transparency=min(used),
                                           optimize=False)
    files["gif-unused-transparent-index-opaque.gif"] = encoded(
        indexed, "GIF", transparency=min(set(range(4)) - used), optimize=False)
    # WebP declaring alpha (an uncompressed ALPH chunk), all of it opaque or not.
    files["webp-alpha-chunk-opaque.webp"] = webp_with_alpha(files["webp-lossy-opaque.webp"],
                                                            bytes([255]) * 1024)
    files["webp-alpha-chunk-transparent.webp"] = webp_with_alpha(
        files["webp-lossy-opaque.webp"], bytes([255]) * 1023 + bytes([254]))
    # A first frame that leaves part of a larger logical screen uncovered: that part is clear.
    screen = bytearray(files["gif-opaque.gif"])
    screen[6:10] = struct.pack("<HH", 40, 32)
    files["gif-small-frame-transparent.gif"] = bytes(screen)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def hostile(out):
    """Files that declare far more than they hold, or are cut short: each must be refused cheaply."""
    random.seed(1)
    os.makedirs(out, exist_ok=True)
    files = {
        "png-huge.png": png_declaring(16384, 16384),
        "png-huge-16bit.png": png_declaring(16384, 16384, depth=16),
        "png-huge-interlaced.png": png_declaring(16384, 16384, interlace=1),
        "png-over-bound.png": png_declaring(20000, 20000),
        "png-bomb.png": png_declaring(16384, 16384,
                                      idat=zlib.compress(bytes((16384 * 4 + 1) * 2048), 9)),
        "jpeg-huge.jpg": with_sof(encoded(Image.new("RGB", (16, 16)), "JPEG"), 16384, 16384),
        "jpeg-huge-junk.jpg": with_sof(encoded(Image.new("RGB", (16, 16)), "JPEG"), 16384, 16384,
                                       100_000),
        "jpeg-huge-progressive-junk.jpg": with_sof(
            encoded(Image.new("RGB", (16, 16)), "JPEG", progressive=True), 16384, 16384, 100_000),
    }
    # Metadata chunks declaring 2 GB in a file of about a hundred bytes, before the image data;
    # 16-bit grey and alpha, which libpng reads.
    header = struct.pack(">IIBBBBB", 16, 16, 16, 4, 0, 0, 0)
    for kind in (b"tEXt", b"zTXt", b"iTXt", b"sPLT", b"pCAL", b"sCAL"):
        files[f"png-{kind.decode()}-2gb.png"] = (
            b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + struct.pack(">I", 0x7FFFFF00) +
            kind + b"Title\0" + bytes(64))
    gif = bytearray(encoded(Image.new("P", (16, 16)), "GIF"))
    gif[6:10] = struct.pack("<HH", 16384, 16384)
    files["gif-huge-screen.gif"] = bytes(gif)
    bmp = bytearray(encoded(Image.new("RGB", (16, 16)), "BMP"))
    bmp[18:26] = struct.pack("<ii", 16384, 16384)
    files["bmp-huge.bmp"] = bytes(bmp)
    webp = bytearray(encoded(Image.new("RGBA", (16, 16), (1, 2, 3, 4)), "WEBP", lossless=True))
    at = webp.find(b"VP8L")
    webp[at + 9:at + 13] = struct.pack("<I", 16383 | 16383 << 14 | 1 << 28)
    files["webp-huge.webp"] = bytes(webp)
    many = b"".join(b"ic04" + struct.pack(">I", 8) for _ in range(100_000))
    files["icns-many-chunks.icns"] = b"icns" + struct.pack(">I", 8 + len(many)) + many
    files["icns-bad-length.icns"] = (b"icns" + struct.pack(">I", 0x7FFFFFFF) + b"ic10" +
                                     struct.pack(">I", 0x7FFFFFF0))
    # Real pictures of noise, cut to a tenth.
    noise = Image.frombytes("RGB", (1024, 1024), random.randbytes(1024 * 1024 * 3))
    for name, fmt, options in [("cut.png", "PNG", {}), ("cut.jpg", "JPEG", {}),
                               ("cut-progressive.jpg", "JPEG", {"progressive": True}),
                               ("cut.gif", "GIF", {}), ("cut.bmp", "BMP", {}),
                               ("cut.tif", "TIFF", {}), ("cut.webp", "WEBP", {"lossless": True})]:
        data = encoded(noise.convert("P") if fmt == "GIF" else noise, fmt, **options)
        files[name] = data[:len(data) // 10]
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    # A genuine large picture that compresses well: accepted.
    Image.new("RGBA", (4096, 4096), (30, 90, 200, 255)).save(os.path.join(out, "..", "flat4096.png"))


if __name__ == "__main__":
    main()
