// The input decoder: key sequences of each terminal family, the Esc timeout
// at its boundary, paste, unknown sequences, UTF-8 and mouse reports.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "platform/terminal/keys.h"

namespace qv::term {
namespace {

// All keys that `bytes` gives once the input has gone quiet.
std::vector<int> keys_of(std::string_view bytes, bool utf8 = true) {
  InputDecoder d(utf8);
  d.feed(bytes);
  std::vector<int> keys;
  auto take = [&] {
    while (auto ev = d.next())
      if (ev->kind == InputEvent::Kind::kKey) keys.push_back(ev->key);
  };
  take();
  d.timeout(kEscTimeoutMs);
  take();
  EXPECT_FALSE(d.waiting());
  return keys;
}

struct KeyCase {
  const char* bytes;
  int key;
};

void expect_keys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(keys_of(c.bytes), std::vector<int>{c.key});
  }
}

TEST(TerminalKeys, Xterm) {
  using namespace key;
  expect_keys({
      {"\x1b[A", kUp},
      {"\x1b[B", kDown},
      {"\x1b[C", kRight},
      {"\x1b[D", kLeft},
      {"\x1bOA", kUp},
      {"\x1bOB", kDown},
      {"\x1bOC", kRight},
      {"\x1bOD", kLeft},
      {"\x1b[H", kHome},
      {"\x1b[F", kEnd},
      {"\x1bOH", kHome},
      {"\x1bOF", kEnd},
      {"\x1b[2~", kIns},
      {"\x1b[3~", kDel},
      {"\x1b[5~", kPgUp},
      {"\x1b[6~", kPgDn},
      {"\x1bOP", kF1},
      {"\x1bOQ", function_key(2)},
      {"\x1bOR", function_key(3)},
      {"\x1bOS", function_key(4)},
      {"\x1b[15~", function_key(5)},
      {"\x1b[17~", function_key(6)},
      {"\x1b[18~", function_key(7)},
      {"\x1b[19~", function_key(8)},
      {"\x1b[20~", function_key(9)},
      {"\x1b[21~", function_key(10)},
      {"\x1b[23~", kF11},
      {"\x1b[24~", kF12},
      // Shift, Ctrl and Alt with function keys.
      {"\x1b[1;2P", shift_function_key(1)},
      {"\x1b[15;2~", shift_function_key(5)},
      {"\x1b[21;2~", shift_function_key(10)},
      {"\x1b[23;2~", kShiftF11},
      {"\x1b[24;2~", kShiftF12},
      {"\x1b[1;5P", ctrl_function_key(1)},
      {"\x1b[1;5S", ctrl_function_key(4)},
      {"\x1b[23;5~", kCtrlF11},
      {"\x1b[24;5~", kCtrlF12},
      {"\x1b[1;3P", alt_function_key(1)},
      {"\x1b[21;3~", alt_function_key(10)},
      {"\x1b[1;6P", ctrl_function_key(1)},  // Ctrl wins over Shift, as on the PC
      // Ctrl with the cursor keys.
      {"\x1b[1;5D", kCtrlLeft},
      {"\x1b[1;5C", kCtrlRight},
      {"\x1b[1;5H", kCtrlHome},
      {"\x1b[1;5F", kCtrlEnd},
      {"\x1b[5;5~", kCtrlPgUp},
      {"\x1b[6;5~", kCtrlPgDn},
      // Shift leaves a cursor key as it is.
      {"\x1b[1;2A", kUp},
      {"\x1b[1;2H", kHome},
      {"\x1b[2;2~", kIns},
      // Keypad in application mode.
      {"\x1bOM", kEnter},
      {"\x1bOp", '0'},
      {"\x1bOy", '9'},
      {"\x1bOk", '+'},
  });
}

TEST(TerminalKeys, Vt220) {
  using namespace key;
  expect_keys({
      {"\x1b[1~", kHome},
      {"\x1b[4~", kEnd},
      {"\x1b[11~", kF1},
      {"\x1b[12~", function_key(2)},
      {"\x1b[13~", function_key(3)},
      {"\x1b[14~", function_key(4)},
      {"\x1b[2~", kIns},
      {"\x1b[3~", kDel},
  });
}

TEST(TerminalKeys, LinuxConsole) {
  using namespace key;
  expect_keys({
      {"\x1b[[A", kF1},
      {"\x1b[[B", function_key(2)},
      {"\x1b[[E", function_key(5)},
      {"\x1b[1~", kHome},
      {"\x1b[4~", kEnd},
      {"\x1b[25~", shift_function_key(1)},
      {"\x1b[26~", shift_function_key(2)},
      {"\x1b[28~", shift_function_key(3)},
      {"\x1b[34~", shift_function_key(8)},
      {"\x7f", kBackspace},
  });
}

TEST(TerminalKeys, TmuxAndScreen) {
  using namespace key;
  expect_keys({
      {"\x1b[1~", kHome},
      {"\x1b[4~", kEnd},
      {"\x1bOA", kUp},
      {"\x1b[1;5D", kCtrlLeft},
      {"\x1b[5;5~", kCtrlPgUp},
      {"\x1bOP", kF1},
      {"\x1b[1;2P", shift_function_key(1)},
  });
}

