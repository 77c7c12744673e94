// The settings of a set by readable names: each name of the [settings]
// table and the X setting of settings.dat it stands for.
#pragma once

#include <span>
#include <string_view>

namespace qv::vrxset {

enum class SettingKind {
  kFlag,       // true / false
  kNumber,     // a number
  kColour,     // an attribute: a number 0-255 or a colour string
  kText,       // a string
  kMaybeText,  // a string, or false (the setting's state before anything set it)
};

struct SettingName {
  const char* key;       // the name in [settings]
  const char* variable;  // the X setting
  SettingKind kind;
};

// All 29 settings, administrator settings first, then the runner's own
// state (position, history, screen image), which a dump carries along.
std::span<const SettingName> setting_names();
const SettingName* find_setting_key(std::string_view key);
const SettingName* find_setting_variable(std::string_view variable);

}  // namespace qv::vrxset
