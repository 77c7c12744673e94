// Boxes and prompts: the opening animation step by step, the message box on
// colour and monochrome screens, clearing the bottom rows, the yes/no answer.
#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/keymodes.h"
#include "platform/keys.h"
#include "screen/menu_screen.h"

namespace qv {
namespace {

using test::all_attr;
using test::MenuScreen;

// Draws boxes and asks yes/no questions on a MenuScreen that holds one small menu, then checks the
// cells left behind. EXPLODEBOX is compared frame by frame with recorded pictures, SUPERBOX cell
// by cell in its final state. Backgrounds of dots in attribute 7 make clearing and shadows
// visible. GETYES gets its keys from the platform's script, and a script that runs out while it
// still waits counts as a failure.
MenuSetDescription one_menu() {
  MenuSetDescription spec;
  spec.items = {test::command_item(1, 1, "One", "x")};
  spec.titles = {test::menu_title(1, "Main")};
  return spec;
}

// The characters of an otherwise blank screen with one box drawn on it by
// the rules of frame drawing (a one-row box shows its top side only).
std::vector<std::string> screen_with_box(int t, int l, int b, int r, std::string_view f) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  auto at = [&rows](int row, int col) -> char& {
    return rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
  };
  if (t == b) {
    for (int c = l; c <= r; ++c) at(t, c) = f[1];
    return rows;
  }
  // The frame string runs clockwise from the top left corner: 0, 2, 4 and 6 are corners, 1 is the
  // top, 3 the right side, 5 the bottom and 7 the left side. With l = 39 and r = 40 this loop
  // writes nothing, and the box consists of corners and sides.
  for (int c = l + 1; c < r; ++c) at(t, c) = f[1], at(b, c) = f[5];
  for (int row = t + 1; row < b; ++row) at(row, l) = f[7], at(row, r) = f[3];
  at(t, l) = f[0], at(t, r) = f[2], at(b, r) = f[4], at(b, l) = f[6];
  return rows;
}

std::vector<std::string> chars_of(const ScreenBuffer& b) {
  std::vector<std::string> rows;
  // One byte per cell, so these rows compare directly with those of screen_with_box. Colours are
  // not part of the comparison.
  for (int r = 0; r < b.rows(); ++r) rows.push_back(b.row_text(r));
  return rows;
}

TEST(Explodebox, GrowsTallThenWideThenDrawsTheFinalFrame) {
  MenuScreen m(one_menu());
  m.scr().set_standard(63);
  // Recording has to be on before the call, since the steps of the animation are gone from the
  // buffer once it returns.
  m.platform().record_frames(true);
  EXPLODEBOX(m.s(), 6, 23, 18, 56);
  const auto& frames = m.platform().frames();
  struct Step {
    int t, l, b, r;
    std::string_view frame;
  };
  std::vector<Step> steps;
  // Seven boxes two columns wide grow from the middle row: i = 12 gives rows 12 to 12, i = 6 gives
  // rows 6 to 18.
  for (int i = 12; i >= 6; --i) steps.push_back({i, 39, 18 - i + 6, 40, kSingleBorder});
  // Nine boxes of full height then widen by two columns on each side: i = 39 gives columns 39 to
  // 40, i = 23 gives 23 to 56. With the final frame that makes 17 steps.
  for (int i = 39; i >= 23; i -= 2) steps.push_back({6, i, 18, 56 - i + 23, kDoubleBorder});
  steps.push_back({6, 23, 18, 56, kDoubleBorder});
  ASSERT_EQ(frames.size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    EXPECT_EQ(chars_of(frames[k]), screen_with_box(s.t, s.l, s.b, s.r, s.frame)) << "step " << k;
    EXPECT_EQ(frames[k].attr(s.t, s.l), 63);
    EXPECT_EQ(frames[k].attr(s.b, s.r), 63);
  }
  // The first box is the one-row line of character 196 on row 12, columns 39-40.
  EXPECT_EQ(frames[0].text_utf8(12, 38, 4), " ── ");
  // The last step cleared rows 5-19, columns 20-59 in the standard colour.
  EXPECT_TRUE(all_attr(frames.back(), 5, 20, 19, 59, 63));
  // These three cells lie just outside the cleared margin, above, left and right of it, and must
  // keep the attribute they had.
  EXPECT_EQ(frames.back().attr(4, 30), 7);
  EXPECT_EQ(frames.back().attr(12, 19), 7);
  EXPECT_EQ(frames.back().attr(12, 60), 7);
}

TEST(Explodebox, AnUpsideDownRectangleOnlyClearsItsMarginRows) {
  MenuScreen m(one_menu());
  m.scr().cls(7, '.');
  m.scr().set_standard(78);
  EXPLODEBOX(m.s(), 13, 34, 11, 44);
  for (int r = 0; r < 25; ++r) {
    // The margin adds one row above and below and three columns at each side. Top 13 less 1 and
    // bottom 11 plus 1 meet in row 12, and columns 34 to 44 widen to 31 to 47. No frame appears.
    const bool cleared = r == 12;
    for (int c = 0; c < 80; ++c) {
      const bool in = cleared && c >= 31 && c <= 47;
      EXPECT_EQ(m.text(r, c, 1), in ? " " : ".") << r << "," << c;
      EXPECT_EQ(m.attr(r, c), in ? 78 : 7) << r << "," << c;
    }
  }
}

// A screen of dots in attribute 7, so that clearing and shadows show.
void dotted(MenuScreen& m) { m.scr().cls(7, '.'); }

// What SUPERBOX left at (r, c): blank, frame, dot (untouched) or shadow (a dot in 8).
char cell_kind(MenuScreen& m, int r, int c) {
  const std::string ch = m.text(r, c, 1);
  // A shadow recolours a cell but keeps its character, so a dot in attribute 8 is shadow. Anything
  // that is neither dot nor blank counts as frame.
  if (ch == ".") return m.attr(r, c) == 8 ? 'S' : '.';
  if (ch == " ") return ' ';
  return 'F';
}

TEST(Superbox, ColourScreenExample) {
  MenuScreen m(one_menu());
  dotted(m);
  m.scr().set_standard(78);
  // The rectangle passed is the inside for the text, not the frame. From row 12, columns 31 to 47,
  // come a frame on rows 11 to 13, columns 29 to 49, and a cleared area on rows 10 to 14, columns
  // 26 to 52.
  EXPECT_TRUE(SUPERBOX(m.s(), 12, 31, 12, 47));
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool frame =
          (r == 11 || r == 13) ? (c >= 29 && c <= 49) : (r == 12 && (c == 29 || c == 49));
      const bool cleared = r >= 10 && r <= 14 && c >= 26 && c <= 52;
      // The shadow is the cleared area moved one row down and two columns right, seen only where
      // it sticks out.
      const bool shadow =
          (r == 15 && c >= 28 && c <= 54) || (r >= 11 && r <= 15 && (c == 53 || c == 54));
      const char want = frame ? 'F' : cleared ? ' ' : shadow ? 'S' : '.';
      EXPECT_EQ(cell_kind(m, r, c), want) << r << "," << c;
      if (frame || cleared) {
        EXPECT_EQ(m.attr(r, c), 78) << r << "," << c;
      }
    }
  EXPECT_EQ(m.text(11, 29, 21), "╔" + test::repeat("═", 19) + "╗");
  EXPECT_EQ(m.text(12, 29, 21), "║" + std::string(19, ' ') + "║");
  EXPECT_EQ(m.text(13, 29, 21), "╚" + test::repeat("═", 19) + "╝");
  EXPECT_EQ(m.scr().standard(), 78);
}

