#!/usr/bin/python3
"""Writes the fuzzers' seed corpora: small files of every format and coding the loader reads,
colour texts and option lists. Usage: make_corpus.py OUT_DIR (one subdirectory per fuzzer)."""
import io
import os
import struct
import random
import sys
import zlib

from PIL import Image


def picture(mode, w, h):
    img = Image.new("RGBA", (w, h))
    for y in range(h):
        for x in range(w):
            img.putpixel((x, y), (x * 255 // max(1, w - 1), y * 255 // max(1, h - 1), (x ^ y) * 16 % 256,
                                  255 if (x + y) % 3 else 128))
    return img.convert(mode) if mode != "RGBA" else img


def saved(img, fmt, **options):
    out = io.BytesIO()
    img.save(out, fmt, **options)
    return out.getvalue()


def planes(rgba, channels, with_runs=True):
    """Run-length planes in the container's coding: literal runs, and repeats where they help."""
    out = bytearray()
    for c in channels:
        plane = rgba[c::4]
        i = 0
        while i < len(plane):
            run = 1
            while with_runs and i + run < len(plane) and run < 130 and plane[i + run] == plane[i]:
                run += 1
            if run >= 3:
                out += bytes([0x80 + run - 3, plane[i]])
                i += run
            else:
                n = min(128, len(plane) - i)
                out += bytes([n - 1]) + plane[i:i + n]
                i += n
    return bytes(out)


def container(chunks):
    body = b"".join(t + struct.pack(">I", 8 + len(d)) + d for t, d in chunks)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def icns_seeds():
    p16 = picture("RGBA", 16, 16).tobytes()
    p32 = picture("RGBA", 32, 32).tobytes()
    p128 = picture("RGBA", 128, 128).tobytes()
    alpha16 = p16[3::4]
    png32 = saved(picture("RGBA", 32, 32), "PNG")
    return {
        "argb16.icns": container([(b"ic04", b"ARGB" + planes(p16, [3, 0, 1, 2]))]),
        "argb32.icns": container([(b"ic05", b"ARGB" + planes(p32, [3, 0, 1, 2]))]),
        "rgb16-mask.icns": container([(b"is32", planes(p16, [0, 1, 2])), (b"s8mk", alpha16)]),
        "rgb32-mask.icns": container([(b"il32", planes(p32, [0, 1, 2])), (b"l8mk", p32[3::4])]),
        "rgb128-mask.icns": container([(b"it32", b"\0\0\0\0" + planes(p128, [0, 1, 2])),
                                       (b"t8mk", p128[3::4])]),
        "classic1.icns": container([(b"ICN#", bytes(range(128)) + b"\xff" * 128)]),
        "classic4.icns": container([(b"icl4", bytes((i * 7) % 256 for i in range(512))),
                                    (b"ICN#", b"\x0f" * 256)]),
        "classic8.icns": container([(b"icl8", bytes(i % 256 for i in range(1024))),
                                    (b"ICN#", b"\xf0" * 256)]),
        "png32.icns": container([(b"TOC ", b"ic11" + struct.pack(">I", 8 + len(png32))),
                                 (b"ic11", png32), (b"info", b"bplist00")]),
        "jp2-32.icns": container([(b"ic05", saved(picture("RGBA", 32, 32), "JPEG2000"))]),
        "mixed.icns": container([(b"is32", planes(p16, [0, 1, 2], False)), (b"s8mk", alpha16),
                                 (b"ic11", png32), (b"ic04", b"ARGB" + planes(p16, [3, 0, 1, 2]))]),
    }


def picture_seeds():
    rgba = picture("RGBA", 24, 20)
    palette = picture("RGB", 24, 20).convert("P", palette=Image.ADAPTIVE, colors=16)
    seeds = {
        "rgba.png": saved(rgba, "PNG"),
        "rgb-interlaced.png": saved(rgba.convert("RGB"), "PNG", interlace=1),
        "grey.png": saved(rgba.convert("L"), "PNG"),
        "grey-alpha.png": saved(rgba.convert("LA"), "PNG"),
        "grey16.png": saved(rgba.convert("L").convert("I"), "PNG"),
        "palette-trns.png": saved(palette, "PNG", transparency=0),
        "one-bit.png": saved(rgba.convert("1"), "PNG"),
        "baseline.jpg": saved(rgba.convert("RGB"), "JPEG", quality=80),
        "progressive.jpg": saved(rgba.convert("RGB"), "JPEG", progressive=True),
        "cmyk.jpg": saved(rgba.convert("CMYK"), "JPEG"),
        "grey.jpg": saved(rgba.convert("L"), "JPEG"),
        "palette.gif": saved(palette, "GIF"),
        "transparent.gif": saved(palette, "GIF", transparency=0),
        "animated.gif": saved(palette, "GIF", save_all=True,
                              append_images=[palette.transpose(Image.FLIP_LEFT_RIGHT)]),
        "rgb.bmp": saved(rgba.convert("RGB"), "BMP"),
        "palette.bmp": saved(palette, "BMP"),
        "lzw.tif": saved(rgba, "TIFF", compression="tiff_lzw"),
        "plain.tif": saved(rgba.convert("RGB"), "TIFF"),
        "lossless.webp": saved(rgba, "WEBP", lossless=True),
        "lossy.webp": saved(rgba, "WEBP", quality=50),
        "picture.jp2": saved(rgba.convert("RGB"), "JPEG2000"),
        "codestream.j2k": saved(rgba, "JPEG2000"),
    }
    exif = Image.Exif()
    exif[0x0112] = 6
    seeds["rotated.jpg"] = saved(rgba.convert("RGB"), "JPEG", exif=exif.tobytes())
    return seeds


