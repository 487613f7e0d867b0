#!/usr/bin/env python3
"""Draws the program's pictures into res/pictures/.

zentrova.xpm  icon 128: a router box with an arrow flashing into it (64 x 64)
about.xbm     bitmap 216 of the About dialog, one bit per pixel (128 x 128)

Both are drawn from a few shapes so that they can be re-made at will:
    scripts/make-pictures.py
"""
import math
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "res" / "pictures"


def canvas(size, fill):
    return [[fill] * size for _ in range(size)]


def rect(img, x0, y0, x1, y1, value):
    for y in range(max(0, y0), min(len(img), y1)):
        for x in range(max(0, x0), min(len(img), x1)):
            img[y][x] = value


def disc(img, cx, cy, r, value):
    for y in range(len(img)):
        for x in range(len(img)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = value


def arrow(img, cx, top, shaft_w, shaft_h, head_w, head_h, value):
    """A downward arrow: a shaft, then a triangle whose tip points down."""
    rect(img, cx - shaft_w // 2, top, cx + shaft_w // 2, top + shaft_h, value)
    for i in range(head_h):
        half = head_w // 2 - (i * head_w) // (2 * head_h)
        rect(img, cx - half, top + shaft_h + i, cx + half, top + shaft_h + i + 1, value)


def router(img, s, body, edge, led, antenna):
    """Router box in the lower half, two antennas, a row of lamps."""
    n = len(img)
    u = n / 64  # drawing unit: the icon is designed on a 64 grid
    rect(img, int(6 * u), int(36 * u), int(58 * u), int(56 * u), edge)
    rect(img, int(8 * u), int(38 * u), int(56 * u), int(54 * u), body)
    for ax in (14, 50):
        rect(img, int(ax * u), int(22 * u), int((ax + 2) * u), int(36 * u), antenna)
        disc(img, int((ax + 1) * u), int(22 * u), max(1, int(2 * u)), antenna)
    for i in range(5):
        x = int((14 + 7 * i) * u)
        rect(img, x, int(48 * u), x + int(4 * u), int(51 * u), led)
    # feet
    rect(img, int(12 * u), int(56 * u), int(18 * u), int(59 * u), edge)
    rect(img, int(46 * u), int(56 * u), int(52 * u), int(59 * u), edge)


def write_xpm(img, palette, name):
    n = len(img)
    lines = [f'"{n} {n} {len(palette)} 1 ",']
    lines += [f'"{ch} c {colour}",' for ch, colour in palette.items()]
    lines += ['"' + "".join(row) + '",' for row in img]
    lines[-1] = lines[-1].rstrip(",")
    text = "/* XPM */\n/* drawn by scripts/make-pictures.py */\n"
    text += f"static const char* const {name}[] = {{\n" + "\n".join(lines) + "\n};\n"
    (OUT / f"{name}.xpm").write_text(text)


def write_xbm(img, name):
    n = len(img)
    data = []
    for row in img:
        for bx in range(0, n, 8):
            byte = 0
            for bit in range(8):  # XBM: least significant bit is the leftmost pixel
                if row[bx + bit]:
                    byte |= 1 << bit
            data.append(f"0x{byte:02x}")
    body = ",\n".join("  " + ", ".join(data[i:i + 12]) for i in range(0, len(data), 12))
    text = (f"#define {name}_width {n}\n#define {name}_height {n}\n"
            f"static unsigned char {name}_bits[] = {{\n{body}}};\n")
    (OUT / f"{name}.xbm").write_text(text)


def icon():
    img = canvas(64, " ")
    router(img, 64, body="b", edge="k", led="g", antenna="k")
    arrow(img, 32, 2, 8, 14, 22, 12, "o")
    write_xpm(img, {" ": "None", "k": "#1d2b3a", "b": "#3f6e9e", "g": "#7dfa8c",
                    "o": "#f29b1d"}, "zentrova")


def about():
    img = canvas(128, 0)
    # A ring around the picture, then the router and the arrow in black.
    for y in range(128):
        for x in range(128):
            d = math.hypot(x - 63.5, y - 63.5)
            if 58 <= d <= 62:
                img[y][x] = 1
    router(img, 128, body=0, edge=1, led=1, antenna=1)
    arrow(img, 64, 12, 12, 20, 36, 16, 1)
    write_xbm(img, "about")


if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    icon()
    about()
