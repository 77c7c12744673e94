// Fuzz target: the TOML reader of menu sets, and that every set it accepts
// dumps to TOML that reads back to the same records and settings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tools/vrxset/set_text.h"
#include "tools/vrxset/toml_reader.h"
#include "tools/vrxset/toml_writer.h"

namespace {

using qv::vrxset::rtrim;

// Character fields lose their trailing blanks in a dump, as the tables
// store them blank-filled.
bool same_item(const qv::ItemRecord& a, const qv::ItemRecord& b, bool memo) {
  // A command kept in a memo keeps its trailing blanks, so it must match exactly. In a character
  // field "ls  " and "ls" count as the same.
  const bool command =
      memo ? a.DOSCOMMAND == b.DOSCOMMAND : rtrim(a.DOSCOMMAND) == rtrim(b.DOSCOMMAND);
  // DISPLAYTEX is compared untrimmed, unlike the names, prompts and help texts: a trailing blank
  // lost from it is a difference.
  return a.MENUNUMBER == b.MENUNUMBER && a.ITEMNUMBER == b.ITEMNUMBER &&
         rtrim(a.NAME) == rtrim(b.NAME) && rtrim(a.HELPMSG) == rtrim(b.HELPMSG) &&
         a.ITEMTYPE == b.ITEMTYPE && command && a.SUBMENUNUM == b.SUBMENUNUM &&
         rtrim(a.PASSWORD) == rtrim(b.PASSWORD) && rtrim(a.ARGPROMPT) == rtrim(b.ARGPROMPT) &&
         rtrim(a.LASTARGS) == rtrim(b.LASTARGS) && a.DISPLAYTEX == b.DISPLAYTEX &&
         a.DTWIDTH == b.DTWIDTH && a.DTLINES == b.DTLINES;
}

// Both records are copies, so trimming leaves the sets alone; == then covers the remaining fields
// exactly.
bool same_title(qv::TitleRecord a, qv::TitleRecord b) {
  a.TITLE = rtrim(a.TITLE);
  b.TITLE = rtrim(b.TITLE);
  return a == b;
}

// A NaN is unequal even to itself, so two NaNs are accepted as the same number; without that case
// a setting holding NaN would trap after a faithful round trip.
bool same_setting(const qv::memvar::Record& a, const qv::memvar::Record& b) {
  return a.name == b.name && a.type == b.type && a.text == b.text && a.logical == b.logical &&
         (a.number == b.number || (a.number != a.number && b.number != b.number));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qv::vrxset::TomlSetResult r = qv::vrxset::read_toml_set(text, "FUZZ");
  // Refusing the input is a normal end, provided at least one problem is listed.
  if (!r.set) {
    if (r.problems.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  // Only the dumped text goes into the second read, so whatever the writer leaves out shows as a
  // difference below.
  const qv::vrxset::DumpResult d = qv::vrxset::dump_toml(*r.set, "FUZZ");
  const qv::vrxset::TomlSetResult back = qv::vrxset::read_toml_set(d.text, "FUZZ");
  if (!back.set) __builtin_trap();
  const auto& a = r.set->tables;
  const auto& b = back.set->tables;
  // The sizes are compared first because the loops index both lists by the first one's length.
  // Records are matched by position, so a dump that reorders them fails too.
  if (a.items.size() != b.items.size() || a.titles.size() != b.titles.size()) __builtin_trap();
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!same_item(a.items[i], b.items[i], a.doscommand_memo)) __builtin_trap();
  for (size_t i = 0; i < a.titles.size(); ++i)
    if (!same_title(a.titles[i], b.titles[i])) __builtin_trap();
  // Absent settings and an empty settings list are different results. Once presence agrees,
  // testing the first set is enough before both are dereferenced.
  if (r.set->settings.has_value() != back.set->settings.has_value()) __builtin_trap();
  if (r.set->settings) {
    if (r.set->settings->size() != back.set->settings->size()) __builtin_trap();
    for (size_t i = 0; i < r.set->settings->size(); ++i)
      if (!same_setting((*r.set->settings)[i], (*back.set->settings)[i])) __builtin_trap();
  }
  return 0;
}
