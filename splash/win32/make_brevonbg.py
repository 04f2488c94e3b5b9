#!/usr/bin/python3
"""Regenerates brevonbg.bmp, the built-in 256 x 128 background picture of Splash.exe.

ImageMagick draws the picture (gradient, logo, wordmark); this script writes the
bitmap file itself so that the header is exactly what the program expects:
24 bits per pixel, uncompressed, bottom-up rows, 2834 pixels per metre.

    splash/win32/make_brevonbg.py [output.bmp]

The generated file is committed; run this only when the picture should change.
"""
import struct
import subprocess
import sys

WIDTH, HEIGHT = 256, 128
PIXELS_PER_METRE = 2834

# Darker at the top, brightening towards the water colour of the panel (3, 135, 251).
GRADIENT = "gradient:#061d4d-#2b86ea"

DRAW = [
    # A soft light band behind the logo so the mark reads on the dark top.
    "-fill", "rgba(255,255,255,0.08)", "-draw", "roundrectangle 6,18 118,76 9,9",
    # Logo: a white drop inside a ring, with a small highlight.
    "-fill", "none", "-stroke", "white", "-strokewidth", "2",
    "-draw", "circle 28,42 28,26",
    "-fill", "white", "-stroke", "none",
    "-draw", "path 'M 28,30 C 33,38 37,43 37,47 A 9,9 0 0 1 19,47 C 19,43 23,38 28,30 Z'",
    "-fill", "#6fb0ff", "-draw", "ellipse 24,47 2,3.5 0,360",
    # Wordmark, divider and the line of text, all inside the left half.
    "-fill", "white", "-font", "DejaVu-Sans-Bold", "-pointsize", "14",
    "-annotate", "+50+46", "brevon",
    "-fill", "rgba(255,255,255,0.6)", "-draw", "rectangle 51,51 113,51",
    "-fill", "#d6e8ff", "-font", "DejaVu-Sans", "-pointsize", "7",
    "-annotate", "+51+62", "Software & Service",
]


def render_rgb():
    command = ["convert", "-size", f"{WIDTH}x{HEIGHT}", GRADIENT, *DRAW,
               "-depth", "8", "rgb:-"]
    rgb = subprocess.run(command, check=True, capture_output=True).stdout
    if len(rgb) != WIDTH * HEIGHT * 3:
        sys.exit(f"convert returned {len(rgb)} bytes, expected {WIDTH * HEIGHT * 3}")
    return rgb


def bmp_bytes(rgb):
    row_size = (WIDTH * 3 + 3) & ~3
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = rgb[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3]
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "brevonbg.bmp"
    with open(output, "wb") as file:
        file.write(bmp_bytes(render_rgb()))


if __name__ == "__main__":
    main()
