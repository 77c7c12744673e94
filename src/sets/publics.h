// The runner's public variables: one object, handed to every procedure.
//
// Every variable that the start-up driver declares is a typed member here,
// named as the menu logic names it. Names beginning with X are the settings
// that the settings file carries from run to run; names beginning with D
// hold the default colours. Members start at the value a fresh public
// variable holds (logical false, or its typed equivalent) until
// initialization sets them. The settings are also listed once, in byte
// order of their names, with accessors that read and write them as values;
// saving and restoring the settings file walk that list.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "runtime/value.h"

namespace qv {

inline constexpr int kMenuSlots = 99;

struct Publics {
  Publics();

  // Working colours (attribute numbers).
  int GFRAMECLR = 0, GDATECLR = 0, GSTDCOMMCL = 0, GENHCOMMCL = 0;
  int MFRAMECLR = 0, MSTDCLR = 0, MENHCLR = 0, MTITLECLR = 0;
  int MMFRAMECLR = 0, MMSTDCLR = 0, MMENHCLR = 0;
  // Default colours.
  int DGFRAMECLR = 0, DGDATECLR = 0, DGSTDCOMMC = 0, DGENHCOMMC = 0;
  int DMFRAMECLR = 0, DMSTDCLR = 0, DMENHCLR = 0, DMTITLECLR = 0;
  int DMMFRAMECL = 0, DMMSTDCLR = 0, DMMENHCLR = 0;
  // Colour settings (saved).
  Numeric XGFRAMECLR{}, XGDATECLR{}, XGSTDCOMMC{}, XGENHCOMMC{};
  Numeric XMFRAMECLR{}, XMSTDCLR{}, XMENHCLR{}, XMTITLECLR{};
  Numeric XMMFRAMECL{}, XMMSTDCLR{}, XMMENHCLR{};

  // Position in the menus and the menu history.
  Numeric XCURRMENU{}, XCURRITEM{}, XCURRCOUNT{};
  std::optional<std::string> XCURRTITLE;  // nullopt: logical false, no menu loaded yet
  std::string XCURRSET;
  std::string XMENUHIST, XITEMHIST;
  std::string XSCRIMAGE;

  // Settings of the screen and the picker.
  bool XDISPDATE = false, XDISPTIME = false;
  Numeric XINACTMINS{};
  std::string XUSERHELP;
  Numeric XWRAPPING{};
  bool WRAPPING = false;
  bool XSHADOWING = false, SHADOWING = false;
  bool XALLOWESC = false;

  // Where the hand-off files go.
  bool XLAN_ENV = false;
  std::string XBATCHDRIV;
  std::optional<std::string> XBATCHDIR;  // nullopt: logical false, counts as empty

  bool NETWORKRUN = false;
  bool MONOCHROME = false;
  bool COLORMON = false;
  std::string CRLF;
  std::string FRAME1, FRAME2;
  int RELATIVEPO = 0;
  int FEEDRATE = 0;
  Value DUMMY = Value(false);

  // Prompts and help lines of the menu on screen; slots from 1.
  ValueArray MENUARRAY;
  ValueArray HELPARRAY;
};

// A whole number from a numeric setting (the fraction dropped).
int whole(const Numeric& n);
// A whole numeric value (width 10, no decimals).
inline Numeric whole_number(double n) { return Numeric{n, 10, 0}; }

// One saved setting: its name and how to read and write it as a value. A
// write of a value of the wrong kind is refused and the setting keeps its value.
struct SettingAccess {
  const char* name;
  Value (*get)(const Publics&);
  bool (*set)(Publics&, const Value&);
};

// The 29 settings, in ascending byte order of their names.
std::span<const SettingAccess> settings_table();
const SettingAccess* find_setting(std::string_view name);

}  // namespace qv
