// A whole set as TOML text, with what the schema cannot say as comments.
#include "tools/vrxset/toml_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "platform/cp437.h"
#include "sets/records.h"
#include "tools/vrxset/colours.h"
#include "tools/vrxset/set_text.h"
#include "tools/vrxset/settings_names.h"
#include "tools/vrxset/toml_reader.h"

namespace qv::vrxset {
namespace {

bool is_whole(double v, double low, double high) {
  return std::isfinite(v) && v == std::floor(v) && v >= low && v <= high;
}

std::string number(double v) {
  if (is_whole(v, -9e15, 9e15)) return std::to_string(static_cast<long long>(v));
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string menu_text(double m) { return "menu " + number(m); }

class Writer {
 public:
  Writer(const MenuSet& set, std::string name) : set_(set), name_(std::move(name)) {
    for (const std::string& n : set.left_out) left_out_.push_back(n);
  }

  DumpResult write() {
    group_items();
    std::string body;
    write_set(body);
    write_settings(body);
    write_menus(body);
    DumpResult r;
    r.text = "# Menu set " + name_ + ", written by vrxset dump.\n";
    if (!left_out_.empty()) {
      r.text += "# Left out: what these tables hold and this file cannot say.\n";
      for (const std::string& n : left_out_) r.text += "#   " + cp437::to_utf8(n) + "\n";
    }
    r.text += body;
    r.left_out = std::move(left_out_);
    return r;
  }

 private:
  void note(std::string s) { left_out_.push_back(std::move(s)); }

  // Items by menu in key order; items the schema cannot place are noted.
  void group_items() {
    std::vector<const ItemRecord*> order;
    for (const ItemRecord& r : set_.tables.items) {
      if (!is_whole(r.MENUNUMBER, 1, kMaxMenuNumber)) {
        note("an item of menu number " + number(r.MENUNUMBER) +
             " (outside 1 to 999999): " + rtrim(r.NAME));
        continue;
      }
      order.push_back(&r);
    }
    std::stable_sort(order.begin(), order.end(), [](const ItemRecord* a, const ItemRecord* b) {
      return a->MENUNUMBER != b->MENUNUMBER ? a->MENUNUMBER < b->MENUNUMBER
                                            : a->ITEMNUMBER < b->ITEMNUMBER;
    });
    for (const ItemRecord* r : order) items_[r->MENUNUMBER].push_back(r);
    for (auto& [menu, list] : items_) {
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->ITEMNUMBER != static_cast<double>(i + 1)) {
          note(menu_text(menu) + ": items not numbered 1, 2, ... in key order (item number " +
               number(list[i]->ITEMNUMBER) + " in place " + std::to_string(i + 1) +
               "); the file numbers them in order");
          break;
        }
      // The runner shows 99 items a menu, and a build takes no more.
      if (list.size() > static_cast<size_t>(kMaxItems)) {
        note(menu_text(menu) + ": " + std::to_string(list.size()) +
             " items, more than 99; the last " + std::to_string(list.size() - kMaxItems) +
             " are left out");
        list.resize(kMaxItems);
      }
    }
  }

  void write_set(std::string& out) {
    out += "\n[set]\n";
    if (!set_.tables.doscommand_memo) out += "command_field = \"character\"\n";
  }

  void write_settings(std::string& out) {
    if (!set_.settings) return;
    out += "\n[settings]\n";
    const auto defaults = default_settings(name_);
    std::map<std::string, const memvar::Record*> by_name;
    for (const memvar::Record& r : *set_.settings) {
      if (!find_setting_variable(r.name))
        note("settings.dat: " + r.name + ", which is no setting");
      else if (by_name.contains(r.name))
        note("settings.dat: a second " + r.name);
      by_name[r.name] = &r;  // the runner takes the last
    }
    for (const SettingName& s : setting_names()) {
      const auto it = by_name.find(s.variable);
      if (it == by_name.end()) {
        note(std::string("settings.dat: no ") + s.variable + " (a build writes its initial value)");
        continue;
      }
      const memvar::Record& r = *it->second;
      const auto value = setting_value(r, s);
      if (!value) {
        note("settings.dat: " + r.name + " holds a value of the wrong kind");
        continue;
      }
      const auto d = std::find_if(defaults.begin(), defaults.end(),
                                  [&](const memvar::Record& x) { return x.name == r.name; });
      const bool is_default = d != defaults.end() && same_value(*d, r);
      if (!is_default || s.variable == std::string("XCURRSET"))
        out += std::string(s.key) + " = " + *value + "\n";
    }
  }

  static bool same_value(const memvar::Record& a, const memvar::Record& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
      case memvar::Type::kCharacter: return a.text == b.text;
      case memvar::Type::kLogical: return a.logical == b.logical;
      default: return a.number == b.number;
    }
  }

