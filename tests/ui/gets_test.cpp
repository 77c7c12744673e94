// Entry fields: what the field shows while it is edited and what the
// variable holds afterwards.
#include "ui/gets.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "runtime/failure.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

// Three different colours let a test read a field's state from its attribute: 0x70 while it is
// edited, 0x1F when it is not, and 0x07 for everything else. The tests share one pattern: get()
// draws and queues a field, the platform is given its keys in advance, and read() then runs the
// whole edit.
class Gets_ : public ::testing::Test {
 protected:
  Gets_() : gets(r.display, r.keyboard) {
    r.display.set_standard(0x07);
    r.display.set_enhanced(0x70);
    r.display.set_unselected(0x1F);
  }
  // The rig must stay declared before gets, which is constructed from its display and keyboard.
  // Members are built in the order of declaration.
  test::HeadlessRig r;
  Gets gets;
};

TEST(Picture, FunctionsKAndSWithASecondAtIgnored) {
  // Functions follow the '@' up to the first blank, and a further '@' among them is skipped, so
  // this gives both K and a scroll width of 30.
  const Picture p = parse_picture("@K@S30");
  EXPECT_TRUE(p.clear_on_first_key);
  EXPECT_EQ(p.scroll_width, 30);
  EXPECT_EQ(parse_picture("@S5 XXX").scroll_width, 5);
  EXPECT_FALSE(parse_picture("@S5 K").clear_on_first_key);  // after the blank: template
  EXPECT_FALSE(parse_picture("K").clear_on_first_key);
  // S without digits means no scroll width. A number too long for an int is held at 9999.
  EXPECT_EQ(parse_picture("@S").scroll_width, 0);
  EXPECT_EQ(parse_picture("@S99999999999").scroll_width, 9999);
}

TEST_F(Gets_, TypedTextFillsTheVariableAtFullWidth) {
  // The length of the value sets the width of the field. Eight blanks make eight columns, and the
  // result keeps that length however little is typed.
  Value v(std::string(8, ' '));
  gets.get(5, 10, v, "ARGS");
  r.platform.type("ab");
  r.platform.key(key::kEnter);
  EXPECT_EQ(gets.read(), key::kEnter);
  EXPECT_EQ(v.chr(), "ab      ");
  EXPECT_EQ(r.keyboard.lastkey(), key::kEnter);
  EXPECT_EQ(r.text(5, 10, 8), "ab      ");
  EXPECT_EQ(r.attr(5, 10), 0x1F);  // left: unselected again
  // A finished read uses up its fields, so the next get() starts a new list.
  EXPECT_EQ(gets.pending(), 0u);
}

TEST_F(Gets_, EditedFieldIsEnhancedWhileTheUserTypes) {
  Value v(std::string("xyz"));
  gets.get(2, 0, v);
  // The later key makes the read wait, and the screen is presented only when it waits. By the time
  // read() returns the field has been redrawn, so the colour during the edit has to be taken from
  // the presented frame.
  r.platform.key_at(10, key::kEnter);
  gets.read();
  const ScreenBuffer& during = r.platform.shown();  // presented while waiting
  EXPECT_EQ(during.attr(2, 0), 0x70);
  EXPECT_EQ(during.text_utf8(2, 0, 3), "xyz");
}

TEST_F(Gets_, WithoutIntensityEverythingIsInTheStandardColour) {
  // This has to be set before get(), because get() already draws the field.
  gets.settings.intensity = false;
  Value v(std::string("ab"));
  gets.get(1, 1, v);
  EXPECT_EQ(r.attr(1, 1), 0x07);
  r.platform.key_at(5, key::kEnter);
  gets.read();
  EXPECT_EQ(r.platform.shown().attr(1, 1), 0x07);
}

TEST_F(Gets_, DelimitersSurroundTheDataWhichStartsOneColumnRight) {
  gets.settings.delimiters = true;
  gets.set_delimiter_chars("[]");
  Value v(std::string("abc"));
  // The left delimiter takes column 10, the data columns 11 to 13 and the right one column 14.
  gets.get(3, 10, v);
  EXPECT_EQ(r.text(3, 10, 5), "[abc]");
  r.platform.type("Z\r");
  gets.read();
  EXPECT_EQ(r.text(3, 10, 5), "[Zbc]");
}

TEST_F(Gets_, GetAfterSayBeginsOneColumnAfterTheText) {
  Value v(std::string("  "));
  // The text covers columns 2 to 10, column 11 stays blank, and the two-character field begins in
  // column 12.
  gets.say_get(4, 2, "Password:", v);
  r.platform.type("q\r");
  gets.read();
  EXPECT_EQ(r.text(4, 2, 13), "Password: q  ");
}

