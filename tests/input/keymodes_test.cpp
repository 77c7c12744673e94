// KEYS and ESCAPER: bindings, F2 and the mouse's motion keys per mode.
#include "input/keymodes.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "support/headless_rig.h"

namespace qv {
namespace {

// The constructor registers the key procedures by name in the rig's registry, so a hot key such as
// ESCAPER can run when a test reads its key.
class KeyModes : public ::testing::Test {
 protected:
  KeyModes() { define_key_mode_procedures(r.registry, r.keyboard); }
  // Null means that the key is free; tests that dereference the result expect a binding.
  const std::string* binding(int k) { return r.keyboard.bindings().hot_key(k); }
  test::HeadlessRig r;
};

// CALLS comes first so that Ctrl-Q (17) has a binding for RUN to remove. Reading both keys back
// then shows that neither is swallowed by a hot key.
TEST_F(KeyModes, RunModeFreesCtrlQAndSlashSoTheyReachTheCaller) {
  MouseTranslator mouse(r.keyboard);
  EXPECT_TRUE(keys_mode(r.keyboard, mouse, "CALLS", 1));
  EXPECT_EQ(*binding(17), "COMMANDMEN");
  keys_mode(r.keyboard, mouse, "RUN", 1);
  EXPECT_EQ(binding(17), nullptr);
  EXPECT_EQ(binding(47), nullptr);
  r.platform.type("/\x11");
  EXPECT_EQ(r.keyboard.read(), '/');
  EXPECT_EQ(r.keyboard.read(), 17);
}

TEST_F(KeyModes, F2TypesEnterInEveryMode) {
  MouseTranslator mouse(r.keyboard);
  for (const char* mode : {"RUN", "CALLS", "INFO", "ESCAPE", "whatever"}) {
    // Clearing F2 on each pass keeps the assignment of the previous mode from satisfying the
    // check. The unknown name "whatever" must set it too.
    r.keyboard.set_function(2, "");
    keys_mode(r.keyboard, mouse, mode, 1);
    r.platform.key(key::function_key(2));
    EXPECT_EQ(r.keyboard.read(), 13) << mode;
  }
}

// INFO is entered first because it binds the slash, which ESCAPE then has to free while Ctrl-Q
// stays bound.
TEST_F(KeyModes, EscapeAfterInfoKeepsCtrlQAndFreesSlash) {
  MouseTranslator mouse(r.keyboard);
  keys_mode(r.keyboard, mouse, "INFO", 1);
  EXPECT_EQ(*binding(47), "ESCAPER");
  keys_mode(r.keyboard, mouse, "ESCAPE", 1);
  EXPECT_EQ(*binding(17), "COMMANDMEN");
  EXPECT_EQ(binding(47), nullptr);
  keys_mode(r.keyboard, mouse, "OTHER", 1);  // unknown: nothing changes
  EXPECT_EQ(*binding(17), "COMMANDMEN");
}

// A given name matches when it begins with a mode's name, so CALLSX acts as CALLS and RUNNING as
// RUN. The empty name matches no mode: had it counted as RUN, Ctrl-Q would be free at the end.
TEST_F(KeyModes, ModeNamesCompareAsPrefixes) {
  MouseTranslator mouse(r.keyboard);
  keys_mode(r.keyboard, mouse, "CALLSX", 1);
  EXPECT_NE(binding(17), nullptr);
  keys_mode(r.keyboard, mouse, "RUNNING", 1);
  EXPECT_EQ(binding(17), nullptr);
  keys_mode(r.keyboard, mouse, "CALLS", 1);
  keys_mode(r.keyboard, mouse, "", 1);
  EXPECT_NE(binding(17), nullptr);
}

TEST_F(KeyModes, InInfoModeSlashLeavesAndThenAsksForTheCommandMenu) {
  MouseTranslator mouse(r.keyboard);
  keys_mode(r.keyboard, mouse, "INFO", 1);
  r.platform.key('/');
  // The slash runs ESCAPER: Esc reaches the wait; Ctrl-Q (bound to a
  // procedure that does not exist here) follows as an ordinary key.
  EXPECT_EQ(r.keyboard.read(), 27);
  EXPECT_EQ(r.keyboard.read(), 17);
}

TEST_F(KeyModes, EscaperPutsExactlyEscThenCtrlQ) {
  // A key already waiting shows that the two new ones go behind it, so the count is 1 + 2.
  r.keyboard.stuff('a');
  escaper(r.keyboard);
  EXPECT_EQ(r.keyboard.waiting(), 3u);
  EXPECT_EQ(r.keyboard.inkey(), 'a');
  EXPECT_EQ(r.keyboard.inkey(), 27);
  EXPECT_EQ(r.keyboard.inkey(), 17);
}

TEST_F(KeyModes, WithoutMouseOnlyKeysChange) {
  MouseTranslator mouse(r.keyboard);
  keys_mode(r.keyboard, mouse, "ESCAPE", 2);
  EXPECT_EQ(mouse.keys().up, 0);
  EXPECT_FALSE(r.platform.mouse_events_enabled());
  EXPECT_EQ(mouse.feed(std::nullopt), 1);
}

// RUN leaves the leftward key at 0, while ESCAPE sets sideways keys too, so switching modes has to
// replace the motion keys.
TEST_F(KeyModes, WithMouseEachModeSetsMotionKeysAndSwitchesTranslationOn) {
  r.platform.set_mouse(true);
  MouseTranslator mouse(r.keyboard);
  keys_mode(r.keyboard, mouse, "RUN", 2);
  EXPECT_EQ(mouse.keys().up, 5);
  EXPECT_EQ(mouse.keys().down, 24);
  EXPECT_EQ(mouse.keys().leftward, 0);
  EXPECT_TRUE(r.platform.mouse_events_enabled());
  EXPECT_EQ(mouse.feed(std::nullopt), 2);
  keys_mode(r.keyboard, mouse, "ESCAPE", 1);
  EXPECT_EQ(mouse.keys().leftward, 19);
  EXPECT_EQ(mouse.keys().rightward, 4);
  // After the trap is freed, an unknown mode name must not switch translation on again.
  mouse.trap_free();
  keys_mode(r.keyboard, mouse, "nothing", 1);
  EXPECT_FALSE(r.platform.mouse_events_enabled());
}

}  // namespace
}  // namespace qv
