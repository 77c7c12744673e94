// The console's printer (run under wine): each printed screen is appended
// to the file QUORVANE_PRINTER names, its rows trimmed and ended by CR LF.
#include "platform/console/console_printer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/console/console_platform.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(ConsolePrinter, ScreensAreAppendedToTheNamedFile) {
  test::TempDir dir;
  const std::string file = dir.at("printer.txt");
  ScreenBuffer screen(25, 80);
  screen.put_cells(0, 2, "Main menu", 0x07);
  screen.put_cells(24, 0, "F1 Help", 0x07);
  const std::string text = console::print_text(screen);
  EXPECT_EQ(text.substr(0, 13), "  Main menu\r\n");
  EXPECT_EQ(text.size(), 13u + 23 * 2 + 9);
  ASSERT_TRUE(console::append_to_printer(file, text));
  ASSERT_TRUE(console::append_to_printer(file, "second\r\n"));
  std::ifstream in(file, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), text + "second\r\n");
}

TEST(ConsolePrinter, NoNameOrNoPlaceIsNoPrinter) {
  test::TempDir dir;
  EXPECT_FALSE(console::append_to_printer("", "x"));
  EXPECT_FALSE(console::append_to_printer(dir.at("missing/dir/printer.txt"), "x"));
}

TEST(ConsolePrinter, TheVariableNamesThePrinter) {
  const auto from = [](const char* value) {
    return console_settings_from_environment([value](const char* name) -> const char* {
      return std::string_view(name) == "QUORVANE_PRINTER" ? value : nullptr;
    });
  };
  EXPECT_EQ(from("LPT1").printer, "LPT1");
  EXPECT_EQ(from(nullptr).printer, "");
}

}  // namespace
}  // namespace qv
