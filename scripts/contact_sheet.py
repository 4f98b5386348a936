#!/usr/bin/python3
"""Draws docs/contact-sheet.png from the tool's real output: the sample base badged with several
labels and colours, at 16, 32, 128 and 1024 px, a row of icon folders (a Tauri folder and an
Android res folder made by make_app_folders.py, each badged in one run), and a row of the icon
where it is shown: what Windows draws at 32 px from an icon with palette entries beside 32-bit
ones (run under Wine with the test suite's tests/windows/ico_pick.c), a themed Android icon whose
monochrome layer is a vector drawable, and a tinted Xcode picture as the system colours it. 16 and
32 px are shown enlarged four times (nearest neighbour, so their pixels stay visible) and 1024 px
at a quarter.

Usage: contact_sheet.py BUILD_DIR OUTPUT.png
The Windows cells need Wine and ico_pick.exe, which a test build (build/, with the MinGW cross
compiler installed by scripts/setup) makes; BUILD_DIR/ico_pick.exe is used, else build/'s."""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

VARIANTS = [  # label, colour, caption
    ("", "#2563EB", "no label"),
    ("3", "#2563EB", 'counter "3"'),
    ("12", "#DC2626", 'counter "12"'),
    ("beta", "#16A34A", 'initial ("beta")'),
    ("2048", "#9333EA", 'long counter "2048"'),
    ("dev", "#F59E0B", 'initial ("dev")'),
]
# Labels in other scripts, each shown at 1024 px (a quarter) above the same at 32 px (x4).
SCRIPTS = [  # label, caption
    ("\u0661\u0662", "Arabic-Indic 12"),
    ("\u4e09\u5341", "CJK numerals 30"),
    ("\uff11\uff12", "full-width 12"),
    ("\ud55c\uae00", "Hangul (initial)"),
    ("\u05e9\u05dc\u05d5\u05dd", "Hebrew (initial)"),
    ("\U0001f1eb\U0001f1f7", "flag emoji"),
    ("\U0001f680", "emoji"),
    ("\t3", "tab first: no text"),
]
COLUMNS = [(16, "icon_16x16.png", 4), (32, "icon_32x32.png", 4), (128, "icon_128x128.png", 1),
           (1024, "icon_512x512@2x.png", 0.25)]
CELL, CAPTION, MARGIN = 256, 36, 16


