// Key codes of the runtime, as every keyboard wait delivers them.
//
// Printable keys, Enter, Esc, Backspace and Tab give their character code; the
// cursor and editing keys reuse the control-character codes of their PC
// counterparts; function keys are negative. The platforms translate what the
// keyboard sends into these codes; nothing above the platform sees raw input.
//
// One code lies outside that range: kTerminalCtrlC, the Ctrl-C of a terminal
// (the byte 3). The keyboard's type-ahead hands it out as PgDn, the PC code of
// Ctrl-C, and remembers that it came as Ctrl-C (runtime/keyboard.h), so that
// an entry can be abandoned with it while menus and viewers page down.
//
// A second one is kForeignChar: a character typed that has no form on this
// screen (no CP437 byte, or only one that is a control code). Only the waits
// that ask for it see it (an entry field that refuses it with a word); every
// other wait drops it as if it had not been typed.
#pragma once

namespace qv::key {

inline constexpr int kCtrlA = 1;
inline constexpr int kHome = 1;
inline constexpr int kCtrlRight = 2;
inline constexpr int kPgDn = 3;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kEnd = 6;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kCtrlQ = 17;
inline constexpr int kPgUp = 18;
inline constexpr int kLeft = 19;
inline constexpr int kIns = 22;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kCtrlW = 23;
inline constexpr int kDown = 24;
inline constexpr int kCtrlY = 25;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kTerminalCtrlC = 0x103;
inline constexpr int kForeignChar = 0x104;

// F2 .. F10 are -1 .. -9.
constexpr int function_key(int n) { return n == 1 ? kF1 : -(n - 1); }
// Shift-F1 .. Shift-F10 are -10 .. -19, Ctrl-F1 .. Ctrl-F10 -20 .. -29,
// Alt-F1 .. Alt-F10 -30 .. -39.
constexpr int shift_function_key(int n) { return -(9 + n); }
constexpr int ctrl_function_key(int n) { return -(19 + n); }
constexpr int alt_function_key(int n) { return -(29 + n); }
// F11 and above count down from -40.
inline constexpr int kF11 = -40;
inline constexpr int kF12 = -41;
inline constexpr int kShiftF11 = -42;
inline constexpr int kShiftF12 = -43;
inline constexpr int kCtrlF11 = -44;
inline constexpr int kCtrlF12 = -45;

}  // namespace qv::key
