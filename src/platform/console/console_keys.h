// Keys from the Windows console: the fields of a console key event (virtual
// key, character, control-key state), turned into the runtime's key codes
// (platform/keys.h), the same codes the terminal's decoder gives for the
// same keys.
//
// The translation follows the PC keyboard, as the terminal's does: Shift
// does not change a cursor key; Ctrl gives the Ctrl codes the PC has
// (Ctrl-Left, Ctrl-Home ...); Alt gives only the Alt function keys; Ctrl
// and Alt together with a character are AltGr on keyboards that have it,
// and type the character. Ctrl-C is key::kTerminalCtrlC, as on a terminal in
// raw mode. A key the PC has no code for gives nothing.
//
// This header has no Windows types: the console platform copies the fields
// of KEY_EVENT_RECORD into KeyRecord (and checks that the constants below
// are the system's), so that the translation is plain computation.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::console {

// Virtual-key codes the translation reads (the values of the VK_ names).
namespace vk {
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kPrior = 0x21;  // PgUp
inline constexpr uint16_t kNext = 0x22;   // PgDn
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kF1 = 0x70;
inline constexpr uint16_t kF12 = 0x7B;
}  // namespace vk

// Control-key state bits (the values of the dwControlKeyState names).
namespace state {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kEnhanced = 0x0100;
}  // namespace state

// The fields of one console key event.
struct KeyRecord {
  bool down = true;
  uint16_t repeat = 1;
  uint16_t virtual_key = 0;
  char16_t ch = 0;  // the UTF-16 unit the key types, 0 for none
  uint32_t control = 0;
};

// The runtime key code of one event, or 0 when it gives none (a release, a
// modifier alone, a key the PC has no code for).
int key_code(const KeyRecord& r);

// Appends the keys of one event to `out`: its code once for each of its
// repeats, at most `limit` in all.
void translate(const KeyRecord& r, std::vector<int>& out, size_t limit);

}  // namespace qv::console
