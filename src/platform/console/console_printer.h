// The console's printer: QUORVANE_PRINTER names a file or a device (LPT1,
// \\server\printer) that each printed screen is appended to, as its rows in
// UTF-8 without their trailing blanks, each ended by CR LF. No name: no
// printer.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen_buffer.h"

namespace qv::console {

// The screen as the printer gets it.
std::string print_text(const ScreenBuffer& screen);

// Appends `text` to the file or device `name` in one write; false when it
// cannot be opened or takes less than all of it.
bool append_to_printer(const std::string& name, std::string_view text);

}  // namespace qv::console