  static std::optional<std::string> setting_value(const memvar::Record& r, const SettingName& s) {
    using T = memvar::Type;
    switch (s.kind) {
      case SettingKind::kFlag:
        if (r.type == T::kLogical) return std::string(r.logical ? "true" : "false");
        return std::nullopt;
      case SettingKind::kNumber:
        if (r.type == T::kNumeric) return number(r.number);
        return std::nullopt;
      case SettingKind::kColour:
        if (r.type == T::kNumeric && is_whole(r.number, 0, 255))
          return "\"" + colour_name(static_cast<int>(r.number)) + "\"";
        return std::nullopt;
      case SettingKind::kMaybeText:
        if (r.type == T::kLogical && !r.logical) return std::string("false");
        [[fallthrough]];
      case SettingKind::kText:
        if (r.type == T::kCharacter) return toml_string(r.text);
        return std::nullopt;
    }
    return std::nullopt;
  }

  void write_menus(std::string& out) {
    std::set<double> written;
    const TitleRecord defaults = menu_title(0, "");
    for (const TitleRecord& t : set_.tables.titles) {
      if (!is_whole(t.MENUNUMBER, 1, kMaxMenuNumber)) {
        note("a title record of menu number " + number(t.MENUNUMBER) + " (outside 1 to 999999)");
        continue;
      }
      if (!written.insert(t.MENUNUMBER).second) {
        note("a second title record of " + menu_text(t.MENUNUMBER) +
             " (never shown): " + rtrim(t.TITLE));
        continue;
      }
      write_menu(out, t, defaults);
    }
    for (const auto& [menu, list] : items_) {
      if (written.contains(menu)) continue;
      note(menu_text(menu) + " has items but no title record; the file gives it one");
      TitleRecord t = defaults;
      t.MENUNUMBER = menu;
      write_menu(out, t, defaults);
    }
  }

  void write_menu(std::string& out, const TitleRecord& t, const TitleRecord& defaults) {
    out += "\n[[menu]]\nnumber = " + number(t.MENUNUMBER) + "\n";
    out += "title = " +
           toml_string(one_line(menu_text(t.MENUNUMBER), "title", t.TITLE, kTitleWidth), false) +
           "\n";
    for (const ColourKey& c : kColourKeys) {
      const double v = t.*(c.field);
      if (v == defaults.*(c.field)) continue;
      if (!is_whole(v, 0, 255)) {
        note(menu_text(t.MENUNUMBER) + ": " + c.key + " colour " + number(v) +
             " is no attribute 0-255");
        continue;
      }
      out += std::string(c.key) + " = \"" + colour_name(static_cast<int>(v)) + "\"\n";
    }
    const auto it = items_.find(t.MENUNUMBER);
    if (it == items_.end()) return;
    for (const ItemRecord* r : it->second) write_item(out, *r);
  }