TEST(TerminalKeys, Rxvt) {
  using namespace key;
  expect_keys({
      {"\x1b[7~", kHome},
      {"\x1b[8~", kEnd},
      {"\x1bOd", kCtrlLeft},
      {"\x1bOc", kCtrlRight},
      {"\x1b[5^", kCtrlPgUp},
      {"\x1b[7^", kCtrlHome},
      {"\x1b[11^", ctrl_function_key(1)},
      {"\x1b[2$", kIns},
      {"\x1b[a", kUp},
  });
}

TEST(TerminalKeys, PlainBytes) {
  using namespace key;
  expect_keys({
      {"\r", kEnter},
      {"\t", kTab},
      {"\x08", kBackspace},
      {"\x7f", kBackspace},
      // Ctrl-C is a key, not a signal: the terminal's Ctrl-C, which the
      // keyboard hands out as PgDn (3); the PgDn key itself stays 3.
      {"\x03", kTerminalCtrlC},
      {"\x1b[99;5u", kTerminalCtrlC},
      {"\x1b[67;5u", kTerminalCtrlC},
      {"\x1b[27;5;99~", kTerminalCtrlC},
      {"\x1b[6~", kPgDn},
      {"\x1a", kCtrlLeft},
      {"a", 'a'},
      {"~", '~'},
      // Keys sent as CSI u by terminals with extended key reporting.
      {"\x1b[13u", kEnter},
      {"\x1b[97;5u", 1},
      {"\x1b[27;2;65~", 'A'},
  });
}

TEST(TerminalKeys, Utf8IsTakenBackToCp437) {
  EXPECT_EQ(keys_of("\xc3\xa9"), std::vector<int>{0x82});                  // é
  EXPECT_EQ(keys_of("\xc3\xbc\xc3\x9c"), (std::vector<int>{0x81, 0x9A}));  // ü Ü
  EXPECT_EQ(keys_of("\xe2\x94\x80"), std::vector<int>{0xC4});              // box line
  EXPECT_EQ(keys_of("\xe2\x82\xac"
                    "a"),
            (std::vector<int>{key::kForeignChar, 'a'}));  // € has no CP437 form
  // ☺ would be the Home code; 😀 and 中文 have no form either.
  EXPECT_EQ(keys_of("\xe2\x98\xba"), std::vector<int>{key::kForeignChar});
  EXPECT_EQ(keys_of("\xf0\x9f\x98\x80"), std::vector<int>{key::kForeignChar});
  EXPECT_EQ(keys_of("\xe4\xb8\xad\xe6\x96\x87"),
            (std::vector<int>{key::kForeignChar, key::kForeignChar}));
  EXPECT_EQ(keys_of("\x1b[8364u"), std::vector<int>{key::kForeignChar});   // € as CSI u
  EXPECT_EQ(keys_of("\xa4", false), std::vector<int>{key::kForeignChar});  // ISO 8859-1 ¤
  EXPECT_EQ(keys_of("\xff"
                    "b"),
            std::vector<int>{'b'});                           // not UTF-8
  EXPECT_EQ(keys_of("\xc3"), std::vector<int>{});             // cut short
  EXPECT_EQ(keys_of("\xe9", false), std::vector<int>{0x82});  // ISO 8859-1 é
}

TEST(TerminalKeys, UnknownSequencesAreDroppedWhole) {
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"\x1b[99~x", {'x'}},  // unknown number
      {"\x1b[?1;2c", {}},    // a reply to a query
      {"\x1b[1;3A", {}},     // Alt-Up: no PC code
      {"\x1b[1;5A", {}},     // Ctrl-Up: no PC code
      {"\x1b[Z", {}},        // Shift-Tab
      {"\x1b[I\x1b[O", {}},  // focus reports
      {"\x1b[25;80R", {}},   // a cursor position report is no F3
      {"\x1b[12\x01", {1}},  // a control byte breaks the sequence and is itself a key
      {"\x1b[1;5", {}},      // cut short: dropped at the timeout
      {"\x1bO", {}},        {"\x1b[[", {}}, {"\x1b[1;2;3;4;5;6q", {}},
      {"\x1b[<0;1M", {}},  // malformed mouse report
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(keys_of(bytes), want);
  }
}

TEST(TerminalKeys, OverlongSequenceIsDroppedWhole) {
  std::string s = "\x1b[";
  s += std::string(100, '1');
  s += "~z";
  EXPECT_EQ(keys_of(s), std::vector<int>{'z'});
}

TEST(TerminalKeys, EscAloneWaitsForTheTimeoutExactly) {
  InputDecoder d(true, 25);
  d.feed("\x1b");
  EXPECT_FALSE(d.next());
  EXPECT_TRUE(d.waiting());
  d.timeout(24);
  EXPECT_FALSE(d.next());
  d.timeout(25);
  auto ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->key, key::kEsc);
  EXPECT_FALSE(d.waiting());
}

