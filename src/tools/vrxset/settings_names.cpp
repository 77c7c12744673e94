// The table of readable setting names.
#include "tools/vrxset/settings_names.h"

#include <array>

namespace qv::vrxset {
namespace {

using K = SettingKind;

// Maps setting names to variables and value kinds through one constant table, which both lookups
// scan from the top for an exact, case-sensitive match. The array size must equal the number of
// rows: a larger size would leave null names at the end, which the lookups must not compare.
constexpr std::array<SettingName, 29> kNames = {{
    {"idle_minutes", "XINACTMINS", K::kNumber},
    {"help_text", "XUSERHELP", K::kText},
    {"esc_leaves", "XALLOWESC", K::kFlag},
    {"show_date", "XDISPDATE", K::kFlag},
    {"show_clock", "XDISPTIME", K::kFlag},
    {"wrap", "XWRAPPING", K::kNumber},
    {"shadows", "XSHADOWING", K::kFlag},
    {"lan_batch", "XLAN_ENV", K::kFlag},
    {"lan_batch_drive", "XBATCHDRIV", K::kText},
    {"lan_batch_dir", "XBATCHDIR", K::kMaybeText},
    {"frame_colour", "XGFRAMECLR", K::kColour},
    {"date_colour", "XGDATECLR", K::kColour},
    {"command_colour", "XGSTDCOMMC", K::kColour},
    {"command_highlight", "XGENHCOMMC", K::kColour},
    {"menu_frame", "XMFRAMECLR", K::kColour},
    {"menu_title_colour", "XMTITLECLR", K::kColour},
    {"menu_items", "XMSTDCLR", K::kColour},
    {"menu_highlight", "XMENHCLR", K::kColour},
    {"menu_box_frame", "XMMFRAMECL", K::kColour},
    {"menu_box_text", "XMMSTDCLR", K::kColour},
    {"menu_entry", "XMMENHCLR", K::kColour},
    {"current_menu", "XCURRMENU", K::kNumber},
    {"current_item", "XCURRITEM", K::kNumber},
    {"current_count", "XCURRCOUNT", K::kNumber},
    {"current_title", "XCURRTITLE", K::kMaybeText},
    {"set_name", "XCURRSET", K::kText},
    {"menu_history", "XMENUHIST", K::kText},
    {"item_history", "XITEMHIST", K::kText},
    {"screen_image", "XSCRIMAGE", K::kText},
}};

}  // namespace

// The span and the pointers from the lookups refer to static storage, so callers may keep them.
std::span<const SettingName> setting_names() { return kNames; }

// Returns nullptr for a name not in the table, which the TOML reader reports as an unknown key.
const SettingName* find_setting_key(std::string_view key) {
  for (const auto& n : kNames)
    if (key == n.key) return &n;
  return nullptr;
}

// The reverse direction, from the stored variable back to its readable name; nullptr when no row
// has it.
const SettingName* find_setting_variable(std::string_view variable) {
  for (const auto& n : kNames)
    if (variable == n.variable) return &n;
  return nullptr;
}

}  // namespace qv::vrxset
