// The text viewer and editor: what the window shows, the callback's calls,
// and the text returned.
#include "ui/memoedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

class Memoedit : public ::testing::Test {
 protected:
  Memoedit() { r.display.set_standard(0x1E); }
  // Records the callback's modes; answers the start-up calls from `startup`.
  void callback(std::vector<int> startup = {}, int answer = 0) {
    r.registry.define("MDISPFUNC", [this, startup, answer](Args a) {
      const int mode = static_cast<int>(a[0].number_or_zero());
      modes.push_back(mode);
      if (mode == memo::kStarting && starts < startup.size())
        return Value::number(startup[starts++]);
      return Value::number(mode == memo::kStarting ? memo::kDefault : answer);
    });
  }
  std::string view(std::string_view text, int top, int left, int bottom, int right,
                   std::optional<int> length = std::nullopt, bool edit = false) {
    MemoeditRequest q;
    q.text = text, q.top = top, q.left = left, q.bottom = bottom, q.right = right;
    q.edit = edit, q.callback = "mdispfunc", q.line_length = length;
    return memoedit(r.display, r.keyboard, r.registry, q);
  }
  // The window rows as the last presented screen showed them.
  std::vector<std::string> shown(int top, int left, int bottom, int right) {
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row)
      rows.push_back(r.platform.shown().text_utf8(row, left, right - left + 1));
    return rows;
  }
  test::HeadlessRig r;
  std::vector<int> modes;
  size_t starts = 0;
};

using Rows = std::vector<std::string>;

TEST_F(Memoedit, ViewShowsTheTextWrappedAtTheLineLength) {
  callback();
  r.platform.key_at(5, key::kEsc);
  const std::string text = "one two three four\r\nfive";
  EXPECT_EQ(view(text, 2, 10, 4, 19, 10), text);
  EXPECT_EQ(shown(2, 10, 4, 19), (Rows{"one two   ", "three four", "five      "}));
  EXPECT_EQ(r.platform.shown().attr(2, 10), 0x1E);
  EXPECT_EQ(modes, (std::vector<int>{memo::kStarting, memo::kKeyUnchanged}));  // then Esc
}

TEST_F(Memoedit, StartupTogglesRepeatTheModeThreeCall) {
  callback({memo::kToggleWrap, memo::kToggleScroll, memo::kToggleInsert});
  r.platform.key(key::kEsc);
  const bool insert_before = r.keyboard.insert_mode();
  view("a b c d e f g h", 0, 0, 1, 9, 5);
  EXPECT_EQ(modes, (std::vector<int>{3, 3, 3, 3, 1}));
  EXPECT_NE(r.keyboard.insert_mode(), insert_before);
  EXPECT_EQ(r.text(0, 0, 10), "a b c d e ");  // no wrap: one long line, cut at the window
}

TEST_F(Memoedit, ArrowsScrollAndPagesMoveAWindowAtATime) {
  callback();
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  struct Step {
    int key;
    const char* top_row;
  };
  // 41 display lines (the last one empty) in a window of 10: the top line
  // goes from 0 to 31.
  const std::vector<Step> steps = {
      {key::kDown, "line 2"},      {key::kPgDn, "line 12"},    {key::kPgDn, "line 22"},
      {key::kPgDn, "line 32"},     {key::kUp, "line 31"},      {key::kPgUp, "line 21"},
      {key::kCtrlPgDn, "line 32"}, {key::kCtrlPgUp, "line 1"}, {'x', "line 1"}};
  // Keys come 10 apart so that the screen can be presented between them; queued together, they
  // need not give one frame per step.
  uint64_t t = 0;
  for (const Step& s : steps) r.platform.key_at(t += 10, s.key);
  r.platform.key_at(t += 10, key::kCtrlW);
  r.platform.record_frames(true);
  EXPECT_EQ(view(text, 5, 20, 14, 59, 40), text);
  // frames[0] is the first draw; each later frame shows the state after a step.
  const auto& f = r.platform.frames();
  // ASSERT, because the loop indexes the frames. Ctrl-W leaves without adding one, while 'x',
  // which moves nothing, still accounts for one.
  ASSERT_EQ(f.size(), steps.size() + 1);
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string row = f[i + 1].text_utf8(5, 20, 7);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, steps[i].top_row) << "step " << i;
  }
  // The last page ends with the empty line after the final line break.
  EXPECT_EQ(f[4].text_utf8(13, 20, 7), "line 40");
}

TEST_F(Memoedit, IdleCallAfterOwnKeysOnlyWhenTheKeyboardIsEmpty) {
  callback();
  r.platform.key(key::kDown);
  r.platform.key(key::kDown);
  r.platform.key_at(5, key::function_key(3));
  r.platform.key_at(9, key::kEsc);
  view("a\r\nb\r\nc\r\nd", 0, 0, 1, 9);
  // The two Downs are already waiting together, so they share a single idle call. F3 is passed to
  // the callback as mode 1, and the wait after it brings no further 0.
  EXPECT_EQ(modes, (std::vector<int>{3, 0, 1, 1}));
}

TEST_F(Memoedit, CallbackResultIsPerformedAsAKey) {
  // F5 while viewing: the callback answers 27, so the viewer leaves.
  callback({}, 27);
  // No Esc is queued: the viewer can return only by acting on the answer. That Esc is not reported
  // back, so a single 1 follows the start-up call.
  r.platform.key(key::function_key(5));
  EXPECT_EQ(view("text", 0, 0, 3, 20), "text");
  EXPECT_EQ(modes, (std::vector<int>{3, 1}));
}