TEST(TerminalKeys, SequenceSplitAcrossReadsBeforeTheTimeout) {
  InputDecoder d(true, 25);
  d.feed("\x1b[");
  d.timeout(10);
  EXPECT_FALSE(d.next());
  d.feed("1;5");
  d.timeout(10);
  EXPECT_FALSE(d.next());
  d.feed("D");
  auto ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->key, key::kCtrlLeft);
}

TEST(TerminalKeys, TimedOutPrefixNeverLeaksLetters) {
  InputDecoder d(true, 25);
  d.feed("\x1b[1;");
  d.timeout(25);
  EXPECT_FALSE(d.next());
  EXPECT_FALSE(d.waiting());
  d.feed("A");  // arrives late: a plain letter now
  auto ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->key, 'A');
}

TEST(TerminalKeys, TwoEscapesAreTwoEscKeys) {
  EXPECT_EQ(keys_of("\x1b\x1b"), (std::vector<int>{key::kEsc, key::kEsc}));
}

// No Alt key is bound: an Esc that the bytes after it in the same read do
// not make a key sequence with is Esc, and those bytes are keys of their own
// (a quick Esc and Down, or Esc and a letter, both act).
TEST(TerminalKeys, EscAndTheKeysAfterItInOneReadAllAct) {
  using namespace key;
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"\x1b\x1b[B", {kEsc, kDown}},
      {"\x1b\x1bOB", {kEsc, kDown}},
      {"\x1b\r", {kEsc, kEnter}},
      {"\x1bw", {kEsc, 'w'}},
      {"\x1bx", {kEsc, 'x'}},
      {"\x1b\x1b\x1b[B", {kEsc, kEsc, kDown}},
      {"\x1b[6~\x1b\x1b[B", {kPgDn, kEsc, kDown}},
      {"\x1b\x1bOP", {kEsc, kF1}},
      {"\x1b\x1b[15~", {kEsc, function_key(5)}},
      {"\x1b\xc3\xa9", {kEsc, 0x82}},
      {"\x1b\x7f", {kEsc, kBackspace}},
      {"\x1b\x1b[201~", {kEsc}},
      {"\x1b\x1b[<0;12;6M", {kEsc}},  // and a click
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(keys_of(bytes), want);
  }
}

TEST(TerminalKeys, BracketedPasteIsTypedText) {
  // Line ends become Enter; an Esc in pasted text does not act.
  EXPECT_EQ(
      keys_of("\x1b[200~ab\r\ncd\ne\x1b[A\x03\x1b[201~\x1b[B"),
      (std::vector<int>{'a', 'b', key::kEnter, 'c', 'd', key::kEnter, 'e', '[', 'A', key::kDown}));
  EXPECT_EQ(keys_of("\x1b[200~\xc3\xa9\t\x1b[201~"), (std::vector<int>{0x82, key::kTab}));
}

TEST(TerminalKeys, PasteEndMarkerSplitAcrossReads) {
  InputDecoder d;
  d.feed("\x1b[200~x\x1b[20");
  auto ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->key, 'x');
  EXPECT_FALSE(d.next());
  EXPECT_TRUE(d.in_paste());
  d.feed("1~\x1b[A");
  ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->key, key::kUp);
  EXPECT_FALSE(d.in_paste());
}

TEST(TerminalKeys, PasteWithoutEndMarkerEndsAfterQuiet) {
  InputDecoder d;
  d.feed("\x1b[200~x");
  ASSERT_TRUE(d.next());
  d.timeout(500);
  EXPECT_FALSE(d.in_paste());
  d.feed("\x1b[B");
  auto ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->key, key::kDown);
}

TEST(TerminalKeys, MouseReportsAmongKeys) {
  InputDecoder d;
  d.feed("a\x1b[<0;10;5M\x1b[<35;11;5Mb\x1b[M !!");
  std::vector<InputEvent> events;
  while (auto ev = d.next()) events.push_back(*ev);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].key, 'a');
  EXPECT_EQ(events[1].kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(events[1].mouse, (MouseReport{MouseReport::Button::kLeft, false, false, 9, 4}));
  EXPECT_EQ(events[2].mouse, (MouseReport{MouseReport::Button::kNone, true, false, 10, 4}));
  EXPECT_EQ(events[3].key, 'b');
  EXPECT_EQ(events[4].mouse, (MouseReport{MouseReport::Button::kLeft, false, false, 0, 0}));
}

TEST(TerminalKeys, MouseReportCutShortWaits) {
  InputDecoder d;
  d.feed("\x1b[<0;10");
  EXPECT_FALSE(d.next());
  EXPECT_TRUE(d.waiting());
  d.feed(";5m");
  auto ev = d.next();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->mouse.release);
}

TEST(TerminalKeys, EightBitCsiOutsideUtf8) {
  EXPECT_EQ(keys_of("\x9b"
                    "A",
                    false),
            std::vector<int>{key::kUp});
  EXPECT_EQ(keys_of("\x8fP", false), std::vector<int>{key::kF1});
}

}  // namespace
}  // namespace qv::term