COLORS = ["#2563EB", "2563eb", "  #2563EB\n", "+000FF", "-00000", "-00001", "# 2563EB", "##2563EB",
          "\uff12\uff15\uff16\uff13\uff25\uff22", "", "#", "ffffff", "\u3000#123456\u0085", "e\u0301e\u0301e\u0301",
          "#12345", "#1234567", "\U0001F1FA\U0001F1F8\U0001F1FA\U0001F1F8\U0001F1FA\U0001F1F8"]

OPTIONS = [
    b"--input\0in.icns\0--output\0out.icns\0--label\0" b"3\0--color\0#2563EB",
    b"--input\0--output\0--label",
    b"--label\0\xff\xfe\0--input\0a\xc3\0--output\0\xe2\x82",
    b"-input\0x\0--INPUT\0y\0--input=z\0--output",
    b"--input\0a\0--input\0b\0--color\0",
]

CONTENTS = [
    b'{"images":[{"filename":"a.png","idiom":"mac","scale":"1x","size":"16x16"},'
    b'{"filename":"b.png","idiom":"mac","scale":"2x","size":"16x16"}],'
    b'"info":{"author":"xcode","version":1}}',
    b'{"images":[{"filename":"l.png","idiom":"universal","platform":"ios","size":"1024x1024"},'
    b'{"appearances":[{"appearance":"luminosity","value":"dark"}],"filename":"d.png",'
    b'"idiom":"universal","platform":"ios","size":"1024x1024"},'
    b'{"appearances":[{"appearance":"luminosity","value":"tinted"}],"idiom":"universal"}],'
    b'"properties":{"x":[1.5e3,null,true]}}',
    b'{"images":[{"filename":"a\u00e9.png"},{"filename":"a\u00e9.png"},{"filename":"../x"}]}',
]

# The first holds a user's group named like ours that is not ours (it lacks what we write); the
# third and fourth hold one that is: as rebadgeIconJson writes it, and compact, in another key
# order, with keys Icon Composer may add and a numbered picture name.
ICON_JSON = [
    b'{"groups":[{"layers":[{"image-name":"a.png","name":"a","glass":false}],'
    b'"shadow":{"kind":"neutral","opacity":0.5}},{"name":"badgewright badge","layers":'
    b'[{"image-name":"old.png"}]}],"supported-platforms":{"squares":"shared"}}',
    b'{ "fill" : "automatic", "groups" : [ ], "x" : [ 1e3, -0.5, null ] }',
    b'{\n  "groups" : [\n    {\n      "layers" : [\n        {\n          "glass" : false,\n'
    b'          "image-name" : "badgewright-badge.png",\n'
    b'          "name" : "badgewright badge"\n        }\n      ],\n'
    b'      "name" : "badgewright badge",\n'
    b'      "shadow" : {\n        "kind" : "none",\n        "opacity" : 0.5\n      },\n'
    b'      "specular" : false,\n'
    b'      "translucency" : {\n        "enabled" : false,\n        "value" : 0.5\n      }\n'
    b'    },\n    {\n      "layers" : [\n        {\n          "glass" : false,\n'
    b'          "image-name" : "App.png",\n          "name" : "App"\n        }\n      ]\n'
    b'    }\n  ]\n}\n',
    b'{"groups":[{"layers":[{"image-name":"a.png"}]},{"translucency":{"value":0.5,"enabled":false},'
    b'"specular":false,"hidden":false,"layers":[{"name":"b","image-name":"badgewright-badge-2.png",'
    b'"glass":false,"position":{"scale":1}}],"shadow":{"opacity":0.5,"kind":"none"},'
    b'"name":"badgewright badge"}],"fill":"automatic"}',
]


SVGS = [
    b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="-10 -10 20 20"><circle r="9" fill="red"/>'
    b'</svg>',
    b'<?xml version="1.0"?>\n<!-- c --><svg xmlns="http://www.w3.org/2000/svg" width="30" '
    b'height="10"><g><rect width="30" height="10" fill="#0a0" opacity=".5"/></g></svg>\n',
    b'<svg:svg xmlns:svg="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><svg:svg width="4" '
    b'height="4" viewBox="0 0 1 1"><svg:path d="M0 0L1 1Z" stroke="blue"/></svg:svg></svg:svg>',
    b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><g id="badgewright-badge">'
    b'<circle r="1"/></g></svg>',
]


