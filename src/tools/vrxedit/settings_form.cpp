// The settings form.
//
// Layout (text area rows 3-19, columns 8-71, in a message box): the heading
// on row 3, one setting a row from row 5, labels from column 8 and fields
// from column 40, the keys (or a notice) on row 19.
#include "tools/vrxedit/settings_form.h"

#include <cstdlib>
#include <vector>

#include "platform/ascii.h"
#include "routines/strings.h"
#include "screen/boxes.h"
#include "screen/colors.h"
#include "tools/vrxedit/fields.h"
#include "tools/vrxedit/form.h"

namespace qv::edit {
namespace {

// Turns the session's settings into a column of text fields, runs the form on them and, once it is
// accepted, parses them back into the session. The list in settings_of and the indexes in
// apply_settings describe the same order and have to change together. The session's values stay
// untouched until the form is accepted.
constexpr int kTop = 3, kLeft = 8, kBottom = 19, kRight = 71;
constexpr int kFieldCol = 40;

std::string yn(bool on) { return on ? "Y" : "N"; }
std::string num(const Numeric& n) { return std::to_string(whole(n)); }

// One row of the form before it becomes a PlainField: its starting text, its width and how it is
// checked. An empty check accepts what is typed.
struct Setting {
  const char* label;
  size_t width;
  std::string value;
  std::function<std::string(const std::string&)> check;
  std::string picture;
};

// The drive of the LAN batch directory: one letter, or none for the
// current drive.
std::string drive_check(const std::string& text) {
  if (text.empty() ||
      (text.size() == 1 && ascii_upper(text[0]) >= 'A' && ascii_upper(text[0]) <= 'Z'))
    return "";
  return "Batch drive must be a letter A to Z";
}

std::vector<Setting> settings_of(const Publics& p) {
  return {
      {"Minutes before the screen saver", 4, num(p.XINACTMINS), number_check(0, 1440, "Minutes"),
       "@K"},
      {"Help text", 70, p.XUSERHELP, nullptr, "@S28"},
      {"Esc leaves the top menu (Y/N)", 1, yn(p.XALLOWESC), yes_no_check("Esc leaves"), "@K"},
      {"Show the date (Y/N)", 1, yn(p.XDISPDATE), yes_no_check("Show the date"), "@K"},
      {"Show the clock (Y/N)", 1, yn(p.XDISPTIME), yes_no_check("Show the clock"), "@K"},
      {"Wrapping (1 on, 2 no mouse)", 1, num(p.XWRAPPING), number_check(0, 2, "Wrapping"), "@K"},
      {"Shadows (Y/N)", 1, yn(p.XSHADOWING), yes_no_check("Shadows"), "@K"},
      {"LAN batch mode (Y/N)", 1, yn(p.XLAN_ENV), yes_no_check("LAN batch mode"), "@K"},
      {"Batch drive (A-Z)", 1, p.XBATCHDRIV, drive_check, "@K"},
      {"Batch directory", 60, p.XBATCHDIR.value_or(""), nullptr, "@S28"},
      {"Screen frame colour", 3, num(p.XGFRAMECLR), number_check(0, 255, "Colour"), "@K"},
      {"Date and clock colour", 3, num(p.XGDATECLR), number_check(0, 255, "Colour"), "@K"},
      {"Command rows colour", 3, num(p.XGSTDCOMMC), number_check(0, 255, "Colour"), "@K"},
      {"Command highlight colour", 3, num(p.XGENHCOMMC), number_check(0, 255, "Colour"), "@K"},
  };
}

std::string text_of(const PlainField& f) { return alltrim(f.value.chr()); }
// A blank field counts as 0, because atoi returns 0 for empty text. The ranges are left to the
// fields' checks.
Numeric number_of(const PlainField& f) { return whole_number(std::atoi(text_of(f).c_str())); }

void apply_settings(Session& s, const std::vector<PlainField>& f) {
  Publics& p = s.pub;
  p.XINACTMINS = number_of(f[0]);
  p.XUSERHELP = text_of(f[1]);
  p.XALLOWESC = yes(text_of(f[2]));
  p.XDISPDATE = yes(text_of(f[3]));
  p.XDISPTIME = yes(text_of(f[4]));
  p.XWRAPPING = number_of(f[5]);
  p.XSHADOWING = yes(text_of(f[6]));
  p.XLAN_ENV = yes(text_of(f[7]));
  p.XBATCHDRIV = ascii_upper(text_of(f[8]));
  const std::string dir = text_of(f[9]);
  if (dir.empty())
    p.XBATCHDIR.reset();
  else
    p.XBATCHDIR = dir;
  p.XGFRAMECLR = number_of(f[10]);
  p.XGDATECLR = number_of(f[11]);
  p.XGSTDCOMMC = number_of(f[12]);
  p.XGENHCOMMC = number_of(f[13]);
  SETCOLORS(s);
  p.SHADOWING = p.COLORMON && p.XSHADOWING;
  const int wrap = whole(p.XWRAPPING);
  p.WRAPPING = wrap == 1 || (wrap == 2 && !s.mouse.present());
}

}  // namespace

bool settings_form(Session& s) {
  std::vector<PlainField> fields;
  int row = kTop + 2;
  for (Setting& setting : settings_of(s.pub)) {
    PlainField f;
    f.label = setting.label;
    f.row = row++;
    f.col = kLeft;
    f.field_col = kFieldCol;
    f.value = field_value(setting.value, setting.width);
    f.check = setting.check;
    f.picture = setting.picture;
    fields.push_back(std::move(f));
  }
  FormHooks hooks;
  hooks.frame = [&s] {
    Display& scr = s.rt.display;
    scr.set_standard(static_cast<uint8_t>(s.pub.MMSTDCLR));
    scr.set_enhanced(static_cast<uint8_t>(s.pub.MMENHCLR));
    scr.set_unselected(static_cast<uint8_t>(s.pub.MMSTDCLR));
    SUPERBOX(s, kTop, kLeft, kBottom, kRight, s.pub.MMFRAMECLR);
    scr.say(kTop, kLeft, strcenter("Settings of this menu set", kRight - kLeft + 1));
    scr.say(kBottom, kLeft,
            strcenter("Ctrl-W keeps the settings, Esc drops them", kRight - kLeft + 1));
  };
  hooks.notice = [&s](std::string_view text) { notice_in_row(s, text, kBottom, kLeft, kRight); };
  if (!run_form(s, fields, hooks)) return false;
  apply_settings(s, fields);
  return true;
}

}  // namespace qv::edit