TEST_F(Gets_, KClearsOnTheFirstDataKeyOnly) {
  Value a(std::string("old text"));
  gets.get(0, 0, a, "", "@K");
  // The old text is wiped as a whole before 'n' goes in, so nothing of it is left behind the new
  // character.
  r.platform.type("n\r");
  gets.read();
  EXPECT_EQ(a.chr(), "n       ");

  Value b(std::string("old     "));
  gets.get(0, 0, b, "", "@K");
  // End counts as the first key and uses up the clearing. It puts the cursor at position 3, behind
  // "old", where '!' is then typed.
  r.platform.key(key::kEnd);
  r.platform.type("!\r");
  gets.read();
  EXPECT_EQ(b.chr(), "old!    ");  // End first: no clearing
}

// K clears a field once, at the first key typed into it in a READ: Up or
// Down in a field that has no neighbour there keeps the field and its
// cursor, and coming back to a field from another does not clear it again.
TEST_F(Gets_, KClearsOnceAReadWhateverUpAndDownDo) {
  // The field is alone, so neither arrow has anywhere to go. If the arrow restarted the field, 'c'
  // would clear it again or land at position 0. The result "abcd" shows that the cursor stayed at
  // position 2.
  for (int move : {key::kUp, key::kDown}) {
    Value a(std::string("old text  "));
    gets.get(0, 0, a, "", "@K@S5");
    r.platform.type("ab");
    r.platform.key(move);
    r.platform.type("cd\r");
    gets.read();
    EXPECT_EQ(a.chr(), "abcd      ") << move;
  }
  // Insert mode is what makes a second clearing visible. Back in the first field, 'y' is pushed in
  // before 'x' and gives "yx ". When overwriting, both a kept and a cleared field would end as "y
  // ".
  r.keyboard.set_insert_mode(true);
  Value one(std::string("one")), two(std::string("two"));
  gets.get(0, 0, one, "", "@K");
  gets.get(1, 0, two, "", "@K");
  r.platform.type("x");
  r.platform.key(key::kDown);
  r.platform.key(key::kUp);
  r.platform.type("y");
  r.platform.key(key::kCtrlW);
  gets.read();
  EXPECT_EQ(one.chr(), "yx ");
  // The second field was entered but nothing was typed there, so K did not touch it.
  EXPECT_EQ(two.chr(), "two");
}

TEST_F(Gets_, ScrollWidthShowsAWindowThatFollowsTheCursor) {
  Value v(std::string(20, ' '));
  gets.get(6, 0, v, "", "@K@S5");
  // Seven characters put the cursor at position 7. The five-column window then covers positions 3
  // to 7, which are d, e, f, g and the blank under the cursor. The sixth column read below lies
  // outside the field.
  r.platform.type("abcdefg");
  r.platform.key_at(10, key::kEnter);
  gets.read();
  // While waiting at time 10 the cursor was after "g": the last five typed show.
  EXPECT_EQ(r.platform.shown().text_utf8(6, 0, 6), "defg  ");
  EXPECT_EQ(v.chr(), std::string("abcdefg") + std::string(13, ' '));
  EXPECT_EQ(r.text(6, 5, 1), " ");  // never beyond its five columns
}

TEST_F(Gets_, TypingPastTheEndLeavesUnlessConfirmIsOn) {
  Value a(std::string("  ")), b(std::string("  "));
  gets.get(0, 0, a);
  gets.get(1, 0, b);
  // The first two letters fill the first field and move on to the second, where 'd' fills the last
  // position. That key is both stored and returned as the one that ended the read.
  r.platform.type("abcd");
  EXPECT_EQ(gets.read(), 'd');  // past the last field ends the read
  EXPECT_EQ(a.chr(), "ab");
  EXPECT_EQ(b.chr(), "cd");

  gets.settings.confirm = true;
  Value c(std::string("  "));
  gets.get(0, 0, c);
  // With confirm on, the cursor waits on the last position. 'y' is written there, 'z' replaces it,
  // and Enter is needed to leave.
  r.platform.type("xyz\r");
  gets.read();
  EXPECT_EQ(c.chr(), "xz");  // stays on the last position
}

