// Printing the screen: the screen's rows as UTF-8 text lines, fed to a
// printer command (a setting, `lpr` unless changed) on its standard input.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen_buffer.h"

namespace qv::term {

// The screen as UTF-8 lines, each without its trailing blanks and ending in
// a line feed.
std::string screen_text(const ScreenBuffer& screen);

// Runs `command` through /bin/sh with `text` on its standard input and its
// output and errors discarded (they would land on the menu screen). True only
// when the command ran and exited with status 0; an empty command is no
// printer.
bool run_printer(const std::string& command, std::string_view text);

}  // namespace qv::term
