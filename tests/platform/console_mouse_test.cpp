// Console mouse events through the translation and the tracker: the mouse
// events and motion counts (8 mickeys to a cell) that the runtime reads.
#include "platform/console/console_mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv::console {
namespace {

// The console mouse and the tracker as the console platform joins them.
class Rig {
 public:
  Rig() { tracker_.set_events_enabled(true); }
  void send(int col, int row, uint32_t buttons, uint32_t flags = 0) {
    std::vector<term::MouseReport> reports;
    mouse_.translate(MouseRecord{col, row, buttons, flags}, reports);
    for (const auto& r : reports) tracker_.report(r);
  }
  // The events queued since the last call: "L", "R" and "M" for presses,
  // "move" for motion.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    while (auto e = tracker_.next_event())
      out.push_back(e->left ? "L" : e->right ? "R" : e->middle ? "M" : e->moved ? "move" : "?");
    return out;
  }
  std::pair<int, int> motion() {
    int dx = 0;
    int dy = 0;
    tracker_.take_motion(dx, dy);
    return {dx, dy};
  }

 private:
  ConsoleMouse mouse_;
  term::MouseTracker tracker_;
};

using Events = std::vector<std::string>;

uint32_t wheel(int delta) {
  return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
}

TEST(ConsoleMouse, MovesBecomeMickeysAndMotionEvents) {
  Rig rig;
  rig.send(10, 5, 0, flag::kMoved);  // the first position: no motion yet
  EXPECT_TRUE(rig.events().empty());
  EXPECT_EQ(rig.motion(), std::make_pair(0, 0));
  rig.send(13, 5, 0, flag::kMoved);
  rig.send(13, 3, 0, flag::kMoved);
  // The motion counts once its events are read, in arrival order.
  EXPECT_EQ(rig.events(), (Events{"move", "move"}));
  EXPECT_EQ(rig.motion(), std::make_pair(24, -16));
  // A move that stays in its cell is no motion.
  rig.send(13, 3, 0, flag::kMoved);
  EXPECT_TRUE(rig.events().empty());
}

TEST(ConsoleMouse, EachButtonThatGoesDownIsOnePress) {
  struct Case {
    const char* name;
    uint32_t buttons;
    Events want;
  };
  const Case cases[] = {
      {"left", button::kLeft, {"L"}},
      {"right", button::kRight, {"R"}},
      {"middle", button::kMiddle, {"M"}},
      {"left and right at once", button::kLeft | button::kRight, {"L", "R"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.send(0, 0, 0, flag::kMoved);
    rig.send(0, 0, c.buttons);
    EXPECT_EQ(rig.events(), c.want) << c.name;
    rig.send(0, 0, 0);  // the release is no event
    EXPECT_TRUE(rig.events().empty()) << c.name;
  }
}

TEST(ConsoleMouse, HeldButtonsPressOnceAndDragsMove) {
  Rig rig;
  rig.send(4, 4, 0, flag::kMoved);
  rig.send(4, 4, button::kLeft);
  rig.send(6, 4, button::kLeft, flag::kMoved);  // a drag
  rig.send(6, 4, button::kLeft | button::kRight);
  rig.send(6, 4, button::kRight);  // left let go, right still held
  rig.send(6, 4, 0);
  EXPECT_EQ(rig.events(), (Events{"L", "move", "R"}));
  EXPECT_EQ(rig.motion(), std::make_pair(16, 0));
}

TEST(ConsoleMouse, ADoubleClickIsASecondPress) {
  Rig rig;
  rig.send(2, 2, button::kLeft);
  rig.send(2, 2, 0);
  rig.send(2, 2, button::kLeft, flag::kDoubleClick);
  EXPECT_EQ(rig.events(), (Events{"L", "L"}));
}

TEST(ConsoleMouse, WheelNotchesAreCellsOfMotion) {
  struct Case {
    const char* name;
    uint32_t buttons;
    uint32_t flags;
    std::pair<int, int> want;
  };
  const Case cases[] = {
      {"one notch up", wheel(120), flag::kWheeled, {0, -8}},
      {"two notches down", wheel(-240), flag::kWheeled, {0, 16}},
      {"a fine step is one notch", wheel(30), flag::kWheeled, {0, -8}},
      {"right", wheel(120), flag::kHorizontalWheeled, {8, 0}},
      {"left", wheel(-120), flag::kHorizontalWheeled, {-8, 0}},
      {"a huge delta is capped",
       wheel(-32768),
       flag::kWheeled,
       {0, 8 * ConsoleMouse::kMaxWheelSteps}},
      {"no delta", wheel(0), flag::kWheeled, {0, 0}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.send(40, 12, 0, flag::kMoved);
    rig.send(40, 12, c.buttons, c.flags);
    rig.events();
    EXPECT_EQ(rig.motion(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace qv::console