  void write_item(std::string& out, const ItemRecord& r) {
    static const char* kKinds[] = {"", "command", "submenu", "text"};
    const std::string where = menu_text(r.MENUNUMBER) + " item " + number(r.ITEMNUMBER);
    if (!is_whole(r.ITEMTYPE, kCommandItem, kTextItem)) {
      note(where + ": unknown item type " + number(r.ITEMTYPE) + " (" + rtrim(r.NAME) + ")");
      return;
    }
    const int kind = static_cast<int>(r.ITEMTYPE);
    out += "\n[[menu.item]]\n";
    out += "text = " + toml_string(one_line(where, "text", r.NAME, kNameWidth), false) + "\n";
    auto optional_text = [&](const char* key, const std::string& v, size_t width) {
      const std::string t = one_line(where, key, v, width);
      if (!t.empty()) out += std::string(key) + " = " + toml_string(t, false) + "\n";
    };
    optional_text("help", r.HELPMSG, kHelpWidth);
    out += std::string("kind = \"") + kKinds[kind] + "\"\n";
    const std::string command = set_.tables.doscommand_memo ? r.DOSCOMMAND : rtrim(r.DOSCOMMAND);
    if (kind == kCommandItem || !command.empty()) out += "command = " + toml_string(command) + "\n";
    optional_text("arguments", r.ARGPROMPT, kPromptWidth);
    optional_text("last_arguments", r.LASTARGS, kLastArgsWidth);
    optional_text("password", r.PASSWORD, kPasswordWidth);
    if (kind == kSubmenuItem || r.SUBMENUNUM != 0) {
      if (is_whole(r.SUBMENUNUM, 1, kMaxMenuNumber)) {
        out += "submenu = " + number(r.SUBMENUNUM) + "\n";
        if (kind == kSubmenuItem && !items_.contains(r.SUBMENUNUM) && !has_title(r.SUBMENUNUM))
          note(where + " opens " + menu_text(r.SUBMENUNUM) + ", which the set does not hold");
      } else {
        note(where + ": submenu number " + number(r.SUBMENUNUM) + " outside 1 to 999999");
      }
    }
    if (kind == kTextItem || !r.DISPLAYTEX.empty())
      out += "display = " + toml_string(r.DISPLAYTEX) + "\n";
    const TextSize size = text_size(r.DISPLAYTEX);
    write_size(out, where, "text_width", r.DTWIDTH, size.width, kMaxTextWidth);
    write_size(out, where, "text_lines", r.DTLINES, size.lines, kMaxTextLines);
  }

  void write_size(std::string& out, const std::string& where, const char* key, double v,
                  size_t computed, int high) {
    if (v == static_cast<double>(computed)) return;
    if (!is_whole(v, 0, high)) {
      note(where + ": " + key + " " + number(v) + " outside 0 to " + std::to_string(high));
      return;
    }
    out += std::string(key) + " = " + number(v) + "\n";
  }

  // A one-line text as a build takes it: line breaks written as blanks,
  // cut to its field's width (the arguments typed last to the 100 that the
  // runner offers), each change noted.
  std::string one_line(const std::string& where, const char* key, const std::string& v,
                       size_t width) {
    std::string t = rtrim(v);
    if (t.find_first_of("\r\n") != std::string::npos) {
      std::replace_if(
          t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      note(where + ": " + key + " holds line breaks, written as blanks");
    }
    if (t.size() > width) {
      const bool offered = std::string_view(key) == "last_arguments";
      note(where + ": " + key + " of " + std::to_string(t.size()) + " characters cut to " +
           (offered ? "the " + std::to_string(width) + " that the runner offers"
                    : std::to_string(width)));
      t = rtrim(t.substr(0, width));
    }
    return t;
  }

  bool has_title(double menu) const {
    return std::any_of(set_.tables.titles.begin(), set_.tables.titles.end(),
                       [&](const TitleRecord& t) { return t.MENUNUMBER == menu; });
  }

  const MenuSet& set_;
  std::string name_;
  std::vector<std::string> left_out_;
  std::map<double, std::vector<const ItemRecord*>> items_;
};

}  // namespace

DumpResult dump_toml(const MenuSet& set, const std::string& set_name) {
  return Writer(set, set_name).write();
}

}  // namespace qv::vrxset
