// The platform of a program that draws a screen (vrx, vrxedit): the
// terminal on POSIX hosts (screen_platform_posix.cpp), the console on
// Windows (screen_platform_win32.cpp), each set up from the environment
// (terminal/settings.h, console/console_platform.h).
#pragma once

#include <memory>

#include "platform/platform.h"

namespace qv {

// The platform, its screen taken over; shutdown() gives the screen back.
std::unique_ptr<Platform> make_screen_platform();

// After shutdown(): a clear screen with the cursor at the top, for the
// shell's prompt.
void clear_screen_after_end();

}  // namespace qv
