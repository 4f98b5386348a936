#!/usr/bin/python3
"""Draws docs/android-masks.png from the tool's real output: the sample Android res folder
(make_app_folders.py) badged with label 3, its adaptive icon composed as a launcher would at
xxxhdpi, shown whole (the 108 dp layers, with the 72 dp a launcher shows and the 66 dp circle
every mask keeps) and under the three usual masks, and as a themed icon (the monochrome layer).
With --vector-monochrome the icon's monochrome layer is a vector drawable instead of pictures (the
sample's silhouette with the plane cut out, drawn through a group), which the tool draws and
clears under the badge itself.

Usage: android_masks.py [--vector-monochrome] BUILD_DIR OUTPUT.png"""
import glob
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

import make_app_folders

EDGE = 432                 # 108 dp at xxxhdpi
DP = EDGE / 108
VIEW = round(72 * DP)      # what a launcher shows of the layers
SUPER = 4                  # masks drawn larger and scaled down, for smooth edges


def mask(shape):
    s = VIEW * SUPER
    m = Image.new("L", (s, s), 0)
    d = ImageDraw.Draw(m)
    if shape == "circle":
        d.ellipse((0, 0, s - 1, s - 1), fill=255)
    elif shape == "rounded square":
        d.rounded_rectangle((0, 0, s - 1, s - 1), radius=s * 0.16, fill=255)
    else:  # squircle: |x|^5 + |y|^5 <= 1
        h = s / 2
        for y in range(s):
            v = abs((y + 0.5 - h) / h)
            if v < 1:
                w = h * (1 - v ** 5) ** (1 / 5)
                d.line((h - w, y, h + w, y), fill=255)
    return m.resize((VIEW, VIEW), Image.LANCZOS)


def adaptive_icon(res):
    """The badged res folder's adaptive icon at xxxhdpi as a launcher composes it: background,
    foreground and our badge, the whole 108 dp."""
    def layer(path):
        return Image.open(os.path.join(res, path)).convert("RGBA")
    colour = layer("mipmap-xxxhdpi/ic_launcher_background.png")
    colour.alpha_composite(layer("mipmap-xxxhdpi/ic_launcher_foreground.png"))
    colour.alpha_composite(layer("drawable-xxxhdpi/badgewright_badge.png"))
    return colour


# The sample's silhouette in the middle 66 dp of the layer: its rounded square (in the sample's
# 1024 units, moved and scaled by the group), the paper plane cut out of it.
VECTOR_MONOCHROME = """<vector xmlns:android="http://schemas.android.com/apk/res/android"
    android:width="108dp" android:height="108dp"
    android:viewportWidth="108" android:viewportHeight="108">
    <group android:translateX="21" android:translateY="21"
        android:scaleX="0.064453125" android:scaleY="0.064453125">
        <path android:fillColor="#FFFFFFFF" android:fillType="evenOdd"
            android:pathData="M286.72,92.16H737.28A194.56,194.56 0 0 1 931.84,286.72V737.28A194.56,194.56 0 0 1 737.28,931.84H286.72A194.56,194.56 0 0 1 92.16,737.28V286.72A194.56,194.56 0 0 1 286.72,92.16Z M245.76,512L768,286.72L563.2,737.28L471.04,573.44Z"/>
    </group>
</vector>
"""


def use_vector_monochrome(res):
    """Points the sample's adaptive icons at a vector monochrome layer in place of its pictures."""
    os.makedirs(os.path.join(res, "drawable"), exist_ok=True)
    with open(os.path.join(res, "drawable", "ic_launcher_monochrome.xml"), "w") as f:
        f.write(VECTOR_MONOCHROME)
    for picture in glob.glob(os.path.join(res, "mipmap-*", "ic_launcher_monochrome.png")):
        os.remove(picture)
    for icon in glob.glob(os.path.join(res, "mipmap-anydpi-v26", "*.xml")):
        with open(icon) as f:
            text = f.read()
        with open(icon, "w") as f:
            f.write(text.replace("@mipmap/ic_launcher_monochrome", "@drawable/ic_launcher_monochrome"))


