#!/usr/bin/python3
"""Renders a terminal screen captured with `tmux capture-pane -p -e` (text
with SGR colour sequences) into a PNG, cell by cell, in the sixteen colours
of a PC text screen and a Debian monospace font. Usage:

    screen_png.py CAPTURE.ansi OUT.png [COLUMNS ROWS]
"""

import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
FONT_SIZE = 16

# The sixteen colours in SGR order: black, red, green, brown, blue, magenta,
# cyan, light grey, then their bright forms.
PALETTE = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
DEFAULT_FG, DEFAULT_BG = 7, 0

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def colour_256(n):
    """An xterm 256-colour index as RGB."""
    if n < 16:
        return PALETTE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


class Pen:
    """The rendition in force: colours (palette index or RGB), bold, reverse."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold, self.reverse = DEFAULT_FG, DEFAULT_BG, False, False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif c == 39:
                self.fg = DEFAULT_FG
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c == 49:
                self.bg = DEFAULT_BG
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value, i = colour_256(codes[i + 2]), i + 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    value, i = tuple(codes[i + 2:i + 5]), i + 4
                else:
                    value = None
                if value is not None:
                    if c == 38:
                        self.fg = value
                    else:
                        self.bg = value
            i += 1

    def colours(self):
        fg, bg = self.fg, self.bg
        if self.bold and isinstance(fg, int) and fg < 8:
            fg += 8
        if self.reverse:
            fg, bg = bg, fg
        rgb = lambda c: PALETTE[c] if isinstance(c, int) else c
        return rgb(fg), rgb(bg)


def parse(text, columns, rows):
    """The screen as rows of (character, fg, bg, bold) cells."""
    blank = (" ", PALETTE[DEFAULT_FG], PALETTE[DEFAULT_BG], False)
    grid = [[blank] * columns for _ in range(rows)]
    pen = Pen()
    for y, line in enumerate(text.split("\n")[:rows]):
        x = 0
        pieces = SGR.split(line)  # text, params, text, params, ..., text
        for k, piece in enumerate(pieces):
            if k % 2:
                pen.apply(piece)
                continue
            for char in piece:
                if char == "\x1b" or x >= columns:
                    continue
                fg, bg = pen.colours()
                grid[y][x] = (char, fg, bg, pen.bold)
                x += 1
        # tmux leaves out the blanks at the end of a row: they have the
        # background in force there, as a terminal's erase gives them.
        fg, bg = pen.colours()
        for rest in range(x, columns):
            grid[y][rest] = (" ", fg, bg, False)
    return grid


def render(grid, out):
    font = ImageFont.truetype(FONT, FONT_SIZE)
    bold = ImageFont.truetype(FONT_BOLD, FONT_SIZE)
    ascent, descent = font.getmetrics()
    cw, ch = round(font.getlength("M")), ascent + descent
    rows, columns = len(grid), len(grid[0])
    image = Image.new("RGB", (columns * cw, rows * ch), PALETTE[DEFAULT_BG])
    draw = ImageDraw.Draw(image)
    for y, row in enumerate(grid):
        for x, (char, fg, bg, is_bold) in enumerate(row):
            box = (x * cw, y * ch, (x + 1) * cw - 1, (y + 1) * ch - 1)
            draw.rectangle(box, fill=bg)
            if char != " ":
                draw_char(draw, char, box, fg, bold if is_bold else font)
    image.save(out, optimize=True)


# Box-drawing characters are drawn as lines that meet at the cell's centre,
# so that frames join without gaps whatever the font's metrics: for each
# character, the weight of its arm to the left, up, right and down
# (0 none, 1 single, 2 double).
BOX = {
    "─": (1, 0, 1, 0), "│": (0, 1, 0, 1), "┌": (0, 0, 1, 1), "┐": (1, 0, 0, 1),
    "└": (0, 1, 1, 0), "┘": (1, 1, 0, 0), "├": (0, 1, 1, 1), "┤": (1, 1, 0, 1),
    "┬": (1, 0, 1, 1), "┴": (1, 1, 1, 0), "┼": (1, 1, 1, 1),
    "═": (2, 0, 2, 0), "║": (0, 2, 0, 2), "╔": (0, 0, 2, 2), "╗": (2, 0, 0, 2),
    "╚": (0, 2, 2, 0), "╝": (2, 2, 0, 0), "╠": (0, 2, 2, 2), "╣": (2, 2, 0, 2),
    "╦": (2, 0, 2, 2), "╩": (2, 2, 2, 0), "╬": (2, 2, 2, 2),
    "╟": (0, 2, 1, 2), "╢": (1, 2, 0, 2), "╤": (2, 0, 2, 1), "╧": (2, 1, 2, 0),
    "╞": (0, 1, 2, 1), "╡": (2, 1, 0, 1), "╥": (1, 0, 1, 2), "╨": (1, 2, 1, 0),
    "╒": (0, 0, 2, 1), "╕": (2, 0, 0, 1), "╘": (0, 1, 2, 0), "╛": (2, 1, 0, 0),
    "╓": (0, 0, 1, 2), "╖": (1, 0, 0, 2), "╙": (0, 2, 1, 0), "╜": (1, 2, 0, 0),
}


def draw_char(draw, char, box, fg, font):
    x0, y0, x1, y1 = box
    if char in BOX:
        draw_box(draw, BOX[char], box, fg)
    elif char in "█▀▄░▒▓":
        shade = {"█": 1.0, "▀": 1.0, "▄": 1.0, "░": 0.25, "▒": 0.5, "▓": 0.75}[char]
        top = y0 + (y1 - y0 + 1) // 2 if char == "▄" else y0
        bottom = y0 + (y1 - y0 + 1) // 2 - 1 if char == "▀" else y1
        fill = fg if shade == 1.0 else tuple(int(c * shade) for c in fg)
        draw.rectangle((x0, top, x1, bottom), fill=fill)
    else:
        draw.text((x0, y0), char, font=font, fill=fg)


def draw_box(draw, arms, box, fg):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    gap = 2  # half the distance between the two lines of a double arm
    left, up, right, down = arms

    def stop(offset, before, after):
        """Where a line at `offset` from the centre line, coming from one
        edge, ends when it meets the arms `before` and `after` that cross it
        (the ones at the negative and the positive offset side). A double
        crossing on both sides, or on the line's own side, stops it at the
        near line; one on the other side only lets it reach the far line."""
        if max(before, after) < 2:
            return 0
        own_side = (offset < 0 and before) or (offset > 0 and after)
        near = (before and after) or own_side
        return -gap if near else gap

    for weight, sign in ((left, -1), (right, 1)):
        for offset in ([0] if weight == 1 else [-gap, gap] if weight else []):
            reach = stop(offset, up, down)
            y = cy + offset
            if sign < 0:
                draw.line((x0, y, cx + reach, y), fill=fg)
            else:
                draw.line((cx - reach, y, x1, y), fill=fg)
    for weight, sign in ((up, -1), (down, 1)):
        for offset in ([0] if weight == 1 else [-gap, gap] if weight else []):
            reach = stop(offset, left, right)
            x = cx + offset
            if sign < 0:
                draw.line((x, y0, x, cy + reach), fill=fg)
            else:
                draw.line((x, cy - reach, x, y1), fill=fg)


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    columns, rows = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) == 5 else (80, 25)
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    render(parse(text, columns, rows), sys.argv[2])


if __name__ == "__main__":
    main()
