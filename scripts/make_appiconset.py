#!/usr/bin/python3
"""Makes the sample Xcode icon set samples/AppIcon.appiconset from samples/App.png.

Usage: make_appiconset.py [BASE_PNG [OUT_DIR]]   (defaults: samples/App.png, samples/AppIcon.appiconset)
Writes the ten macOS pictures (16 to 512 points at 1x and 2x) and a Contents.json laid out as
Xcode writes it.
"""
import json
import os
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def main() -> None:
    base_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "samples", "App.png")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "samples", "AppIcon.appiconset")
    os.makedirs(out, exist_ok=True)
    base = Image.open(base_path).convert("RGBA")
    images = []
    for points in (16, 32, 128, 256, 512):
        for scale in (1, 2):
            px = points * scale
            name = f"icon_{points}x{points}{'@2x' if scale == 2 else ''}.png"
            base.resize((px, px), Image.LANCZOS).save(os.path.join(out, name), optimize=True)
            images.append({"filename": name, "idiom": "mac", "scale": f"{scale}x",
                           "size": f"{points}x{points}"})
    contents = {"images": images, "info": {"author": "xcode", "version": 1}}
    with open(os.path.join(out, "Contents.json"), "w") as f:
        f.write(json.dumps(contents, indent=2, separators=(",", " : ")) + "\n")


if __name__ == "__main__":
    main()
