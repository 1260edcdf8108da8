#!/usr/bin/env python3
"""Checks screenshots of the saver (binary PPM files of a 1920 x 1080 screen).

  check_screen.py SHOT_A SHOT_B STILL_BMP picture|nopicture

SHOT_A and SHOT_B are taken a few hundred milliseconds apart, after the first second.
Checks, printing one line per finding and exiting 1 on any failure:
  - the animation fills the screen: many colours, no area of the form's grey, and it moves
    between the two shots outside the labels and the picture;
  - the still picture is (or is not) shown at its own size, centred;
  - the clock and the date are drawn in black in the top-right corner.
"""
import sys

W, H = 1920, 1080
FORM_GREY = (0xF0, 0xF0, 0xF0)
# Where the run time puts the labels (2300 x 500 twips at 15 twips per pixel, against the
# right edge) and the picture (689 x 363 pixels, centred).
LABEL1 = (1767, 0, 153, 33)
LABEL2 = (1767, 33, 153, 33)
PICTURE_W, PICTURE_H = 689, 363
PICTURE_X, PICTURE_Y = 616, 359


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


def picture_matches(shot, still_rows, dx, dy):
    """Fraction of sampled picture pixels that equal the still picture at offset (dx, dy)."""
    same = total = 0
    for y in range(0, PICTURE_H, 7):
        row = still_rows[y]
        for x in range(0, PICTURE_W, 7):
            total += 1
            same += pixel(shot, PICTURE_X + dx + x, PICTURE_Y + dy + y) == tuple(row[x * 3:x * 3 + 3])
    return same / total


def black_pixels(shot, rect):
    return sum(pixel(shot, x, y) == (0, 0, 0) for y in range(rect[1], rect[1] + rect[3])
               for x in range(rect[0], rect[0] + rect[2]))


def main():
    a_path, b_path, bmp_path, mode = sys.argv[1:5]
    failures = []
    wa, ha, a = read_ppm(a_path)
    wb, hb, b = read_ppm(b_path)
    if (wa, ha) != (W, H) or (wb, hb) != (W, H):
        raise SystemExit(f"screenshots are {wa}x{ha} and {wb}x{hb}, want {W}x{H}")
    sw, sh, still = read_bmp(bmp_path)
    if (sw, sh) != (PICTURE_W, PICTURE_H):
        raise SystemExit(f"still picture is {sw}x{sh}")
    picture = (PICTURE_X, PICTURE_Y, PICTURE_W, PICTURE_H)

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

    best = max(picture_matches(a, still, dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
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

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
