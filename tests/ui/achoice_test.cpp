// The list picker: what the window shows, which element it returns, and
// when and how the callback is called.
#include "ui/achoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

// Drives achoice() with scripted keys on a headless display and compares the returned element, the
// cells and colours drawn, and the sequence of callback calls. Keys, list and request are set up
// first, since pick() runs the picker to its end before it returns. Keys queued with key() are
// there at once, while key_at() makes the picker wait, and a wait is what produces a recorded
// frame or an idle call. callback() stores a Call before it asks for the answer, so the list shows
// the position before the answer takes effect. Elements count from 1, rows from 0 at the window's
// top.
struct Call {
  int mode, element, row;
  bool operator==(const Call&) const = default;
};

class Achoice : public ::testing::Test {
 protected:
  // The three colours differ so that one attribute tells how an item was drawn: 0x1F plain, 0x70
  // current, 0x17 not selectable.
  Achoice() {
    r.display.set_standard(0x1F);
    r.display.set_enhanced(0x70);
    r.display.set_unselected(0x17);
  }
  ValueArray items(std::vector<std::string> texts) {
    ValueArray a;
    for (auto& t : texts) a.push_back(Value(t));
    return a;
  }
  // A callback that records its calls and answers with `answer`.
  void callback(std::function<int(const Call&)> answer) {
    // The function outlives this method, so answer is captured by copy. Some requests spell the
    // name in lower case and must still find it.
    r.registry.define("CHOICEFUNC", [this, answer](Args a) {
      Call c{static_cast<int>(a[0].number_or_zero()), static_cast<int>(a[1].number_or_zero()),
             static_cast<int>(a[2].number_or_zero())};
      calls.push_back(c);
      return Value::number(answer(c));
    });
  }
  // req is a copy, so a test can use one request for several picks; items only points to the list,
  // which must live through the call.
  int pick(const ValueArray& list, AchoiceRequest req = {}) {
    req.items = &list;
    return achoice(r.display, r.keyboard, r.registry, req);
  }
  test::HeadlessRig r;
  std::vector<Call> calls;
};

TEST_F(Achoice, ListEndsAtTheFirstEmptyOrNonStringElement) {
  ValueArray a = items({"One", "Two", "", "Four"});
  r.platform.key(key::kDown);
  r.platform.key(key::kDown);  // tries below "Two": nothing there
  r.platform.key(key::kEnter);
  AchoiceRequest q;
  q.top = 2, q.left = 5, q.bottom = 10, q.right = 12;
  EXPECT_EQ(pick(a, q), 2);
  EXPECT_EQ(r.text(2, 5, 8), "One     ");
  EXPECT_EQ(r.text(3, 5, 8), "Two     ");
  EXPECT_EQ(r.text(4, 5, 8), "        ");
  // Index 1 is the second element, so the list now ends after "One" and Enter can pick only
  // element 1.
  a[1] = Value::number(7);
  r.platform.key(key::kEnter);
  EXPECT_EQ(pick(a, q), 1);
}

TEST_F(Achoice, EmptyListReturnsZeroWithoutDrawing) {
  ValueArray a = items({""});
  // No key is queued here: the picker has to return without waiting for one.
  const std::string before = r.display.image();
  EXPECT_EQ(pick(a), 0);
  EXPECT_EQ(r.display.image(), before);
}

TEST_F(Achoice, ShortListShortensTheWindowAndReportsRowsFromZero) {
  // Answering 1 to a key picks the current element and 2 goes on, so the edge report does not end
  // the picker but Enter does.
  callback([](const Call& c) { return c.mode == 3 ? 1 : 2; });
  ValueArray a = items({" a", " b", " c"});
  r.platform.key(key::kDown);
  r.platform.key(key::kDown);
  r.platform.key(key::kDown);  // below the last: mode 2
  r.platform.key_at(5, key::kEnter);
  AchoiceRequest q;
  q.top = 5, q.left = 0, q.bottom = 14, q.right = 9, q.callback = "choicefunc";
  r.display.cls(0x44, '#');
  EXPECT_EQ(pick(a, q), 3);
  // The first two Downs are handled without a call. The third finds nothing below element 3 and is
  // reported before the wait for Enter; row 2 is screen row 7, counted from top 5.
  EXPECT_EQ(calls, (std::vector<Call>{{2, 3, 2}, {3, 3, 2}}));
  EXPECT_EQ(r.text(8, 0, 3), "###");  // row 8 is below the shortened window
}

