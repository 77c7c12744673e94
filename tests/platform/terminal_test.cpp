// The terminal platform over pipes: keys in, frames out, the Esc timeout in
// the wait loop, mouse reporting, the small-terminal notice, hang-up, the
// end, printing.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/keys.h"
#include "support/temp_dir.h"
#include "vt_screen.h"

namespace qv {
namespace {

// Runs the platform on two pipes: the test writes keys to input_[1] and reads what the platform
// draws from output_[0]. The platform is built on the first call of platform(), so a test must
// change settings_ before that call, or reset platform_ to have a new one built.
class TerminalOverPipes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(input_), 0);
    ASSERT_EQ(::pipe(output_), 0);
    ::fcntl(output_[0], F_SETFL, O_NONBLOCK);
    // The platform gets the opposite ends: it reads from the input pipe and writes to the output
    // pipe.
    settings_.in_fd = input_[0];
    settings_.out_fd = output_[1];
    settings_.mouse = true;
  }
  // The platform goes first, because its destructor may still write the restoring sequences to the
  // output pipe.
  void TearDown() override {
    platform_.reset();
    // An end closed earlier is marked -1 and skipped; closing its old number again could hit a
    // descriptor opened since.
    for (int fd : {input_[0], input_[1], output_[0], output_[1]})
      if (fd >= 0) ::close(fd);
  }

  TerminalPlatform& platform() {
    if (!platform_) platform_.emplace(settings_);
    return *platform_;
  }
  // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Drains the pipe, so each call returns just what was written since the last one. The read end
  // is non-blocking: an empty pipe makes read() fail and ends the loop instead of hanging the
  // test.
  std::string output() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(output_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // Collects keys until read_key() has none to give, which also happens when a mouse event is next
  // in line.
  std::vector<int> keys() {
    std::vector<int> k;
    while (auto key = platform().read_key()) k.push_back(*key);
    return k;
  }
  // With the last write end closed, the platform's reads meet end of file.
  void close_input() {
    ::close(input_[1]);
    input_[1] = -1;
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  term::TerminalSettings settings_;
  std::optional<TerminalPlatform> platform_;
};

// A full 25 x 80 screen with the title at row 2, column 30, and a hidden cursor, so that frames
// contain no cursor placement.
ScreenBuffer menu_screen() {
  ScreenBuffer s(25, 80);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) s.put(r, c, ' ', 0x1F);
  const std::string title = "Main menu";
  for (size_t i = 0; i < title.size(); ++i)
    s.put(2, 30 + static_cast<int>(i), static_cast<uint8_t>(title[i]), 0x1E);
  s.set_cursor_visible(false);
  return s;
}

// A pipe has no window size to ask for, so the 25 x 80 comes from the settings' fallback values.
TEST_F(TerminalOverPipes, GeometryColourAndSetUp) {
  EXPECT_EQ(platform().rows(), 25);
  EXPECT_EQ(platform().cols(), 80);
  EXPECT_TRUE(platform().is_color());
  EXPECT_FALSE(platform().is_tty());
  EXPECT_EQ(output(), "\x1b[?2004h");  // bracketed paste on, nothing else yet
}

TEST_F(TerminalOverPipes, KeysAreDecoded) {
  platform();
  type("\x1b[B\x1b[A\r\x7fq\x1b[1;5D");
  EXPECT_EQ(keys(), (std::vector<int>{key::kDown, key::kUp, key::kEnter, key::kBackspace, 'q',
                                      key::kCtrlLeft}));
}

// A lone Esc byte may be the start of a longer sequence, so the first read_key() holds it back.
// The unlimited wait() has to wake by itself once 30 ms are over, since no more input comes; the
// loop allows for waits that return early.
TEST_F(TerminalOverPipes, EscIsDeliveredAfterTheTimeoutByTheWaitLoop) {
  settings_.esc_timeout_ms = 30;
  platform();
  type("\x1b");
  EXPECT_FALSE(platform().read_key());
  // The wait sleeps only until the Esc timeout has run out, then the Esc is there.
  std::optional<int> k;
  for (int i = 0; i < 100 && !k; ++i) {
    platform().wait(std::nullopt);
    k = platform().read_key();
  }
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, key::kEsc);
}

TEST_F(TerminalOverPipes, WaitReturnsWhenInputArrivesOrTicksPass) {
  platform();
  platform().wait(1);  // about 55 ms, no input: returns
  type("x");
  // The wait leaves the byte in place for keys() to pick up.
  platform().wait(std::nullopt);  // input is waiting: returns
  EXPECT_EQ(keys(), std::vector<int>{'x'});
}

