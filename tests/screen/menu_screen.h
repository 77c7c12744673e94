// A menu set opened the way start-up leaves it, for drawing tests of the
// screen layer: the tables open, the default colours in force, the frames,
// shadows, wrapping and a type-ahead of 100, the top menu current. The date
// and clock are off unless a test switches them on, so a wait with no key
// scripted ends the run at once (ScriptExhausted).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "routines/attrs.h"
#include "screen/colors.h"
#include "screen/redisplay.h"
#include "store/menu_store.h"
#include "support/set_rig.h"

namespace qv::test {

class MenuScreen {
 public:
  // Writes a set into the (existing) host directory of the set.
  using SetWriter = std::function<void(const std::string& host_dir)>;

  explicit MenuScreen(const MenuSetDescription& spec, bool color = true)
      : MenuScreen([spec](const std::string& dir) { build_menu_set(dir, spec); }, color) {}

  MenuScreen(const SetWriter& write, bool color) {
    rig.platform().set_color(color);
    std::filesystem::create_directories(rig.set_path());
    write(rig.set_path());
    Publics& p = pub();
    Runtime& rt = rig.rt();
    EXPECT_TRUE(rt.fs.change_dir(rig.set));
    rt.tables.set_deleted(true);
    EXPECT_TRUE(open_menu_set(rt));
    INITCOLORS(p);
    SETCOLORS(s());
    blinkbit_routine(rt.display, false);
    rt.display.set_cursor(false);
    p.FRAME1 = std::string(kSingleBorder);
    p.FRAME2 = std::string(kDoubleBorder);
    p.XSHADOWING = true;
    p.SHADOWING = p.COLORMON;
    p.WRAPPING = true;
    p.XCURRSET = "SALES";
    p.XCURRMENU = whole_number(1);
    p.XCURRITEM = whole_number(1);
    p.XCURRCOUNT = whole_number(0);
    for (Value& slot : p.HELPARRAY) slot = Value("");
    rt.keyboard.set_typeahead(100);
  }

  Session& s() { return rig.session(); }
  Publics& pub() { return rig.pub(); }
  Display& scr() { return rig.rt().display; }
  HeadlessPlatform& platform() { return rig.platform(); }
  Keyboard& keyboard() { return rig.rt().keyboard; }

  // Runs `body` (a drawing procedure that reads keys); false when it was
  // still waiting for a key when the script ran out.
  bool finishes(const std::function<void()>& body) {
    try {
      body();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // REDISPLAY until its picker ends; false when the script ran out first.
  bool redisplay(int mode = kRunMode) {
    return finishes([&] { REDISPLAY(s(), mode); });
  }

  // The screen buffer as drawn so far.
  std::string text(int r, int c, int len) const {
    return rig.f.rt->display.buffer().text_utf8(r, c, len);
  }
  std::string row(int r) const { return rig.f.rt->display.buffer().row_utf8(r); }
  uint8_t attr(int r, int c) const { return rig.f.rt->display.buffer().attr(r, c); }
  // What the screen showed at its last present (while waiting for a key).
  std::string shown(int r, int c, int len) const { return rig.f.platform.shown_text(r, c, len); }
  uint8_t shown_attr(int r, int c) const { return rig.f.platform.shown_attr(r, c); }

  SetRig rig;
};

// `n` copies of a UTF-8 character (box-drawing characters are 3 bytes).
inline std::string repeat(const std::string& ch, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += ch;
  return out;
}

// Whether every cell of rows top..bottom, columns left..right of `b`
// carries attribute `attr`; the first cell that does not, otherwise.
inline ::testing::AssertionResult all_attr(const ScreenBuffer& b, int top, int left, int bottom,
                                           int right, int attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (b.attr(r, c) != attr)
        return ::testing::AssertionFailure() << "cell (" << r << "," << c << ") has attribute "
                                             << int(b.attr(r, c)) << ", not " << attr;
  return ::testing::AssertionSuccess();
}

}  // namespace qv::test
