"""Exit status 0 when two folders hold the same PNG files by name, each decoding to the same RGBA
pixels; 1 otherwise, naming the first that differs."""
import os
import sys

from PIL import Image


def pixels(path):
    with Image.open(path) as picture:
        return picture.size, picture.convert("RGBA").tobytes()


def main(a, b):
    names = sorted(os.listdir(a))
    if names != sorted(os.listdir(b)):
        print(f"{a} and {b} hold different files", file=sys.stderr)
        return 1
    for name in names:
        if pixels(os.path.join(a, name)) != pixels(os.path.join(b, name)):
            print(f"{name}: the pictures differ", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