TEST_F(Gets_, ReadEndsOnCtrlWPgUpPgDnAndMovesWithUpDown) {
  for (int end_key : {key::kCtrlW, key::kPgUp, key::kPgDn}) {
    Value a(std::string("a ")), b(std::string("b "));
    gets.get(0, 0, a);
    gets.get(1, 0, b);
    r.platform.key(key::kDown);
    r.platform.key(key::kUp);
    // Down and Up have brought the cursor back to the first field, so 'X' goes there. Enter moves
    // to the second field, and the end key must store the 'Y' that is still being edited.
    r.platform.type("X\rY");
    r.platform.key(end_key);
    EXPECT_EQ(gets.read(), end_key);
    EXPECT_EQ(a.chr(), "X ");
    EXPECT_EQ(b.chr(), "Y ");
  }
}

// A form that moves between its fields itself reads them one at a time, so
// Up in the first field and Down in the last must end the read.
TEST_F(Gets_, LeaveAtEndsEndsTheReadOnUpInTheFirstAndDownInTheLast) {
  // A single field is both the first and the last, so one setup serves for both arrows.
  for (const bool leave : {true, false}) {
    gets.settings.leave_at_ends = leave;
    for (int arrow : {key::kUp, key::kDown}) {
      Value a(std::string("a "));
      gets.get(0, 0, a);
      r.platform.key(arrow);
      r.platform.type("X");
      r.platform.key(key::kCtrlW);
      // When the arrow ends the read, 'X' is never typed into the field. Otherwise the arrow is
      // ignored, 'X' is stored, and Ctrl-W ends the read.
      EXPECT_EQ(gets.read(), leave ? arrow : key::kCtrlW) << leave << " " << arrow;
      EXPECT_EQ(a.chr(), leave ? "a " : "X ");
      // After an early end, 'X' and Ctrl-W are still waiting. They must be removed, or the read of
      // the next pass would take them as its own input.
      while (r.keyboard.inkey() != 0) {
      }
    }
  }
}

// Ctrl-C from the terminal is PgDn, unless the read is one that Ctrl-C
// abandons: then the field being edited keeps its old value, also with
// ESCAPE off. The PgDn key never abandons.
TEST_F(Gets_, TheTerminalsCtrlCEndsAsPgDnOrAbandonsTheReadThatAsksForIt) {
  struct Case {
    int key;
    bool abandons;
    const char* b_after;
    bool abandoned;
  };
  const Case cases[] = {{key::kTerminalCtrlC, false, "Y ", false},
                        {key::kTerminalCtrlC, true, "b ", true},
                        {key::kPgDn, true, "Y ", false}};
  gets.settings.escape = false;
  for (const Case& c : cases) {
    Value a(std::string("a ")), b(std::string("b "));
    gets.get(0, 0, a);
    gets.get(1, 0, b);
    // The first field is completed with Enter, so only the second is being edited when the last
    // key comes.
    r.platform.type("X\rY");
    r.platform.key(c.key);
    // The returned key is the same for all three cases. A caller can tell an abandoned read only
    // from abandoned().
    EXPECT_EQ(gets.read({.ctrl_c_abandons = c.abandons}), key::kPgDn);
    EXPECT_EQ(a.chr(), "X ");  // left before the key: kept
    EXPECT_EQ(b.chr(), c.b_after) << c.key << c.abandons;
    EXPECT_EQ(gets.abandoned(), c.abandoned) << c.key << c.abandons;
    // The screen must go back to the old value together with the variable.
    EXPECT_EQ(r.text(1, 0, 2), c.b_after);
  }
}