def themed_icon(res):
    """The themed icon a launcher draws at xxxhdpi from the badged res folder: the monochrome
    layer-list (our cleared copy of the icon's own layer, the badge above it) as alpha, in a dark
    tint on a light one."""
    with open(os.path.join(res, "drawable-anydpi-v26",
                           "badgewright_layers_ic_launcher_monochrome.xml")) as f:
        cleared = re.search(r'"@drawable/(badgewright_cleared_[^"]+)"', f.read()).group(1)
    # A picture layer's copy is in its own density's folder, a drawn one in the icon's qualifiers.
    path = sorted(glob.glob(os.path.join(res, "drawable-xxxhdpi*", cleared + ".png")))[0]
    mono = Image.open(path).convert("RGBA").resize((EDGE, EDGE), Image.LANCZOS)
    mono.alpha_composite(Image.open(os.path.join(
        res, "drawable-xxxhdpi", "badgewright_badge_monochrome.png")).convert("RGBA"))
    themed = Image.new("RGBA", (EDGE, EDGE), (214, 227, 255, 255))
    themed.paste((26, 45, 96, 255), (0, 0), mono.getchannel("A"))
    return themed


def masked(picture, shape):
    """The middle 72 dp a launcher shows of a 108 dp picture, under the mask `shape`."""
    crop = ((EDGE - VIEW) // 2,) * 2 + ((EDGE + VIEW) // 2,) * 2
    shown = picture.crop(crop)
    shown.putalpha(mask(shape))
    return shown


def main():
    arguments = sys.argv[1:]
    vector = "--vector-monochrome" in arguments
    build, out = [a for a in arguments if a != "--vector-monochrome"]
    with tempfile.TemporaryDirectory() as tmp:
        base = Image.open(os.path.join(make_app_folders.SAMPLES, "App.png")).convert("RGBA")
        res = os.path.join(tmp, "res")
        make_app_folders.android_res(base, res)
        if vector:
            use_vector_monochrome(res)
        subprocess.run([os.path.join(build, "badgewright"), "--input", res, "--output", res,
                        "--label", "3", "--color", "#DC2626"], check=True)
        colour = adaptive_icon(res)
        themed = themed_icon(res)

    font = ImageFont.load_default()
    margin, caption = 24, 30
    panels = [("layers, 108 dp", None, colour), ("circle", "circle", colour),
              ("squircle", "squircle", colour), ("rounded square", "rounded square", colour),
              ("themed, vector monochrome, circle" if vector else "themed, circle", "circle",
               themed)]
    cell = EDGE
    sheet = Image.new("RGBA", (margin + len(panels) * (cell + margin), cell + caption + 2 * margin),
                      (245, 245, 247, 255))
    draw = ImageDraw.Draw(sheet)
    for k, (title, shape, picture) in enumerate(panels):
        left = margin + k * (cell + margin)
        if shape is None:
            whole = picture.copy()
            d = ImageDraw.Draw(whole)
            c = EDGE / 2
            for radius, fill in ((36 * DP, (255, 255, 255, 255)), (33 * DP, (250, 204, 21, 255))):
                d.ellipse((c - radius, c - radius, c + radius, c + radius), outline=fill, width=2)
            sheet.alpha_composite(whole, (left, margin))
            draw.text((left, margin + cell + 8), f"{title}: white 72 dp shown, yellow 66 dp safe",
                      fill="black", font=font)
            continue
        sheet.alpha_composite(masked(picture, shape), (left + (cell - VIEW) // 2, margin + (cell - VIEW) // 2))
        draw.text((left, margin + cell + 8), title, fill="black", font=font)
    sheet.save(out, optimize=True)


if __name__ == "__main__":
    main()