TEST_F(TerminalOverPipes, FramesAreDiffedAndUnchangedFramesWriteNothing) {
  output();
  ScreenBuffer s = menu_screen();
  platform().present(s);
  test::VtScreen vt(25, 80);
  // The bytes fed include the set-up sequence, as the first present() is what builds the platform
  // in this test.
  vt.feed(output());
  ASSERT_TRUE(vt.errors().empty());
  EXPECT_EQ(vt.text(2).substr(30, 9), "Main menu");
  platform().present(s);
  EXPECT_EQ(output(), "");
  s.put(2, 30, 'X', 0x1E);
  platform().present(s);
  // Row 2, column 30 is 3;31 on the terminal, which counts from 1. The last cell drawn was 0x1F,
  // so the blue background is already set and 0x1E needs just the new foreground, 93.
  EXPECT_EQ(output(), "\x1b[3;31H\x1b[93mX");
}

TEST_F(TerminalOverPipes, MouseReportingOnlyWhileEventsAreEnabled) {
  platform();
  output();
  EXPECT_TRUE(platform().has_mouse());
  platform().enable_mouse_events(true);
  // Mode 1003 reports all motion and 1006 selects the SGR form. Enabling twice writes nothing
  // more, and disabling undoes the two in reverse order.
  EXPECT_EQ(output(), "\x1b[?1003h\x1b[?1006h");
  platform().enable_mouse_events(true);
  EXPECT_EQ(output(), "");
  // The cells are 9,4 then 11,5: two columns and one row, at 8 mickeys a cell, give 16 and 8. The
  // press at the same cell adds nothing.
  type("\x1b[<35;10;5M\x1b[<35;12;6M\x1b[<0;12;6M");
  // The first report only fixes the position; the second is motion.
  auto moved = platform().read_mouse_event();
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->moved);
  auto pressed = platform().read_mouse_event();
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(pressed->left);
  EXPECT_FALSE(platform().read_mouse_event());
  int dx = 0;
  int dy = 0;
  platform().read_motion(dx, dy);
  EXPECT_EQ(dx, 16);
  EXPECT_EQ(dy, 8);
  platform().enable_mouse_events(false);
  EXPECT_EQ(output(), "\x1b[?1006l\x1b[?1003l");
}

TEST_F(TerminalOverPipes, KeysAndMouseEventsOfOneReadComeOutInArrivalOrder) {
  platform();
  platform().enable_mouse_events(true);
  type("ab\x1b[<0;12;6Mc");
  std::string order;
  for (;;) {
    // Keys are asked for first each time round, so the order abLc comes out only if read_key()
    // holds back the c until the mouse event before it has been taken.
    if (auto k = platform().read_key()) {
      order += static_cast<char>(*k);
    } else if (auto e = platform().read_mouse_event()) {
      order += e->left ? 'L' : '?';
    } else {
      break;
    }
  }
  EXPECT_EQ(order, "abLc");
}

// A long burst in one write, more than the platform holds at once: every
// key comes out, in order, and the reader takes from the terminal only what
// it can hold (the rest waits in the terminal's input queue).
TEST_F(TerminalOverPipes, ALongBurstArrivesWholeAndInOrder) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text.push_back(static_cast<char>('a' + (i * 7) % 26));
  struct Case {
    std::string bytes;
    std::vector<int> want;
  };
  std::vector<int> typed(text.begin(), text.end());
  std::vector<int> with_ctrl_w = typed;
  with_ctrl_w.push_back(key::kCtrlW);
  std::vector<int> with_enter = typed;
  with_enter.push_back(key::kEnter);
  std::vector<int> downs(300, key::kDown);
  std::string down_bytes;
  for (int i = 0; i < 300; ++i) down_bytes += "\x1b[B";
  const std::vector<Case> cases = {
      {text + "\x17", with_ctrl_w},
      {"\x1b[200~" + text + "\x1b[201~\r", with_enter},
      {down_bytes, downs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 12));
    platform_.reset();
    platform();
    type(c.bytes);
    EXPECT_EQ(keys(), c.want);
  }
}

// Clicks of one read are all delivered, however many came at once.
TEST_F(TerminalOverPipes, ManyClicksInOneReadAreAllDelivered) {
  platform();
  platform().enable_mouse_events(true);
  std::string clicks;
  for (int i = 0; i < 150; ++i) clicks += "\x1b[<0;12;6M\x1b[<0;12;6m";
  type(clicks + "z");
  int presses = 0;
  std::vector<int> k;
  for (;;) {
    if (auto e = platform().read_mouse_event()) {
      presses += e->left ? 1 : 0;
    } else if (auto key = platform().read_key()) {
      k.push_back(*key);
    } else {
      break;
    }
  }
  EXPECT_EQ(presses, 150);
  EXPECT_EQ(k, std::vector<int>{'z'});
}

