#!/usr/bin/python3
"""Draws docs/styles.png from the tool's real output: the sample base badged in each style at each
position, one row each, at 1024 px (shown at a quarter), 128 px and 32 px (shown enlarged four
times, nearest neighbour, so its pixels stay visible). Every picture is a file of an .iconset
output the built executable wrote.

Usage: style_sheet.py BUILD_DIR OUTPUT.png"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STYLES = [  # style, label, colour
    ("round", "12", "#DC2626"),
    ("pill", "1.4.2 (45)", "#2563EB"),
    ("ribbon", "BETA", "#16A34A"),
    ("banner", "staging", "#F59E0B"),
]
POSITIONS = ["bottom-right", "bottom-left", "top-right", "top-left"]
CELLS = [("icon_512x512@2x.png", 256, "1024 px (1/4)"), ("icon_128x128.png", 128, "128 px"),
         ("icon_16x16@2x.png", 128, "32 px (x4)")]
CAPTION = 220
PAD = 12


def badged(binary, style, label, colour, position, folder):
    out = os.path.join(folder, f"{style}-{position}.iconset")
    subprocess.run([binary, "--input", os.path.join(ROOT, "samples", "App.png"), "--output", out,
                    "--label", label, "--color", colour, "--style", style, "--position",
                    position], check=True)
    return out


def main():
    build, output = sys.argv[1], sys.argv[2]
    binary = os.path.join(build, "badgewright")
    rows = [(s, p) for s in STYLES for p in POSITIONS]
    width = CAPTION + sum(size + PAD for _, size, _ in CELLS) + PAD
    height = PAD + 20 + len(rows) * (256 + PAD)
    sheet = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.load_default()
    x = CAPTION
    for _, size, caption in CELLS:
        draw.text((x, PAD), caption, fill="black", font=font)
        x += size + PAD
    with tempfile.TemporaryDirectory() as folder:
        y = PAD + 20
        for (style, label, colour), position in rows:
            iconset = badged(binary, style, label, colour, position, folder)
            draw.text((PAD, y + 100), f'--style {style}\n--position {position}\n"{label}"',
                      fill="black", font=font)
            x = CAPTION
            for name, size, _ in CELLS:
                picture = Image.open(os.path.join(iconset, name)).convert("RGBA")
                resample = Image.NEAREST if picture.width < size else Image.LANCZOS
                picture = picture.resize((size, size), resample)
                cell = Image.new("RGBA", (size, size), (232, 232, 232, 255))
                cell.alpha_composite(picture)
                sheet.paste(cell.convert("RGB"), (x, y + (256 - size) // 2))
                x += size + PAD
            y += 256 + PAD
    sheet.save(output, optimize=True)


if __name__ == "__main__":
    main()