// A character that has no form on the screen never goes into a field. A
// read that refuses it with a word takes it as a typed key, so that it
// clears a K field when it comes first, calls the word and edits on where it
// stood; any other read ignores it.
TEST_F(Gets_, AForeignCharacterIsRefusedByTheReadsThatSayHow) {
  constexpr int F = key::kForeignChar;
  struct Case {
    std::vector<int> keys;
    const char* picture;
    bool refuses;
    const char* after;
    int refusals;
  };
  const Case cases[] = {
      {{F, key::kEnter}, "@K", true, "        ", 1},
      {{F, key::kEnter}, "@K", false, "old text", 0},
      {{F, key::kEnter}, "", true, "old text", 1},
      {{'a', 'b', F, 'c', F, key::kEnter}, "@K", true, "abc     ", 2},
      {{'a', 'b', F, 'c', key::kEnter}, "@K", false, "abc     ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << c.picture << c.refuses);
    Value v(std::string("old text"));
    gets.get(0, 0, v, "", c.picture);
    for (int k : c.keys) r.platform.key(k);
    int refusals = 0;
    ReadOptions options;
    if (c.refuses) options.foreign_char = [&] { ++refusals; };
    EXPECT_EQ(gets.read(options), key::kEnter);
    EXPECT_EQ(v.chr(), c.after);
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(r.platform.keys_pending(), 0u);
  }
}

TEST_F(Gets_, EscEndsOnlyWithEscapeOnAndKeepsTheFieldsOldValue) {
  gets.settings.escape = false;
  Value v(std::string("ab"));
  gets.get(0, 0, v);
  // With escape off, Esc does nothing and the read goes on. Left comes at tick 5 and moves the
  // cursor back, then Enter at tick 10 stores "xb".
  r.platform.type("x");
  r.platform.key(key::kEsc);
  r.platform.key_at(10, key::kEnter);
  r.platform.key_at(5, key::kLeft);  // scripted in time order with the above
  gets.read();
  EXPECT_EQ(v.chr(), "xb");
  // A wait proves that the read went on past Esc to the later keys.
  ASSERT_GE(r.platform.waits(), 1);

  gets.settings.escape = true;
  Value w(std::string("ab"));
  gets.get(0, 0, w);
  // 'q' is in the field when Esc comes, but it is dropped and the variable stays as it was before
  // the read.
  r.platform.type("q");
  r.platform.key(key::kEsc);
  EXPECT_EQ(gets.read(), key::kEsc);
  EXPECT_EQ(w.chr(), "ab");
}

TEST_F(Gets_, EscIgnoredStillChangesLastKey) {
  gets.settings.escape = false;
  Value v(std::string("a"));
  gets.get(0, 0, v);
  r.platform.key(key::kEsc);
  r.platform.key_at(50, key::kEnter);
  std::vector<int> seen;
  // The handler runs while the read is waiting, which is the only moment at which the ignored Esc
  // is still the last key. The value it returns asks for another call 20 ticks later.
  r.keyboard.add_tick_handler([&](uint32_t, uint32_t) -> std::optional<uint32_t> {
    seen.push_back(r.keyboard.lastkey());
    return 20;
  });
  gets.read();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), key::kEsc);  // while the read went on waiting
  EXPECT_EQ(r.keyboard.lastkey(), key::kEnter);
}

// The length of start sets the field's width, and the test itself adds the Enter that ends each
// case. The result therefore has the same length, padded with blanks or cut at the end.
struct EditCase {
  const char* what;
  const char* start;
  std::vector<int> keys;
  bool insert;
  const char* result;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class FieldEditing : public Gets_, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditing, KeysChangeTheBufferAsExpected) {
  const EditCase& c = GetParam();
  r.keyboard.set_insert_mode(c.insert);
  Value v{std::string(c.start)};
  gets.get(0, 0, v);
  for (int k : c.keys) r.platform.key(k);
  r.platform.key(key::kEnter);
  gets.read();
  EXPECT_EQ(v.chr(), c.result) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditing,
    ::testing::Values(
        EditCase{"overwrite", "abcd", {'x'}, false, "xbcd"},
        EditCase{"insert pushes right, last falls off", "abcd", {'x'}, true, "xabc"},
        EditCase{"right then overwrite", "abcd", {key::kRight, 'x'}, false, "axcd"},
        EditCase{"left at start stays", "abcd", {key::kLeft, 'x'}, false, "xbcd"},
        EditCase{"end goes after the text", "ab  ", {key::kEnd, 'x'}, false, "abx "},
        EditCase{"home", "abcd", {key::kRight, key::kRight, key::kHome, 'x'}, false, "xbcd"},
        EditCase{"backspace", "abcd", {key::kRight, key::kRight, key::kBackspace}, false, "acd "},
        EditCase{"backspace at start", "abcd", {key::kBackspace}, false, "abcd"},
        EditCase{"del", "abcd", {key::kRight, key::kDel}, false, "acd "},
        EditCase{
            "ctrl-y empties the field", "abcd", {key::kRight, key::kCtrlY, 'x'}, false, "x   "},
        EditCase{"ins toggles", "abcd", {key::kIns, 'x'}, false, "xabc"},
        EditCase{"function keys ignored", "ab", {key::function_key(5), 'x'}, false, "xb"}));