TEST_F(Achoice, CurrentItemHighlightedOnlyWhileWaitingAndNotLeftHighlighted) {
  ValueArray a = items({"alpha", "beta"});
  r.platform.key_at(10, key::kDown);
  r.platform.key_at(20, key::kEnter);
  r.platform.record_frames(true);
  AchoiceRequest q;
  q.top = 1, q.left = 1, q.bottom = 5, q.right = 8;
  EXPECT_EQ(pick(a, q), 2);
  ASSERT_EQ(r.platform.frames().size(), 2u);
  EXPECT_EQ(r.platform.frames()[0].attr(1, 1), 0x70);
  EXPECT_EQ(r.platform.frames()[0].attr(2, 1), 0x1F);
  // Column 8 is the window's right edge, beyond the four letters of "beta": the highlight fills
  // the whole width.
  EXPECT_EQ(r.platform.frames()[1].attr(2, 8), 0x70);
  EXPECT_EQ(r.attr(2, 1), 0x1F);  // after the pick: standard colour
  EXPECT_EQ(r.attr(1, 1), 0x1F);
}

TEST_F(Achoice, UnselectableItemsAreSkippedAndShownUnselected) {
  ValueArray a = items({"a", "b", "c", "d"});
  // An entry may be a logical or a string holding an expression; ".F." shuts out "c" just as false
  // shuts out "a".
  ValueArray flags{Value(false), Value(true), Value(std::string(".F.")), Value(true)};
  r.platform.key(key::kDown);
  r.platform.key(key::kEnter);
  AchoiceRequest q;
  q.bottom = 3, q.right = 3;
  q.selectable = Value(std::make_shared<ValueArray>(flags));
  EXPECT_EQ(pick(a, q), 4);  // started on b, skipped c
  EXPECT_EQ(r.attr(0, 0), 0x17);
  EXPECT_EQ(r.attr(2, 0), 0x17);
  EXPECT_EQ(r.attr(1, 0), 0x1F);
}

TEST_F(Achoice, NoSelectableItemCallsTheEmptyModeOnceAndReturnsZero) {
  callback([](const Call&) { return static_cast<int>(AchoiceReply::kContinue); });
  ValueArray a = items({"a", "b"});
  AchoiceRequest q;
  q.selectable = Value(false);
  q.callback = "CHOICEFUNC";
  EXPECT_EQ(pick(a, q), 0);
  EXPECT_EQ(calls, (std::vector<Call>{{static_cast<int>(AchoiceMode::kEmpty), 0, 0}}));
}

TEST_F(Achoice, InitialElementAndRow) {
  ValueArray a;
  for (int i = 1; i <= 30; ++i) a.push_back(Value(" item " + std::to_string(i)));
  AchoiceRequest q;
  q.top = 2, q.bottom = 11, q.right = 20;  // ten rows
  q.callback = "CHOICEFUNC";
  callback([](const Call& c) { return c.mode == 3 ? 1 : 2; });
  struct Case {
    int initial, row, expect_element, expect_row;
  };
  // With 30 items in ten rows the first shown element lies between 1 and 21. 15 at row 40 is cut
  // to row 9; 29 at row 0 would need 29 on top, but the last page starts at 21, so row 8; 99
  // becomes 30, at row 9; 2 at row 7 would start above element 1, so row 1.
  for (Case c : {Case{0, 0, 1, 0}, Case{15, 4, 15, 4}, Case{15, 40, 15, 9}, Case{29, 0, 29, 8},
                 Case{99, 0, 30, 9}, Case{2, 7, 2, 1}}) {
    calls.clear();
    q.initial = c.initial, q.initial_row = c.row;
    r.platform.key(key::kEnter);
    EXPECT_EQ(pick(a, q), c.expect_element) << c.initial << "/" << c.row;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].row, c.expect_row) << c.initial << "/" << c.row;
    // The reported row is where the element is shown.
    std::string shown = " item " + std::to_string(c.expect_element);
    // Padded because text() reads nine cells, while " item 1" has only seven characters.
    shown.resize(9, ' ');
    EXPECT_EQ(r.text(2 + c.expect_row, 0, 9), shown);
  }
}

