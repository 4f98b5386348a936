#!/usr/bin/python3
"""Makes the sample Icon Composer bundle samples/App.icon from samples/App.png.

Usage: make_icon_bundle.py [BASE_PNG [OUT_DIR]]   (defaults: samples/App.png, samples/App.icon)
One group holding the base as a flat layer that fills the 1024-point canvas, with icon.json laid
out as Icon Composer writes it.
"""
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main() -> None:
    base = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "samples", "App.png")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "samples", "App.icon")
    os.makedirs(os.path.join(out, "Assets"), exist_ok=True)
    shutil.copyfile(base, os.path.join(out, "Assets", "App.png"))
    document = {
        "fill": "automatic",
        "groups": [{
            "layers": [{"glass": False, "image-name": "App.png", "name": "App"}],
            "shadow": {"kind": "neutral", "opacity": 0.5},
            "translucency": {"enabled": True, "value": 0.5},
        }],
        "supported-platforms": {"circles": ["watchOS"], "squares": "shared"},
    }
    with open(os.path.join(out, "icon.json"), "w") as f:
        f.write(json.dumps(document, indent=2, separators=(",", " : ")) + "\n")


if __name__ == "__main__":
    main()
