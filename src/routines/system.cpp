// System routines over the DOS drive layer.
#include "routines/system.h"

#include "routines/arguments.h"

namespace qv {
namespace {

// The first non-blank character with bit 5 cleared, or 0 when there is none.
char drive_letter(std::string_view arg) {
  size_t i = 0;
  while (i < arg.size() && arg[i] == ' ') ++i;
  if (i == arg.size()) return 0;
  // Clearing bit 5 turns 'c' (0x63) into 'C' (0x43). It also alters other characters, '1' (0x31)
  // becoming 0x11, so callers must still test the result with is_letter. Text after the first
  // character is ignored, so "c:" works like "C".
  return static_cast<char>(static_cast<unsigned char>(arg[i]) & ~0x20u);
}

// Upper case is enough for letters from drive_letter, which have bit 5 cleared.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

bool chdir_routine(DosFs& fs, std::string_view p) { return fs.change_dir(args::path(p)); }

bool mkdir_routine(DosFs& fs, std::string_view p) { return fs.make_dir(args::path(p)); }

bool isdir_routine(const DosFs& fs, std::string_view p) { return fs.is_dir(args::path(p)); }

std::string curdir_routine(const DosFs& fs, std::string_view drive_arg) {
  char letter = drive_letter(drive_arg);
  // Only an absent letter falls back to the current drive; a wrong one such as '1' fails the next
  // test and gives "".
  if (letter == 0) letter = fs.current_drive();
  if (!is_letter(letter)) return {};
  auto dir = fs.current_dir(letter);
  if (!dir) return {};
  return std::string(1, letter) + ":\\" + *dir;
}

void setdrive_routine(DosFs& fs, std::string_view drive_arg) {
  const char letter = drive_letter(drive_arg);
  // The 0 for a blank argument is no letter either, so it leaves the current drive alone.
  if (is_letter(letter)) fs.set_current_drive(letter);
}

int cputype_routine() { return 80386; }

}  // namespace qv