TEST_F(Achoice, HomeAndEndGoToTheCallbackWhichMovesWithStuffedKeys) {
  ValueArray a = items({" a", " b", " c", " d"});
  callback([this](const Call& c) {
    // lastkey() tells the callback which key it is being asked about. The stuffed text is three
    // Downs, which take the picker from element 1 to 4.
    if (c.mode == 3 && r.keyboard.lastkey() == key::kEnd) r.keyboard.stuff_text("\x18\x18\x18");
    if (c.mode == 3 && r.keyboard.lastkey() == key::kEnter) return 1;
    return 2;
  });
  r.platform.key(key::kEnd);
  // The later arrival forces a wait after the stuffed keys, and with it the idle call.
  r.platform.key_at(10, key::kEnter);
  AchoiceRequest q;
  q.callback = "choicefunc";
  EXPECT_EQ(pick(a, q), 4);
  // End went to the callback without moving; the stuffed Downs were handled
  // before the next wait, with one idle call when they were used up.
  EXPECT_EQ(calls, (std::vector<Call>{{3, 1, 0}, {0, 4, 3}, {3, 4, 3}}));
}

TEST_F(Achoice, PendingEdgeModeIsReportedOnce) {
  ValueArray a = items({"a", "b"});
  callback([](const Call& c) { return c.mode == 3 ? 0 : 2; });
  r.platform.key(key::kUp);
  r.platform.key_at(5, key::kUp);
  r.platform.key_at(6, key::kDown);
  r.platform.key_at(7, key::kUp);
  r.platform.key_at(8, key::kEsc);
  AchoiceRequest q;
  q.callback = "CHOICEFUNC";
  EXPECT_EQ(pick(a, q), 0);
  // The first Up at the top gives mode 1. The second, still at the top, gives only the idle mode
  // 0, as do the moves to element 2 and back; Esc arrives as mode 3 and the answer 0 leaves with
  // no pick.
  EXPECT_EQ(calls, (std::vector<Call>{{1, 1, 0}, {0, 1, 0}, {0, 2, 1}, {0, 1, 0}, {3, 1, 0}}));
}

TEST_F(Achoice, TheGotoReplyJumpsToTheNextItemByFirstLetter) {
  ValueArray a = items({"Apple", "berry", "Cherry", "banana"});
  callback([this](const Call&) {
    return static_cast<int>(r.keyboard.lastkey() == key::kEsc ? AchoiceReply::kAbort
                                                              : AchoiceReply::kGoto);
  });
  r.platform.type("bBb");
  r.platform.key(key::kEsc);
  AchoiceRequest q;
  q.callback = "CHOICEFUNC";
  EXPECT_EQ(pick(a, q), 0);
  // b: berry; B: banana; b: from the top again, berry.
  EXPECT_EQ(calls, (std::vector<Call>{{3, 1, 0}, {3, 2, 1}, {3, 4, 3}, {3, 2, 1}}));
}

// Only 0, 1 and 3 steer the picker: any other number, and a result that is
// no number, lets it go on to the next key.
TEST_F(Achoice, AnyOtherReplyGoesOn) {
  // The string "1" is no number and must not pick, and 1e12 does not fit an int, so it must not
  // turn into one of the steering values.
  const Value replies[] = {Value::number(2),    Value::number(7), Value::number(-1),
                           Value::number(1e12), Value("1"),       Value()};
  for (size_t i = 0; i < std::size(replies); ++i) {
    const Value& reply = replies[i];
    int n = 0;
    // The first z gets the reply under test, the second gets 1 and picks. A reply that ended the
    // picker would leave n at 1, and one that moved it would change the element.
    r.registry.define("CHOICEFUNC", [&](Args) { return ++n == 1 ? reply : Value::number(1); });
    ValueArray a = items({"One", "Two"});
    r.platform.type("zz");
    AchoiceRequest q;
    q.callback = "CHOICEFUNC";
    EXPECT_EQ(pick(a, q), 1) << "reply " << i;
    EXPECT_EQ(n, 2) << "reply " << i;
  }
}

