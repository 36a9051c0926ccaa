#!/usr/bin/env python3
"""Draws the textures that the animated titles read from the resources (":/textures/...").

Run from the repository root: python3 tools/make_textures.py. The outputs are committed under
resources/textures; run it again only after changing a drawing here. Writes a portable pixmap in
pure Python and lets the `ffmpeg` program encode it as JPEG.

displacementmap.jpg: a smooth, tileable field of soft ripples. The text displacement shader reads
its green channel (0 to 1) to nudge where the text is sampled, so the field only needs gentle
variation over the whole range; red and blue carry the same ripples shifted, for a neutral look.
"""
import math
import os
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "textures")
SIZE = 512

# (frequency x, frequency y, phase, weight): whole periods over the picture keep it tileable.
WAVES = [(1, 2, 0.3, 0.35), (3, 1, 1.7, 0.25), (5, 4, 2.9, 0.2), (2, 7, 4.1, 0.12), (9, 6, 0.8, 0.08)]


def field(x, y, shift):
    total = 0.0
    for fx, fy, phase, weight in WAVES:
        total += weight * math.sin(2.0 * math.pi * (fx * x + fy * y) / SIZE + phase + shift)
    return 0.5 + 0.5 * total  # the weights sum to 1


def main():
    os.makedirs(ROOT, exist_ok=True)
    pixels = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            for shift in (1.0, 0.0, 2.0):  # red, green, blue
                pixels.append(max(0, min(255, round(255.0 * field(x, y, shift)))))
    with tempfile.TemporaryDirectory() as folder:
        ppm = os.path.join(folder, "displacementmap.ppm")
        with open(ppm, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (SIZE, SIZE))
            out.write(pixels)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", ppm, "-q:v", "3",
                        os.path.join(ROOT, "displacementmap.jpg")], check=True)


if __name__ == "__main__":
    main()
