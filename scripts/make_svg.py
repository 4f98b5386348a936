#!/usr/bin/python3
"""Writes the project's sample app icon as an SVG document: the design of samples/App.png
(scripts/make_sample.py) drawn with vector shapes, in a 1024-unit viewBox.

Usage: make_svg.py OUT.svg
"""
import math
import sys

S = 1024


def point(cx: float, cy: float, r: float, degrees: float) -> str:
    a = math.radians(degrees)
    return f"{cx + r * math.cos(a):.2f} {cy + r * math.sin(a):.2f}"


def document() -> str:
    m = S * 0.09
    cx, cy = S * 0.5, S * 0.48
    plane = [(cx - S * 0.26, cy + S * 0.02), (cx + S * 0.25, cy - S * 0.2),
             (cx + S * 0.05, cy + S * 0.24), (cx - S * 0.04, cy + S * 0.08)]
    fold = [plane[1], plane[3], (cx - S * 0.02, cy + S * 0.2)]

    def polygon(points, dx=0.0, dy=0.0):
        return " ".join(f"{x + dx:.2f},{y + dy:.2f}" for x, y in points)

    arcs = []
    for k in range(6):
        r = S * (0.3 + 0.02 * k)
        arcs.append(f'    <path d="M {point(cx, cy, r, 200)} A {r:.2f} {r:.2f} 0 0 1 '
                    f'{point(cx, cy, r, 340)}"/>')
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{S}" height="{S}" '
        f'viewBox="0 0 {S} {S}">',
        "  <defs>",
        '    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">',
        '      <stop offset="0" stop-color="#14B8A6"/>',
        '      <stop offset="1" stop-color="#5040E2"/>',
        "    </linearGradient>",
        '    <filter id="soft" x="-10%" y="-10%" width="120%" height="120%">',
        f'      <feGaussianBlur stdDeviation="{S * 0.012:.2f}"/>',
        "    </filter>",
        "  </defs>",
        f'  <rect x="{m:.2f}" y="{m:.2f}" width="{S - 2 * m:.2f}" height="{S - 2 * m:.2f}" '
        f'rx="{S * 0.19:.2f}" fill="url(#sky)"/>',
        f'  <polygon points="{polygon(plane, S * 0.015, S * 0.02)}" fill="#000028" '
        'fill-opacity="0.43" filter="url(#soft)"/>',
        f'  <polygon points="{polygon(plane)}" fill="#FFFFFF"/>',
        f'  <polygon points="{polygon(fold)}" fill="#D6E2F0"/>',
        f'  <g fill="none" stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="{S * 0.004:.2f}">',
        *arcs,
        "  </g>",
        "</svg>",
        "",
    ])


def main() -> None:
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(document())


if __name__ == "__main__":
    main()
