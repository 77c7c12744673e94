// The table of readable setting names.
#include "tools/vrxset/settings_names.h"

#include <array>

namespace qv::vrxset {
namespace {

using K = SettingKind;

constexpr std::array<SettingName, 29> kNames = {{
    {"idle_minutes", "XINACTMINS", K::kNumber,
     "minutes without a key before the screen saver; 0: never"},
    {"help_text", "XUSERHELP", K::kText, "the help line on the bottom frame line; empty: none"},
    {"esc_leaves", "XALLOWESC", K::kFlag, "Esc on the top menu leaves the menus"},
    {"show_date", "XDISPDATE", K::kFlag, "the date in the title bar"},
    {"show_clock", "XDISPTIME", K::kFlag, "the running clock in the title bar"},
    {"wrap", "XWRAPPING", K::kNumber,
     "the picker wraps: 1 always, 2 only without a mouse, 0 never"},
    {"shadows", "XSHADOWING", K::kFlag, "shadows beside boxes on colour screens"},
    {"lan_batch", "XLAN_ENV", K::kFlag, "hand-off files go to the LAN batch directory"},
    {"lan_batch_drive", "XBATCHDRIV", K::kText, "drive of the LAN batch directory; empty: current"},
    {"lan_batch_dir", "XBATCHDIR", K::kMaybeText, "the LAN batch directory; empty: \\vrx"},
    {"frame_colour", "XGFRAMECLR", K::kColour, "screen background and frame"},
    {"date_colour", "XGDATECLR", K::kColour, "date, clock, help line and set name"},
    {"command_colour", "XGSTDCOMMC", K::kColour, "the command area"},
    {"command_highlight", "XGENHCOMMC", K::kColour, "the highlight of the command area"},
    {"menu_frame", "XMFRAMECLR", K::kColour,
     "menu frame colour last shown (each menu brings its own)"},
    {"menu_title_colour", "XMTITLECLR", K::kColour, "menu title colour last shown"},
    {"menu_items", "XMSTDCLR", K::kColour, "menu item colour last shown"},
    {"menu_highlight", "XMENHCLR", K::kColour, "highlighted item colour last shown"},
    {"menu_box_frame", "XMMFRAMECL", K::kColour, "message box frame colour last shown"},
    {"menu_box_text", "XMMSTDCLR", K::kColour, "message box text colour last shown"},
    {"menu_entry", "XMMENHCLR", K::kColour, "argument entry colour last shown"},
    {"current_menu", "XCURRMENU", K::kNumber, "the menu a resume start returns to"},
    {"current_item", "XCURRITEM", K::kNumber, "the item a resume start highlights"},
    {"current_count", "XCURRCOUNT", K::kNumber, "items of the menu last shown"},
    {"current_title", "XCURRTITLE", K::kMaybeText, "title of the menu last shown"},
    {"set_name", "XCURRSET", K::kText, "the set's name as last shown (replaced at every start)"},
    {"menu_history", "XMENUHIST", K::kText, "menus above the current one, six characters each"},
    {"item_history", "XITEMHIST", K::kText, "items picked in them, four characters each"},
    {"screen_image", "XSCRIMAGE", K::kText, "the screen taken when an item was picked"},
}};

}  // namespace

std::span<const SettingName> setting_names() { return kNames; }

const SettingName* find_setting_key(std::string_view key) {
  for (const auto& n : kNames)
    if (key == n.key) return &n;
  return nullptr;
}

const SettingName* find_setting_variable(std::string_view variable) {
  for (const auto& n : kNames)
    if (variable == n.variable) return &n;
  return nullptr;
}

}  // namespace qv::vrxset
