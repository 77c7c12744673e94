#!/usr/bin/python3
"""The renderer of captured screens: colours and cells read from tmux's
escape sequences, and box-drawing lines that meet across cells."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import screen_png  # noqa: E402

P = screen_png.PALETTE


class ParseTest(unittest.TestCase):
    def test_colours_and_renditions(self):
        #  capture row,                         column, (char, fg, bg)
        cases = [
            ("\x1b[97m\x1b[44mAB",              1, ("B", P[15], P[4])),
            ("\x1b[93;41mX\x1b[0mY",            1, ("Y", P[7], P[0])),
            ("\x1b[1;32mG",                     0, ("G", P[10], P[0])),
            ("\x1b[7;31;43mR",                  0, ("R", P[3], P[1])),
            ("\x1b[38;5;196;48;5;21mC",         0, ("C", (255, 0, 0), (0, 0, 255))),
            ("\x1b[38;2;1;2;3mT",               0, ("T", (1, 2, 3), P[0])),
            ("\x1b[104m ",                      0, (" ", P[7], P[12])),
        ]
        for row, x, (char, fg, bg) in cases:
            with self.subTest(row=row):
                cell = screen_png.parse(row, 4, 1)[0][x]
                self.assertEqual(cell[:3], (char, fg, bg))

    def test_rendition_carries_over_rows_and_fills_trimmed_blanks(self):
        # tmux sends a colour once and leaves out the blanks at the end of a row.
        grid = screen_png.parse("\x1b[96m\x1b[44m\nab\n\x1b[0mc", 4, 3)
        self.assertEqual(grid[0][3][2], P[4])
        self.assertEqual(grid[1][0][:3], ("a", P[14], P[4]))
        self.assertEqual(grid[1][3][2], P[4])
        self.assertEqual(grid[2][0][:3], ("c", P[7], P[0]))
        self.assertEqual(grid[2][3][2], P[0])


class RenderTest(unittest.TestCase):
    def test_frames_join_across_cells(self):
        from PIL import Image
        rows = ["╔═╗", "╟─╢", "╚═╝"]
        grid = screen_png.parse("\x1b[97;40m" + "\n".join(rows), 3, 3)
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "f.png")
            screen_png.render(grid, out)
            image = Image.open(out).convert("RGB")
        cw, ch = image.width // 3, image.height // 3
        cx = lambda col: col * cw + (cw - 1) // 2  # the centre of a cell
        cy = lambda row: row * ch + (ch - 1) // 2
        gap, white = 2, P[15]
        line = lambda points: [image.getpixel(p) == white for p in points]
        # The outer lines of the frame run unbroken from corner to corner.
        self.assertTrue(all(line((x, cy(0) - gap) for x in range(cx(0) - gap, cx(2) + gap + 1))))
        self.assertTrue(all(line((x, cy(2) + gap) for x in range(cx(0) - gap, cx(2) + gap + 1))))
        self.assertTrue(all(line((cx(0) - gap, y) for y in range(cy(0) - gap, cy(2) + gap + 1))))
        self.assertTrue(all(line((cx(2) + gap, y) for y in range(cy(0) - gap, cy(2) + gap + 1))))
        # The inner lines stop where they meet, and nothing sticks out of a corner.
        self.assertTrue(all(line((x, cy(0) + gap) for x in range(cx(0) + gap, cx(2) - gap + 1))))
        self.assertFalse(any(line([(cx(0) - gap - 1, cy(0) - gap), (cx(0) - gap, cy(0) - gap - 1)])))
        # The single line of each tee reaches the inner vertical lines and no further.
        self.assertTrue(all(line((x, cy(1)) for x in range(cx(0) + gap, cx(2) - gap + 1))))
        self.assertFalse(any(line([(cx(0), cy(1)), (cx(2), cy(1))])))

if __name__ == "__main__":
    unittest.main()
