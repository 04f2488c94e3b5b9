#!/usr/bin/env python3
"""Writes service/res/QuarvisService.ico: a white envelope on a blue rounded square, 16x16 and
32x32, 32-bit with alpha. The icon is committed; run this again only to change its look:
    /usr/bin/python3 scripts/make_service_icon.py service/res/QuarvisService.ico
"""
import struct
import sys

BLUE = (0x1F, 0x4E, 0x8C)
WHITE = (0xFF, 0xFF, 0xFF)
FOLD = (0x8A, 0x9B, 0xB3)
SUPERSAMPLES = 4


def inside_rounded_square(u, v, radius=0.2):
    cu = min(max(u, radius), 1 - radius)
    cv = min(max(v, radius), 1 - radius)
    return (u - cu) ** 2 + (v - cv) ** 2 <= radius ** 2


def distance_to_segment(u, v, a, b):
    (au, av), (bu, bv) = a, b
    du, dv = bu - au, bv - av
    t = max(0.0, min(1.0, ((u - au) * du + (v - av) * dv) / (du * du + dv * dv)))
    return ((u - au - t * du) ** 2 + (v - av - t * dv) ** 2) ** 0.5


def colour_at(u, v):
    """Colour of one sample in unit coordinates (v downwards), or None where transparent."""
    if not inside_rounded_square(u, v):
        return None
    left, right, top, bottom = 0.16, 0.84, 0.28, 0.74
    if left <= u <= right and top <= v <= bottom:
        flap = min(distance_to_segment(u, v, (left, top), (0.5, 0.54)),
                   distance_to_segment(u, v, (right, top), (0.5, 0.54)))
        return FOLD if flap < 0.05 else WHITE
    return BLUE


def pixels(size):
    """Rows top to bottom of (b, g, r, a), averaged over SUPERSAMPLES^2 samples per pixel."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SUPERSAMPLES):
                for sx in range(SUPERSAMPLES):
                    c = colour_at((x + (sx + 0.5) / SUPERSAMPLES) / size,
                                  (y + (sy + 0.5) / SUPERSAMPLES) / size)
                    if c is not None:
                        covered += 1
                        total = [t + ci for t, ci in zip(total, c)]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                r, g, b = (round(t / covered) for t in total)
                row.append((b, g, r, round(255 * covered / SUPERSAMPLES ** 2)))
        rows.append(row)
    return rows


def icon_image(size):
    """One ICO image: BITMAPINFOHEADER (height doubled for the mask), BGRA bottom-up, AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b''.join(bytes(p) for row in reversed(pixels(size)) for p in row)
    mask_row = ((size + 31) // 32) * 4
    return header + body + bytes(mask_row * size)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else 'service/res/QuarvisService.ico'
    sizes = [32, 16]
    images = [icon_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b''.join(images)
    with open(target, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