TEST(Superbox, FrameColourGivenIsUsedAndTheCallersColourComesBack) {
  MenuScreen m(one_menu());
  dotted(m);
  m.scr().set_standard(78);
  SUPERBOX(m.s(), 12, 31, 12, 47, 79);
  EXPECT_TRUE(all_attr(m.rig.rt().display.buffer(), 10, 26, 14, 52, 79));
  EXPECT_EQ(m.scr().standard(), 78);
  // Both are checked, as the standard colour could be put back while another one stayed current
  // for drawing.
  EXPECT_EQ(m.scr().current_attr(), 78);
}

TEST(Superbox, NoShadowWithoutShadowing) {
  MenuScreen m(one_menu());
  dotted(m);
  m.pub().SHADOWING = false;
  SUPERBOX(m.s(), 12, 31, 12, 47);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) EXPECT_NE(cell_kind(m, r, c), 'S') << r << "," << c;
}

TEST(Superbox, MonochromeScreenHasNoMarginRowsAndNoShadow) {
  MenuScreen m(one_menu(), /*color=*/false);
  dotted(m);
  m.pub().SHADOWING = true;  // a monochrome box never casts one
  m.scr().set_standard(112);
  SUPERBOX(m.s(), 12, 31, 12, 47);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool frame =
          (r == 11 || r == 13) ? (c >= 29 && c <= 49) : (r == 12 && (c == 29 || c == 49));
      // On monochrome the cleared area exceeds the frame by one column at each side and by no
      // rows.
      const bool cleared = r >= 11 && r <= 13 && c >= 28 && c <= 50;
      const char want = frame ? 'F' : cleared ? ' ' : '.';
      EXPECT_EQ(cell_kind(m, r, c), want) << r << "," << c;
    }
  EXPECT_TRUE(all_attr(m.rig.rt().display.buffer(), 11, 28, 13, 50, 112));
}