def main():
    build, out = sys.argv[1], sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    base = os.path.join(here, "..", "samples", "App.icns")
    font = ImageFont.load_default()
    width = MARGIN + len(COLUMNS) * (CELL + MARGIN)
    script_rows = (len(SCRIPTS) + len(COLUMNS) - 1) // len(COLUMNS)
    height = CAPTION + (len(VARIANTS) + 2 * script_rows + 2) * (CELL + CAPTION + MARGIN)
    sheet = Image.new("RGBA", (width, height), (245, 245, 247, 255))
    draw = ImageDraw.Draw(sheet)
    for c, (px, _, zoom) in enumerate(COLUMNS):
        draw.text((MARGIN + c * (CELL + MARGIN), 12), f"{px} px (shown x{zoom:g})", fill="black",
                  font=font)
    with tempfile.TemporaryDirectory() as tmp:
        for r, (label, colour, caption) in enumerate(VARIANTS):
            icns = os.path.join(tmp, f"{r}.icns")
            iconset = os.path.join(tmp, f"{r}.iconset")
            subprocess.run([os.path.join(build, "badgewright"), "--input", base, "--output", icns,
                            "--label", label, "--color", colour], check=True)
            subprocess.run([os.path.join(build, "iconutil"), "-c", "iconset", "-o", iconset, icns],
                           check=True)
            top = CAPTION + r * (CELL + CAPTION + MARGIN)
            for c, (px, name, zoom) in enumerate(COLUMNS):
                picture = Image.open(os.path.join(iconset, name)).convert("RGBA")
                assert picture.size == (px, px), (name, picture.size)
                shown = int(px * zoom)
                resample = Image.NEAREST if zoom >= 1 else Image.LANCZOS
                picture = picture.resize((shown, shown), resample)
                left = MARGIN + c * (CELL + MARGIN) + (CELL - shown) // 2
                sheet.alpha_composite(picture, (left, top + (CELL - shown) // 2))
            draw.text((MARGIN, top + CELL + 6), f"{caption}, {colour}", fill="black", font=font)
        for k, (label, caption) in enumerate(SCRIPTS):
            icns = os.path.join(tmp, f"s{k}.icns")
            iconset = os.path.join(tmp, f"s{k}.iconset")
            subprocess.run([os.path.join(build, "badgewright"), "--input", base, "--output", icns,
                            "--label", label, "--color", "#0D9488"], check=True)
            subprocess.run([os.path.join(build, "iconutil"), "-c", "iconset", "-o", iconset, icns],
                           check=True)
            row = len(VARIANTS) + 2 * (k // len(COLUMNS))
            left = MARGIN + (k % len(COLUMNS)) * (CELL + MARGIN)
            for step, (name, px, zoom) in enumerate(
                    [("icon_512x512@2x.png", 1024, 0.25), ("icon_32x32.png", 32, 4)]):
                top = CAPTION + (row + step) * (CELL + CAPTION + MARGIN)
                picture = Image.open(os.path.join(iconset, name)).convert("RGBA")
                shown = int(px * zoom)
                resample = Image.NEAREST if zoom >= 1 else Image.LANCZOS
                picture = picture.resize((shown, shown), resample)
                sheet.alpha_composite(picture, (left + (CELL - shown) // 2,
                                                top + (CELL - shown) // 2))
                draw.text((left, top + CELL + 6), f"{caption}, {px} px", fill="black", font=font)
        folders_row(build, tmp, sheet, draw, font,
                    CAPTION + (len(VARIANTS) + 2 * script_rows) * (CELL + CAPTION + MARGIN))
        shown_row(build, tmp, sheet, draw, font,
                  CAPTION + (len(VARIANTS) + 2 * script_rows + 1) * (CELL + CAPTION + MARGIN))
    sheet.save(out, optimize=True)


def draw_cells(sheet, draw, font, top, cells):
    """One row of (picture, zoom, caption) cells, each picture centred in its cell."""
    for c, (picture, zoom, caption) in enumerate(cells):
        shown = int(picture.width * zoom)
        resample = Image.NEAREST if zoom >= 1 and zoom == int(zoom) else Image.LANCZOS
        picture = picture.resize((shown, shown), resample)
        left = MARGIN + c * (CELL + MARGIN)
        sheet.alpha_composite(picture, (left + (CELL - shown) // 2, top + (CELL - shown) // 2))
        draw.text((left, top + CELL + 6), caption, fill="black", font=font)


def folders_row(build, tmp, sheet, draw, font, top):
    """A Tauri folder and an Android res folder, each badged in one run (label 5, red)."""
    import android_masks
    import make_app_folders
    base = Image.open(os.path.join(make_app_folders.SAMPLES, "App.png")).convert("RGBA")
    tauri, res = os.path.join(tmp, "tauri"), os.path.join(tmp, "res")
    make_app_folders.tauri_icons(base, tauri, mobile=False)
    make_app_folders.android_res(base, res)
    for folder in (tauri, res):
        subprocess.run([os.path.join(build, "badgewright"), "--input", folder, "--output", folder,
                        "--label", "5", "--color", "#DC2626"], check=True)
    adaptive = android_masks.masked(android_masks.adaptive_icon(res), "circle")
    cells = [(Image.open(os.path.join(tauri, "32x32.png")).convert("RGBA"), 4,
              "Tauri folder: 32x32.png"),
             (Image.open(os.path.join(tauri, "Square150x150Logo.png")).convert("RGBA"), 1,
              "Tauri folder: Square150x150Logo.png"),
             (Image.open(os.path.join(res, "mipmap-xxxhdpi/ic_launcher.png")).convert("RGBA"), 1,
              "Android: ic_launcher, xxxhdpi"),
             (adaptive, 256 / android_masks.VIEW, "Android: adaptive icon, circle mask")]
    draw_cells(sheet, draw, font, top, cells)


def shown_row(build, tmp, sheet, draw, font, top):
    """The icon where it is shown: Windows' pick before and after badging, a themed icon with a
    vector monochrome layer, a tinted picture (label 5, red)."""
    import android_masks
    import make_app_folders
    before, after = windows_pick(build, tmp)
    base = Image.open(os.path.join(make_app_folders.SAMPLES, "App.png")).convert("RGBA")
    res = os.path.join(tmp, "themed-res")
    make_app_folders.android_res(base, res)
    android_masks.use_vector_monochrome(res)
    subprocess.run([os.path.join(build, "badgewright"), "--input", res, "--output", res,
                    "--label", "5", "--color", "#DC2626"], check=True)
    themed = android_masks.masked(android_masks.themed_icon(res), "circle")
    cells = [(before, 4, "Windows draws at 32 px: before"),
             (after, 4, "Windows draws at 32 px: badged"),
             (themed, 256 / android_masks.VIEW, "Android 13 themed, vector monochrome"),
             (tinted_cell(build, tmp), 0.25, "Xcode tinted picture, as tinted")]
    draw_cells(sheet, draw, font, top, cells)


def windows_pick(build, tmp):
    """What Windows draws at 32 px (over white) from an icon whose 32 px is held three times, at
    4, 8 and 32 bits, as old icons hold it, and from its badged copy (label 5, red)."""
    import shutil
    import struct
    import make_ico
    here = os.path.dirname(os.path.abspath(__file__))
    exe = next(p for p in (os.path.join(build, "ico_pick.exe"),
                           os.path.join(here, "..", "build", "ico_pick.exe")) if os.path.exists(p))
    wine = shutil.which("wine64") or shutil.which("wine") or "/usr/lib/wine/wine64"
    base = Image.open(os.path.join(here, "..", "samples", "App.png")).convert("RGBA")
    art = base.resize((32, 32), Image.LANCZOS)
    entries = [make_ico.bitmap(art, bits) for bits in (4, 8, 32)]
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for bits, data in zip((4, 8, 32), entries):
        directory += struct.pack("<BBBBHHII", 32, 32, 16 if bits == 4 else 0, 0, 1, bits,
                                 len(data), offset)
        offset += len(data)
    icon = os.path.join(tmp, "old.ico")
    with open(icon, "wb") as f:
        f.write(directory + b"".join(entries))
    badged = os.path.join(tmp, "old-badged.ico")
    subprocess.run([os.path.join(build, "badgewright"), "--input", icon, "--output", badged,
                    "--label", "5", "--color", "#DC2626"], check=True)
    out = os.path.join(tmp, "drawn")
    os.makedirs(out)
    env = dict(os.environ, WINEPREFIX=os.path.join(tmp, "wine"), WINEDEBUG="-all", DISPLAY="",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    lines = subprocess.run([wine, exe, "Z:" + out, "Z:" + icon, "Z:" + badged], env=env,
                           check=True, capture_output=True, text=True).stdout.split("\n")
    pictures = []
    for n in (0, 1):
        entry = next(line.split()[-1] for line in lines
                     if line.startswith(f"pick {n} directory 32 colour "))
        with open(os.path.join(out, f"{n}-{entry}.bgra"), "rb") as f:
            black_then_white = f.read()
        white = black_then_white[len(black_then_white) // 2:]
        pictures.append(Image.frombytes("RGBA", (32, 32), white, "raw", "BGRA"))
    return pictures


def tinted_cell(build, tmp):
    """An iOS set's tinted picture (grey, as Xcode's template makes it) badged in its set, then
    coloured as the system colours a tinted icon: its grey levels scaled to the tint colour."""
    import json
    base = Image.open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples",
                                   "App.png")).convert("RGBA").resize((1024, 1024), Image.LANCZOS)
    folder = os.path.join(tmp, "Tinted.appiconset")
    os.makedirs(folder)
    base.save(os.path.join(folder, "light.png"))
    base.convert("LA").save(os.path.join(folder, "tinted.png"))
    images = [{"filename": "light.png", "idiom": "universal", "platform": "ios",
               "size": "1024x1024"},
              {"appearances": [{"appearance": "luminosity", "value": "tinted"}],
               "filename": "tinted.png", "idiom": "universal", "platform": "ios",
               "size": "1024x1024"}]
    with open(os.path.join(folder, "Contents.json"), "w") as f:
        json.dump({"images": images, "info": {"author": "xcode", "version": 1}}, f)
    subprocess.run([os.path.join(build, "badgewright"), "--input", folder, "--output", folder,
                    "--label", "5", "--color", "#DC2626"], check=True)
    grey = Image.open(os.path.join(folder, "tinted.png"))
    assert grey.mode == "LA", grey.mode
    level, alpha = grey.split()
    tint = (255, 170, 60)
    channels = [level.point(lambda v, t=t: v * t // 255) for t in tint]
    return Image.merge("RGBA", channels + [alpha])


if __name__ == "__main__":
    main()