// Motion reports of one read count as if they came one by one: the motion
// read after an event is the motion up to that event, not that of the
// reports behind it.
TEST_F(TerminalOverPipes, MotionIsReadEventByEvent) {
  platform();
  platform().enable_mouse_events(true);
  std::string reports;
  for (int row = 5; row < 12; ++row) reports += "\x1b[<35;10;" + std::to_string(row) + "M";
  type(reports);
  std::vector<int> dys;
  while (auto e = platform().read_mouse_event()) {
    EXPECT_TRUE(e->moved);
    int dx = 0;
    int dy = 0;
    platform().read_motion(dx, dy);
    dys.push_back(dy);
  }
  EXPECT_EQ(dys, std::vector<int>(6, 8));  // the first report fixes the position
}

// With the mouse off in the settings, the request to enable events is ignored and no sequence goes
// out.
TEST_F(TerminalOverPipes, NoMouseMeansNoReporting) {
  settings_.mouse = false;
  platform();
  output();
  EXPECT_FALSE(platform().has_mouse());
  platform().enable_mouse_events(true);
  EXPECT_EQ(output(), "");
  EXPECT_FALSE(platform().mouse_reporting());
}

TEST_F(TerminalOverPipes, SmallTerminalShowsTheNoticeAndTakesNoKeys) {
  // One row short of the 25 that the screen needs.
  settings_.fallback_rows = 24;
  platform();
  output();
  platform().present(menu_screen());
  EXPECT_NE(output().find("Please enlarge the terminal to 80 x 25"), std::string::npos);
  type("\r\x1b[B\x1b[6~");  // PgDn is no Ctrl-C
  EXPECT_EQ(keys(), std::vector<int>{});
  EXPECT_EQ(platform().pending_signal(), 0);
  type("\x03");  // Ctrl-C still ends the program
  // Ctrl-C is not delivered as a key either; it shows up as a pending SIGINT.
  EXPECT_EQ(keys(), std::vector<int>{});
  EXPECT_EQ(platform().pending_signal(), SIGINT);
}

// End of file on the input is treated like a lost terminal: the read that meets it gives no key
// and leaves SIGHUP pending for the caller to find.
TEST_F(TerminalOverPipes, InputClosedIsAHangUpAndTheWaitDoesNotSpin) {
  platform();
  close_input();
  EXPECT_FALSE(platform().read_key());
  EXPECT_EQ(platform().pending_signal(), SIGHUP);
  platform().wait(std::nullopt);  // returns at once instead of blocking forever
}

TEST_F(TerminalOverPipes, ShutdownRestoresModesOnceAndLeavesTheCursorBelow) {
  platform().present(menu_screen());
  platform().enable_mouse_events(true);
  output();
  platform().shutdown();
  const std::string out = output();
  // Modes 1002 and 1000 are switched off too, though this test did not see them switched on. Then
  // come the colour, character set and cursor resets, and a move to row 25 followed by a new line,
  // so that a shell prompt lands below the screen.
  EXPECT_EQ(out,
            "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l"
            "\x1b[0m\x1b(B\x1b[?25h\x1b[25H\r\n");
  platform().shutdown();
  platform_.reset();  // the destructor does not do it again
  EXPECT_EQ(output(), "");
}

TEST_F(TerminalOverPipes, PrintScreenRunsThePrinterCommand) {
  test::TempDir dir;
  settings_.printer = "cat > '" + dir.at("out.txt") + "'";
  ScreenBuffer s = menu_screen();
  EXPECT_TRUE(platform().print_screen(s));
  const std::string printed = dir.read("out.txt");
  // The newline right after the title shows that the blanks filling the row were cut off.
  EXPECT_NE(printed.find("Main menu\n"), std::string::npos);
  settings_.printer = "false";
  // The new command takes effect only in a newly built platform. "false" exits with a failure
  // status, which print_screen() must pass on.
  platform_.reset();
  EXPECT_FALSE(platform().print_screen(s));
}

TEST_F(TerminalOverPipes, ClockIsTicksSinceMidnight) {
  const uint32_t t = platform().ticks();
  // Ticks of about 55 ms make some 1.57 million a day, so a count since midnight stays below this
  // bound.
  EXPECT_LT(t, 1573040u);
  const CivilDate d = platform().today();
  // The date comes from the real clock, so it can only be checked for plausible ranges.
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
}

}  // namespace
}  // namespace qv