TEST_F(Achoice, WithoutCallbackKeysPickLeaveOrJump) {
  ValueArray a = items({"one", "two", "three"});
  struct Case {
    std::vector<int> keys;
    int result;
  };
  // In 't', 't' the first letter goes to "two" and the second on to "three". Left and Right leave
  // with 0 like Esc, and F4, which has nothing assigned, is passed over.
  for (const Case& c :
       {Case{{key::kEnter}, 1}, Case{{key::kEnd, key::kEnter}, 3}, Case{{'t', 't', key::kEnter}, 3},
        Case{{key::kEsc}, 0}, Case{{key::kDown, key::kLeft}, 0}, Case{{key::kRight}, 0},
        Case{{key::kCtrlPgDn, key::kHome, key::kEnter}, 1},
        Case{{key::function_key(4), key::kDown, key::kEnter}, 2}}) {
    for (int k : c.keys) r.platform.key(k);
    EXPECT_EQ(pick(a), c.result);
  }
}

// The terminal's Ctrl-C pages down as the PgDn key does.
TEST_F(Achoice, PagingScrollsAWindowAtATime) {
  ValueArray a;
  for (int i = 1; i <= 25; ++i) a.push_back(Value("row" + std::to_string(i)));
  AchoiceRequest q;
  q.top = 0, q.bottom = 9, q.right = 10;
  // This key is queued at once, so the starting page gets no frame; the four frames show the
  // window as it waits for the keys at 5, 10, 15 and 20.
  r.platform.key(key::kPgDn);
  r.platform.key_at(5, key::kTerminalCtrlC);
  r.platform.key_at(10, key::kPgDn);
  r.platform.key_at(15, key::kPgUp);
  r.platform.key_at(20, key::kEnter);
  r.platform.record_frames(true);
  EXPECT_EQ(pick(a, q), 15);
  const auto& f = r.platform.frames();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].text_utf8(0, 0, 5), "row11");  // rows 11-20, on 11
  EXPECT_EQ(f[0].attr(0, 0), 0x70);
  EXPECT_EQ(f[1].text_utf8(9, 0, 5), "row25");  // the last page ends at the last item
  EXPECT_EQ(f[1].attr(5, 0), 0x70);             // on 21
  EXPECT_EQ(f[2].attr(9, 0), 0x70);             // on 25
  EXPECT_EQ(f[3].text_utf8(9, 0, 5), "row15");  // PgUp: rows 6-15, on 15
  EXPECT_EQ(f[3].attr(9, 0), 0x70);
}

TEST_F(Achoice, HotKeysRunWhileThePickerWaits) {
  int ran = 0;
  r.registry.define("HELPKEY", [&](Args) {
    ++ran;
    return Value(true);
  });
  // F1 runs a function and F2 types text. The result 2 shows that F1 neither moved nor ended the
  // picker, and that the typed Enter picked.
  r.keyboard.set_key(key::kF1, "HELPKEY");
  r.keyboard.set_function(2, "\r");
  ValueArray a = items({"a", "b"});
  r.platform.key(key::kDown);
  r.platform.key(key::kF1);
  r.platform.key(key::function_key(2));  // F2 types Enter
  EXPECT_EQ(pick(a), 2);
  EXPECT_EQ(ran, 1);
}

TEST_F(Achoice, CursorIsHiddenWhileItRunsAndRestoredAfter) {
  ValueArray a = items({"a"});
  r.display.set_cursor(true);
  r.platform.key_at(3, key::kEnter);
  pick(a);
  // The platform's last shown screen dates from the wait, with the cursor hidden; the display's
  // own setting is already back on.
  EXPECT_FALSE(r.platform.shown().cursor_visible());
  EXPECT_TRUE(r.display.cursor_on());
}

TEST_F(Achoice, WindowBeyondTheScreenIsClamped) {
  ValueArray a =
      items({"a long item text that is longer than the screen is wide, well beyond 80 columns!!"});
  AchoiceRequest q;
  q.top = 30, q.left = 70, q.bottom = 40, q.right = 200;
  r.platform.key(key::kEnter);
  EXPECT_EQ(pick(a, q), 1);
  // Top 30 and bottom 40 both come down to row 24, and right 200 to column 79, which leaves one
  // row of ten cells from column 70.
  EXPECT_EQ(r.text(24, 70, 10), "a long ite");
}

}  // namespace
}  // namespace qv
