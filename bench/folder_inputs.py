"""Makes the folders the bench badges in place, in OUT_DIR:

  small-files/  10,000 JSON and text files of a few hundred bytes in four subfolders, and one
                square PNG icon (samples/App.png)
  pngs/         2,000 square 64 px PNGs, each of its own pixels
  tauri/        a Tauri 1 icon folder (`tauri icon`'s 16 files)

Usage: folder_inputs.py OUT_DIR   (run from the repository's root)
"""
import json
import os
import random
import shutil
import sys

from PIL import Image

sys.path.insert(0, "scripts")
import make_app_folders  # noqa: E402

out = sys.argv[1]
random.seed(7)

small = os.path.join(out, "small-files")
for k in range(10_000):
    folder = os.path.join(small, ("locales", "config", "docs", "data")[k % 4])
    os.makedirs(folder, exist_ok=True)
    words = " ".join(random.choice(("icon", "badge", "build", "release", "name")) for _ in range(40))
    if k % 2:
        with open(os.path.join(folder, f"item{k:05}.json"), "w") as f:
            json.dump({"id": k, "title": f"Item {k}", "text": words}, f, indent=2)
    else:
        with open(os.path.join(folder, f"item{k:05}.txt"), "w") as f:
            f.write(words + "\n")
shutil.copyfile("samples/App.png", os.path.join(small, "icon.png"))

pngs = os.path.join(out, "pngs")
os.makedirs(pngs)
for k in range(2_000):
    Image.frombytes("RGBA", (64, 64), random.randbytes(64 * 64 * 4)).save(
        os.path.join(pngs, f"icon{k:04}.png"), compress_level=1)

base = Image.open("samples/App.png").convert("RGBA")
make_app_folders.tauri_icons(base, os.path.join(out, "tauri"), mobile=False)
