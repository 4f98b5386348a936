#!/usr/bin/python3
"""Makes two sample icon folders from the project's sample icon, shaped as real projects keep them:

  OUT_DIR/tauri-icons/  a Tauri 2 src-tauri/icons/ folder: `tauri icon`'s 16 files (icon.icns,
                        icon.ico, icon.png, the sized PNGs, the Windows Store logos), 64x64.png,
                        ios/ pictures and an android/ resource folder
  OUT_DIR/android-res/  an Android app's res/ folder: legacy and round launcher icons in
                        mipmap-*dpi, an adaptive icon (background, foreground and monochrome layers
                        as PNGs) in mipmap-anydpi-v26, a notification icon and colours

Usage: make_app_folders.py OUT_DIR   (replaces those two folders)
"""
import os
import shutil
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "samples")
DENSITIES = [("mdpi", 1), ("hdpi", 1.5), ("xhdpi", 2), ("xxhdpi", 3), ("xxxhdpi", 4)]
ADAPTIVE = """<?xml version="1.0" encoding="utf-8"?>
<adaptive-icon xmlns:android="http://schemas.android.com/apk/res/android">
    <background android:drawable="@mipmap/ic_launcher_background"/>
    <foreground android:drawable="@mipmap/ic_launcher_foreground"/>
    <monochrome android:drawable="@mipmap/ic_launcher_monochrome"/>
</adaptive-icon>
"""


def sized(base, edge):
    return base.resize((edge, edge), Image.LANCZOS)


def layers(base, edge):
    """The adaptive icon's three 108 dp layers at `edge` px: a plain background, the sample's
    art in the middle 66 dp as foreground, and its silhouette as the monochrome layer."""
    background = Image.new("RGBA", (edge, edge), (30, 58, 138, 255))
    art = sized(base, round(edge * 66 / 108))
    foreground = Image.new("RGBA", (edge, edge), (0, 0, 0, 0))
    at = (edge - art.width) // 2
    foreground.alpha_composite(art, (at, at))
    monochrome = Image.new("RGBA", (edge, edge), (255, 255, 255, 0))
    monochrome.putalpha(foreground.getchannel("A"))
    return background, foreground, monochrome


def android_res(base, res):
    for name, scale in DENSITIES:
        folder = os.path.join(res, f"mipmap-{name}")
        os.makedirs(folder)
        legacy = sized(base, round(48 * scale))
        legacy.save(os.path.join(folder, "ic_launcher.png"))
        round_icon = legacy.copy()
        mask = Image.new("L", legacy.size, 0)
        ImageDraw.Draw(mask).ellipse((0, 0, legacy.width - 1, legacy.height - 1), fill=255)
        round_icon.putalpha(Image.composite(legacy.getchannel("A"), mask, mask))
        round_icon.save(os.path.join(folder, "ic_launcher_round.png"))
        for layer, picture in zip(("background", "foreground", "monochrome"),
                                  layers(base, round(108 * scale))):
            picture.save(os.path.join(folder, f"ic_launcher_{layer}.png"))
        notification = os.path.join(res, f"drawable-{name}")
        os.makedirs(notification)
        sized(base, round(24 * scale)).save(os.path.join(notification, "ic_notification.png"))
    os.makedirs(os.path.join(res, "mipmap-anydpi-v26"))
    for icon in ("ic_launcher", "ic_launcher_round"):
        with open(os.path.join(res, "mipmap-anydpi-v26", f"{icon}.xml"), "w") as f:
            f.write(ADAPTIVE)
    os.makedirs(os.path.join(res, "values"))
    with open(os.path.join(res, "values", "colors.xml"), "w") as f:
        f.write('<resources>\n    <color name="brand">#1E3A8A</color>\n</resources>\n')


def tauri_icons(base, icons, mobile=True):
    """Tauri 2's folder; without `mobile`, Tauri 1's (no 64x64.png, ios/ or android/)."""
    os.makedirs(icons)
    for name in ("App.icns", "App.ico"):
        shutil.copy(os.path.join(SAMPLES, name), os.path.join(icons, "icon" + name[3:]))
    pictures = {"icon.png": 512, "32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256,
                "StoreLogo.png": 50}
    for edge in (30, 44, 71, 89, 107, 142, 150, 284, 310):
        pictures[f"Square{edge}x{edge}Logo.png"] = edge
    if mobile:
        pictures["64x64.png"] = 64
    for name, edge in pictures.items():
        sized(base, edge).save(os.path.join(icons, name))
    if not mobile:
        return
    os.makedirs(os.path.join(icons, "ios"))
    for points, scale in ((20, 1), (20, 2), (29, 2), (40, 2), (60, 3), (512, 2)):
        edge = points * scale
        sized(base, edge).save(os.path.join(icons, "ios", f"AppIcon-{points}x{points}@{scale}x.png"))
    android_res(base, os.path.join(icons, "android"))


def main():
    out = sys.argv[1]
    base = Image.open(os.path.join(SAMPLES, "App.png")).convert("RGBA")
    for name, make in (("tauri-icons", tauri_icons), ("android-res", android_res)):
        path = os.path.join(out, name)
        shutil.rmtree(path, ignore_errors=True)
        make(base, path)


if __name__ == "__main__":
    main()