# For the scanner against libxml2: a doctype's subset holding quotes, brackets and markup in its
# comments, processing instructions and declarations, CDATA, and UTF-16 with its byte-order mark.
SUBSET_SVG = (
    b'<?xml version="1.0"?>\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "x[>.dtd" [\n'
    b'  <!-- the user\'s icon ] > -->\n  <?pi \' ] > ?>\n  <!ENTITY w "8">\n'
    b'  <!ENTITY % p "<!ENTITY q \'>\'>"> %p;\n  <!ATTLIST g data-x CDATA \'"]>\'>\n'
    b'  <!ELEMENT svg ANY>\n  <!NOTATION n SYSTEM "]>">\n]>\n'
    b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><style><![CDATA[ g > a ]]>'
    b'</style><g data-x=\'"\'><rect width="&w;" height="8"/></g><!-- \' --><g id="badgewright-badge">'
    b'<circle r="1"/></g></svg><?done <? ?>\n'
)
SVG_EDIT_SEEDS = {
    "subset": SUBSET_SVG,
    "utf8-bom": b"\xef\xbb\xbf" + SUBSET_SVG,
    "utf16le": b"\xff\xfe" + SUBSET_SVG.replace(b'version="1.0"', b'version="1.0" encoding="UTF-16"')
    .decode().encode("utf-16-le"),
    "utf16be": b"\xfe\xff" + "<svg><g>\u20ac\U0001F600</g></svg>".encode("utf-16-be"),
}


ADAPTIVE_ICONS = [
    b'<?xml version="1.0" encoding="utf-8"?>\n<adaptive-icon xmlns:android="http://schemas.android'
    b'.com/apk/res/android">\n    <background android:drawable="@color/bg"/>\n    <foreground '
    b'android:drawable="@mipmap/ic_launcher_foreground"/>\n    <monochrome android:drawable='
    b'"@mipmap/ic_launcher_monochrome"/>\n</adaptive-icon>\n',
    b"<!-- x --><adaptive-icon xmlns:a='http://schemas.android.com/apk/res/android'><monochrome "
    b"a:drawable='@drawable/m'/><foreground a:drawable='@drawable/f'/></adaptive-icon>",
    b'<adaptive-icon xmlns:android="http://schemas.android.com/apk/res/android"><foreground><inset '
    b'android:drawable="@drawable/f" android:inset="8dp"/></foreground></adaptive-icon>',
]


def deflate_seeds():
    """Raw deflate streams of stored, fixed-code and dynamic-code blocks, one of several blocks."""
    rng = random.Random(5)
    texts = [b"", b"abc", b"row of an icon " * 200, bytes(rng.getrandbits(8) for _ in range(3000)),
             b"".join(bytes([i % 7]) * (i * 37 % 500) for i in range(400))]
    seeds = {}
    for level in (0, 1, 6, 9):
        for i, text in enumerate(texts):
            packer = zlib.compressobj(level, zlib.DEFLATED, -15)
            seeds[f"level{level}_{i}"] = packer.compress(text) + packer.flush()
    return seeds


def main():
    out = sys.argv[1]
    groups = {
        "icns_codec": icns_seeds(),
        "image_loader": {**picture_seeds(), **icns_seeds()},
        "icon_set_contents": {f"contents{i}": c for i, c in enumerate(CONTENTS)},
        "icon_json": {f"icon{i}": c for i, c in enumerate(ICON_JSON)},
        "svg_edit": {**{f"svg{i}": c for i, c in enumerate(SVGS)}, **SVG_EDIT_SEEDS},
        "adaptive_icon": {f"icon{i}": c for i, c in enumerate(ADAPTIVE_ICONS)},
        "deflate_join": deflate_seeds(),
        "color_parser": {f"color{i}": c.encode() for i, c in enumerate(COLORS)},
        "option_parser": {f"args{i}": a for i, a in enumerate(OPTIONS)},
    }
    here = os.path.dirname(os.path.abspath(__file__))
    sample = os.path.join(here, "..", "samples", "App.icns")
    groups["icns_codec"]["App.icns"] = open(sample, "rb").read()
    # Windows icons: PNG entries, 32-bit bitmap entries, and the sample's mix of both with
    # palette bitmaps and their masks.
    rgba = picture("RGBA", 24, 24)
    groups["image_loader"]["png.ico"] = saved(rgba, "ICO", sizes=[(16, 16), (24, 24)])
    groups["image_loader"]["bmp.ico"] = saved(rgba, "ICO", sizes=[(16, 16), (24, 24)],
                                              bitmap_format="bmp")
    groups["image_loader"]["App.ico"] = open(os.path.join(here, "..", "samples", "App.ico"),
                                             "rb").read()
    for i, document in enumerate(SVGS):
        groups["image_loader"][f"svg{i}"] = document
    app_svg = open(os.path.join(here, "..", "samples", "App.svg"), "rb").read()
    groups["image_loader"]["App.svg"] = groups["svg_edit"]["App.svg"] = app_svg
    bundle = os.path.join(here, "..", "samples", "App.icon", "icon.json")
    groups["icon_json"]["App.icon.json"] = open(bundle, "rb").read()
    for name, files in groups.items():
        os.makedirs(os.path.join(out, name), exist_ok=True)
        for file, data in files.items():
            with open(os.path.join(out, name, file), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