TEST(Clear2324, ClearsTheTwoBottomRowsInTheStandardColour) {
  MenuScreen m(one_menu());
  dotted(m);
  m.scr().set_standard(31);
  EXPECT_TRUE(CLEAR2324(m.s()));
  EXPECT_EQ(m.text(23, 0, 80), std::string(80, ' '));
  EXPECT_EQ(m.text(24, 0, 80), std::string(80, ' '));
  EXPECT_TRUE(all_attr(m.rig.rt().display.buffer(), 23, 0, 24, 79, 31));
  EXPECT_EQ(m.text(22, 0, 80), std::string(80, '.'));
  EXPECT_EQ(m.attr(22, 0), 7);
}

// GETYES after the question "Sure?" at (10, 5), with `key` typed.
bool answer(MenuScreen& m, int key) {
  m.scr().say(10, 5, "Sure?");
  m.platform().key(key);
  bool yes = false;
  // finishes returns false when the script runs out, so this also proves that a single key ends
  // the question.
  EXPECT_TRUE(m.finishes([&] { yes = GETYES(m.s()); }));
  return yes;
}

TEST(Getyes, OnlyYAnswersYes) {
  for (int key :
       {int('Y'), int('y'), int('n'), int('N'), int('x'), key::kEnter, key::kEsc, int(' ')}) {
    MenuScreen m(one_menu());
    // Switched on first, so that the cursor found off afterwards is the work of GETYES.
    m.scr().set_cursor(true);
    const bool yes = key == 'Y' || key == 'y';
    EXPECT_EQ(answer(m, key), yes) << key;
    // "Sure?" ends in column 9. A blank follows, then the answer from column 11, with "No" padded
    // to the width of "Yes".
    EXPECT_EQ(m.text(10, 5, 9), yes ? "Sure? Yes" : "Sure? No ") << key;
    EXPECT_FALSE(m.scr().cursor_on());
  }
}

TEST(Getyes, KeysTypedEarlierDoNotAnswer) {
  MenuScreen m(one_menu());
  // This "y" waits in the keyboard before the question is asked. Were it not discarded, it would
  // answer yes ahead of the "n".
  m.keyboard().stuff('y');
  EXPECT_FALSE(answer(m, 'n'));
}

TEST(Getyes, TheMouseCannotAnswer) {
  MenuScreen m(one_menu());
  m.platform().set_mouse(true);
  const int enter[] = {key::kEnter};
  m.s().mouse.trap(0, enter);
  keys_mode(m.keyboard(), m.s().mouse, "RUN", 1);
  ASSERT_TRUE(m.platform().mouse_events_enabled());
  MouseEvent click;
  click.left = true;
  m.platform().mouse_at(0, click);
  m.platform().move_at(0, 0, 80);
  // The click comes at tick 0 and the "y" at tick 5. Had the click been turned into Enter, the
  // question would have ended with no before the "y" arrived.
  m.platform().key_at(5, 'y');
  m.scr().say(10, 5, "Sure?");
  bool yes = false;
  EXPECT_TRUE(m.finishes([&] { yes = GETYES(m.s()); }));
  EXPECT_TRUE(yes);
  EXPECT_TRUE(m.platform().mouse_events_enabled());  // the translator is on again
  EXPECT_EQ(m.keyboard().waiting(), 0u);
}

}  // namespace
}  // namespace qv