TEST_F(Gets_, InsertStateShowsOnTheScoreboard) {
  Value v(std::string("ab"));
  gets.get(5, 0, v);
  r.platform.key(key::kIns);
  // The delay makes the read wait once after Ins, so that a frame with the insert mark is
  // presented.
  r.platform.key_at(10, key::kEnter);
  gets.read();
  EXPECT_EQ(r.platform.shown().text_utf8(0, 60, 8), "<insert>");
  gets.settings.scoreboard = false;
  // Insert mode outlives a read. It is switched off here so that the next Ins turns it on again,
  // the state in which the mark would be shown. Clearing the screen removes any earlier mark.
  r.keyboard.set_insert_mode(false);
  r.display.cls(7);
  gets.get(5, 0, v);
  r.platform.key(key::kIns);
  r.platform.key(key::kEnter);
  gets.read();
  EXPECT_EQ(r.text(0, 60, 8), "        ");
}

TEST_F(Gets_, MaskedFieldNeverShowsWhatIsTyped) {
  Value v(std::string(6, ' '));
  gets.get(7, 20, v, "PASSWORD", "", GetOptions{true});
  // Spreading the keys over time causes a wait, and so a frame, after the first three letters and
  // after each of the next two.
  r.platform.type("sec");
  r.platform.type_at(10, "r");
  r.platform.type_at(20, "e");
  r.platform.type_at(30, "t");  // typed past the end: the read ends
  r.platform.record_frames(true);
  gets.read();
  EXPECT_EQ(v.chr(), "secret");
  ASSERT_GE(r.platform.frames().size(), 3u);
  // The password must not appear in any frame, not even for one wait. The final screen is checked
  // separately.
  for (const ScreenBuffer& f : r.platform.frames()) EXPECT_EQ(f.text_utf8(7, 20, 6), "      ");
  EXPECT_EQ(r.text(7, 20, 6), "      ");
}

TEST_F(Gets_, MaskedFieldWithStarsShowsOneStarPerCharacter) {
  Value v(std::string("ab    "));
  gets.get(7, 20, v, "", "", GetOptions{true, true});
  EXPECT_EQ(r.text(7, 20, 6), "**    ");
  r.platform.type("wxyz");
  r.platform.key_at(10, key::kEnter);
  gets.read();
  EXPECT_EQ(v.chr(), "wxyz  ");
  EXPECT_EQ(r.text(7, 20, 6), "****  ");
}

TEST_F(Gets_, MaskedFieldCursorMovesAsUsual) {
  Value v(std::string(6, ' '));
  gets.get(7, 20, v, "", "", GetOptions{true});
  // Three letters move the cursor from column 20 to 23, although none of them is drawn.
  r.platform.type("abc");
  r.platform.key_at(10, key::kEnter);
  gets.read();
  EXPECT_EQ(r.platform.shown().cursor_col(), 23);
}

TEST_F(Gets_, HotKeyGetsTheFieldsVariableName) {
  std::string seen;
  r.registry.define("SHOWHELP", [&](Args a) {
    // The third argument passed to a hot-key procedure is the name that was given to get().
    seen = std::string(a[2].text_or_empty());
    return Value(true);
  });
  r.keyboard.set_key(key::kF1, "SHOWHELP");
  Value v(std::string("a"));
  gets.get(0, 0, v, "LASTARGS");
  r.platform.key(key::kF1);
  r.platform.key(key::kEnter);
  gets.read();
  EXPECT_EQ(seen, "LASTARGS");
}

TEST_F(Gets_, NonCharacterVariableIsATypeMismatch) {
  Value v = Value::number(3);
  // The type is checked when the field is created, before any key is read.
  EXPECT_THROW(gets.get(0, 0, v), Failure);
}

TEST_F(Gets_, ClearGetsDropsPendingFieldsAndEmptyReadReturnsAtOnce) {
  Value v(std::string("a"));
  gets.get(0, 0, v);
  gets.clear_gets();
  // With no fields pending the result is 0, and no key is needed for it.
  EXPECT_EQ(gets.read(), 0);
  // An empty value makes a field with no positions, so the typed 'x' has nowhere to go and the
  // value stays empty.
  Value empty(std::string(""));
  gets.get(0, 0, empty);
  r.platform.type("x\r");
  gets.read();
  EXPECT_EQ(empty.chr(), "");
}

TEST_F(Gets_, FieldOffTheScreenIsClippedNotWrittenOutside) {
  Value v(std::string(10, 'z'));
  // Five of the ten characters fit into columns 75 to 79. The second field lies wholly off the
  // screen but can still be entered and left, which is why two Enters are scripted.
  gets.get(24, 75, v);
  gets.get(40, -5, v);
  r.platform.type("\r\r");
  gets.read();
  EXPECT_EQ(r.text(24, 75, 5), "zzzzz");
}

}  // namespace
}  // namespace qv