TEST_F(Memoedit, EditModeTypesDeletesAndReturnsTheChangedTextOnCtrlW) {
  callback();
  // Without insert mode the X would replace the H rather than push it right.
  r.keyboard.set_insert_mode(true);
  r.platform.type("X");  // XHello
  r.platform.key(key::kEnd);
  r.platform.key(key::kBackspace);  // XHell
  r.platform.key(key::kEnter);      // new line
  r.platform.type("ok");
  r.platform.key(key::kUp);
  r.platform.key(key::kHome);
  r.platform.key(key::kDel);  // Hell
  r.platform.key(key::kCtrlW);
  // Enter adds CR LF in front of the existing break, which is why "ok" gets a line of its own
  // before "world".
  EXPECT_EQ(view("Hello\r\nworld", 0, 0, 5, 30, std::nullopt, true), "Hell\r\nok\r\nworld");
  EXPECT_EQ(modes.back(), 2);  // Ctrl-W after a change: mode 2
}

TEST_F(Memoedit, EditModeEscReturnsTheOriginalText) {
  r.platform.type("zzz");
  r.platform.key(key::kEsc);
  // `edit` is left at its default, which must mean editing, since the next test types without
  // setting it.
  MemoeditRequest q;
  q.text = "keep";
  EXPECT_EQ(memoedit(r.display, r.keyboard, r.registry, q), "keep");
}

TEST_F(Memoedit, DeletingALineBreakJoinsTheLinesAndTypingWraps) {
  r.keyboard.set_insert_mode(true);
  r.platform.key(key::kEnd);
  r.platform.key(key::kDel);  // joins "ab" and "cd"
  r.platform.type(" efgh");
  // The delay lets the edited text reach the screen before Ctrl-W leaves; the row checks below
  // read that last screen.
  r.platform.key_at(5, key::kCtrlW);
  MemoeditRequest q;
  q.text = "ab\r\ncd", q.bottom = 3, q.right = 9, q.line_length = 5;
  // One Del removes both CR and LF. At length 5 the result shows as "ab", "efghc", "d", but the
  // wraps add nothing to the returned text.
  EXPECT_EQ(memoedit(r.display, r.keyboard, r.registry, q), "ab efghcd");
  EXPECT_EQ(r.platform.shown().text_utf8(0, 0, 5), "ab   ");
  EXPECT_EQ(r.platform.shown().text_utf8(1, 0, 5), "efghc");
}

TEST_F(Memoedit, ViewOfOddTextsNeitherCrashesNorChangesThem) {
  callback();
  // Strings with embedded NULs need an explicit byte count, or construction would stop at the
  // first NUL.
  const std::vector<std::string> texts = {std::string("lone\rcr\rand\nlf\n"),
                                          std::string("tab\there\t\tend"),
                                          std::string("nul\0inside\0", 11),
                                          std::string(10000, 'w'),
                                          std::string(10000, ' ') + "x",
                                          std::string("\x1A\x1A\r\n\x8D\n"),
                                          std::string()};
  for (const std::string& t : texts) {
    r.platform.key(key::kPgDn);
    r.platform.key(key::kRight);
    r.platform.key(key::kEnd);
    r.platform.key(key::kCtrlPgDn);
    r.platform.key(key::kEsc);
    EXPECT_EQ(view(t, 3, 3, 10, 40), t);
  }
  r.platform.key(key::kEsc);
  // The NUL takes one blank cell, b lands in column 2, and the tab at column 3 reaches only to
  // column 4, where c stands.
  view(std::string("a\0b\tc", 5), 0, 0, 0, 20);
  EXPECT_EQ(r.text(0, 0, 8), "a b c   ");
  r.platform.key(key::kEsc);
  view("lone\rcr", 0, 0, 1, 20);
  EXPECT_EQ(r.text(1, 0, 2), "cr");
}

TEST_F(Memoedit, EditingLongAndOddTextsKeepsEveryByte) {
  r.keyboard.set_insert_mode(true);
  std::string t = std::string(10000, 'q') + std::string("\0\r\n\r", 4) + "\tz";
  r.platform.key(key::kCtrlPgDn);
  r.platform.type("!");
  r.platform.key(key::kCtrlPgUp);
  r.platform.key(key::kDel);
  r.platform.key(key::kCtrlW);
  MemoeditRequest q;
  q.text = t, q.bottom = 10, q.right = 50;
  const std::string out = memoedit(r.display, r.keyboard, r.registry, q);
  // Ctrl-PgDn has to put the cursor behind the last byte, and Ctrl-PgUp before the first, for this
  // to hold.
  EXPECT_EQ(out, t.substr(1) + "!");
}

TEST_F(Memoedit, WindowIsClampedAndAtLeastSixColumnsWide) {
  r.platform.key(key::kEsc);
  MemoeditRequest q;
  q.text = "abcdefghij";
  // Top becomes 0, left 74 and right 79. No line length is given, so the six columns wrap at five.
  q.top = -3, q.left = 79, q.bottom = 99, q.right = 10, q.edit = false;
  memoedit(r.display, r.keyboard, r.registry, q);
  // Left at most 74, right at least left + 5; lines wrap at width - 1.
  EXPECT_EQ(r.text(0, 74, 6), "abcde ");
  EXPECT_EQ(r.text(1, 74, 6), "fghij ");
}

TEST_F(Memoedit, HotKeysRunWhileTheViewerWaits) {
  int ran = 0;
  // No callback is defined here although view() names one, so the viewer must also run without it.
  r.registry.define("HK", [&](Args) {
    ++ran;
    return Value(true);
  });
  r.keyboard.set_key(key::kF1, "HK");
  r.platform.key(key::kF1);
  r.platform.key(key::kEsc);
  view("x", 0, 0, 2, 20);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace qv
