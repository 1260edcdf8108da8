#!/usr/bin/env python3
"""Checks screenshots of the saver (binary PPM files of the whole screen, of any size).

  check_screen.py SHOT_A SHOT_B STILL_BMP picture|nopicture

SHOT_A and SHOT_B are taken a few hundred milliseconds apart, after the first second.
Checks, printing one line per finding and exiting 1 on any failure:
  - the animation fills the screen: many colours, no area of the form's grey, and it moves
    between the two shots outside the labels and the picture;
  - the still picture is (or is not) shown at its own size, centred;
  - the clock and the date are drawn in black in the top-right corner, and each stands out
    from what lies around it (a contrast ratio as WCAG defines it, at least MIN_CONTRAST).
"""
import math
import sys

W, H = 1920, 1080  # replaced by the screenshots' size
FORM_GREY = (0xF0, 0xF0, 0xF0)
PICTURE_W, PICTURE_H = 689, 363
# WCAG asks 4.5:1 of body text; the labels' bold 20 points would pass at 3:1.
MIN_CONTRAST = 4.5


def px(twips):
    """Twips to pixels as the run time rounds them (15 twips to the pixel)."""
    return math.floor(twips / 15 + 0.5)


def layout(width, height):
    """Where the run time puts the labels (2300 x 500 twips, against the right edge, one
    under the other) and the picture (its own size, centred) on a screen of that size."""
    label1 = (px(width * 15 - 2300), 0, px(2300), px(500))
    label2 = (label1[0], px(500), px(2300), px(500))
    picture = (px(width * 15 / 2 - PICTURE_W * 15 / 2), px(height * 15 / 2 - PICTURE_H * 15 / 2))
    return label1, label2, picture


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):  # bottom-up rows, blue-green-red pixels
        row = data[offset + (height - 1 - y) * stride: offset + (height - 1 - y) * stride + width * 3]
        rows.append(bytes(b for i in range(0, len(row), 3) for b in (row[i + 2], row[i + 1], row[i])))
    return width, height, rows


def pixel(shot, x, y):
    i = (y * W + x) * 3
    return tuple(shot[i:i + 3])


def inside(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def luminance(rgb):
    """WCAG's relative luminance of an sRGB colour."""
    def linear(byte):
        c = byte / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2])


def text_contrast(shot, rect):
    """The text's fully inked (pure black) pixels against the darkest twentieth of the pixels
    2 to 4 pixels from the ink (nearer ones are the glyphs' smoothed edges), so that text
    half over a bright and half over a dark area fails."""
    x0, y0, w, h = rect
    ink = {(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixel(shot, x, y) == (0, 0, 0)}
    around = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            if (x, y) in ink:
                continue
            near = min((max(abs(dx), abs(dy)) for dy in range(-4, 5) for dx in range(-4, 5)
                        if (x + dx, y + dy) in ink), default=99)
            if 2 <= near <= 4:
                around.append(luminance(pixel(shot, x, y)))
    if not around:
        return 0.0
    around.sort()
    return (around[len(around) // 20] + 0.05) / (0.0 + 0.05)


def picture_matches(shot, still_rows, picture, dx, dy):
    """Fraction of sampled picture pixels that equal the still picture at offset (dx, dy)."""
    same = total = 0
    for y in range(0, PICTURE_H, 7):
        row = still_rows[y]
        for x in range(0, PICTURE_W, 7):
            total += 1
            same += pixel(shot, picture[0] + dx + x, picture[1] + dy + y) == tuple(row[x * 3:x * 3 + 3])
    return same / total


def black_pixels(shot, rect):
    return sum(pixel(shot, x, y) == (0, 0, 0) for y in range(rect[1], rect[1] + rect[3])
               for x in range(rect[0], rect[0] + rect[2]))


def main():
    global W, H
    a_path, b_path, bmp_path, mode = sys.argv[1:5]
    failures = []
    W, H, a = read_ppm(a_path)
    wb, hb, b = read_ppm(b_path)
    if (wb, hb) != (W, H):
        raise SystemExit(f"screenshots are {W}x{H} and {wb}x{hb}")
    sw, sh, still = read_bmp(bmp_path)
    if (sw, sh) != (PICTURE_W, PICTURE_H):
        raise SystemExit(f"still picture is {sw}x{sh}")
    LABEL1, LABEL2, (picture_x, picture_y) = layout(W, H)
    picture = (picture_x, picture_y, PICTURE_W, PICTURE_H)

    # The animation: sampled over the whole screen outside the labels and the picture.
    colours, grey, moved, samples = set(), 0, 0, 0
    for y in range(0, H, 9):
        for x in range(0, W, 9):
            if inside(LABEL1, x, y) or inside(LABEL2, x, y) or (mode == "picture" and inside(picture, x, y)):
                continue
            samples += 1
            p = pixel(a, x, y)
            colours.add(p)
            grey += p == FORM_GREY
            moved += p != pixel(b, x, y)
    print(f"animation: {len(colours)} colours, {grey} grey of {samples} samples, {moved} changed between shots")
    if len(colours) < 200:
        failures.append("the screen shows too few colours for the animation")
    if grey > samples // 100:
        failures.append("the form's grey shows: the animation does not fill the screen")
    if moved < samples // 200:
        failures.append("nothing moved between the two screenshots")

    best = max(picture_matches(a, still, picture, dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    print(f"still picture: {best:.1%} of its pixels match at the centre")
    if mode == "picture" and best < 0.99:
        failures.append("the still picture is not shown at its own size in the centre")
    if mode == "nopicture" and best > 0.5:
        failures.append("the still picture shows on a day it should not")

    reference = (LABEL1[0] - LABEL1[2], 0, LABEL1[2], 66)  # as large, just left of the labels
    ink1, ink2, ink_ref = black_pixels(a, LABEL1), black_pixels(a, LABEL2), black_pixels(a, reference)
    print(f"labels: {ink1} and {ink2} black pixels, {ink_ref} in the area beside them")
    if ink1 < 150 or ink2 < 150 or ink_ref * 5 > min(ink1, ink2):
        failures.append("no clock and date in black in the top-right corner")
    contrast = [text_contrast(a, rect) for rect in (LABEL1, LABEL2)]
    print(f"labels at {W}x{H}: contrast {contrast[0]:.1f}:1 (clock) and {contrast[1]:.1f}:1 (date)")
    for name, value in zip(("clock", "date"), contrast):
        if value < MIN_CONTRAST:
            failures.append(f"the {name} does not stand out: contrast {value:.1f}:1, want at least {MIN_CONTRAST}:1")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
