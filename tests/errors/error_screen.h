// The fatal-error screen as tests read it: its fixed part checked cell by
// cell where it matters, and the text of a row from column 3 on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "errors/errorsys.h"
#include "platform/screen_buffer.h"

namespace qv::test {

inline const std::string kFilesHint =
    "Make sure that you have FILES=20 or more in your Config.sys file";

// The fixed part of the fatal-error screen, cell by cell where it matters.
inline void expect_error_screen(const ScreenBuffer& b) {
  EXPECT_EQ(b.text_utf8(1, 1, 1), "┌");
  EXPECT_EQ(b.text_utf8(1, 78, 1), "┐");
  EXPECT_EQ(b.text_utf8(23, 1, 1), "└");
  EXPECT_EQ(b.text_utf8(23, 78, 1), "┘");
  EXPECT_EQ(b.text_utf8(1, 2, 76), [] {
    std::string s;
    for (int i = 0; i < 76; ++i) s += "─";
    return s;
  }());
  EXPECT_EQ(b.text_utf8(3, 3, 52), "The Quorvane has encountered a catastrophic error...");
  EXPECT_EQ(b.text_utf8(4, 3, 67),
            "If you do not know the cause of this error (e.g. open drive door), ");
  EXPECT_EQ(b.text_utf8(5, 3, 47), "please print the screen and send the output to:");
  EXPECT_EQ(b.text_utf8(12, 3, 24), "Vital error information:");
  EXPECT_EQ(b.text_utf8(15, 3, 16), "Possible causes:");
  // The contact lines, centred in the 74 columns from column 3.
  const auto contact = contact_lines(nullptr);
  for (int i = 0; i < 4; ++i) {
    const std::string& line = contact[static_cast<size_t>(i)];
    const int pad = (74 - static_cast<int>(line.size())) / 2;
    EXPECT_EQ(b.text_utf8(7 + i, 3 + pad, static_cast<int>(line.size())), line);
  }
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(b.attr(r, c), 15) << r << "," << c;
}

// What a row shows from column 3 on, trailing blanks and the frame removed.
inline std::string from_col3(const ScreenBuffer& b, int row) {
  std::string text = b.text_utf8(row, 3, 75);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline void expect_prompt_at(const ScreenBuffer& b, int row) {
  EXPECT_EQ(from_col3(b, row), "Press P to print the screen before quitting, any other key to");
  EXPECT_EQ(from_col3(b, row + 1), "quit immediately without printing");
}

}  // namespace qv::test
