// A whole set as TOML text, with what the schema cannot say as comments.
#include "tools/vrxset/toml_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <utility>

#include "platform/cp437.h"
#include "sets/records.h"
#include "tools/vrxset/colours.h"
#include "tools/vrxset/set_text.h"
#include "tools/vrxset/settings_names.h"
#include "tools/vrxset/toml_reader.h"

namespace qv::vrxset {
namespace {

// Turns a menu set held in memory into TOML text and gathers a note for whatever the text cannot
// carry. write() groups the items by menu first, because writing a menu and checking a submenu
// both look them up there. It then builds the body in a string of its own: notes are still being
// added to left_out_ while the body grows, yet they have to stand above it. The list starts with
// what the set reader already reported. Range checks come before numbers are cast, used as map
// keys or put into the text.
bool is_whole(double v, double low, double high) {
  return std::isfinite(v) && v == std::floor(v) && v >= low && v <= high;
}

// Doubles as TOML numbers: 3.0 gives "3", and fractions get 17 significant digits, enough to read
// the same double back. Up to 9e15 a double holds whole numbers exactly, so the integer form loses
// nothing.
std::string number(double v) {
  if (is_whole(v, -9e15, 9e15)) return std::to_string(static_cast<long long>(v));
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  // "%.17g" can print a large whole number without a point or exponent: 1e16 comes out as 17 plain
  // digits, which TOML would read as an integer. The ".0" keeps it a float.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string menu_text(double m) { return "menu " + number(m); }

// Where the writer takes the set from: a set in memory, or one read from
// its files a record at a time.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool doscommand_memo() const = 0;
  virtual const std::optional<std::vector<memvar::Record>>& settings() const = 0;
  virtual const std::vector<std::string>& left_out() const = 0;
  virtual size_t item_count() const = 0;
  virtual size_t title_count() const = 0;
  virtual ItemRecord item(size_t i) const = 0;
  virtual TitleRecord title(size_t i) const = 0;
  // MENUNUMBER and ITEMNUMBER of the `i`th item.
  virtual std::pair<double, double> item_key(size_t i) const = 0;
  virtual double title_menu(size_t i) const = 0;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(const MenuSet& set) : set_(set) {}
  bool doscommand_memo() const override { return set_.tables.doscommand_memo; }
  const std::optional<std::vector<memvar::Record>>& settings() const override {
    return set_.settings;
  }
  const std::vector<std::string>& left_out() const override { return set_.left_out; }
  size_t item_count() const override { return set_.tables.items.size(); }
  size_t title_count() const override { return set_.tables.titles.size(); }
  ItemRecord item(size_t i) const override { return set_.tables.items[i]; }
  TitleRecord title(size_t i) const override { return set_.tables.titles[i]; }
  std::pair<double, double> item_key(size_t i) const override {
    return {set_.tables.items[i].MENUNUMBER, set_.tables.items[i].ITEMNUMBER};
  }
  double title_menu(size_t i) const override { return set_.tables.titles[i].MENUNUMBER; }

 private:
  const MenuSet& set_;
};

class FileSource : public Source {
 public:
  explicit FileSource(const SetFile& set) : set_(set) {}
  bool doscommand_memo() const override { return set_.doscommand_memo(); }
  const std::optional<std::vector<memvar::Record>>& settings() const override {
    return set_.settings();
  }
  const std::vector<std::string>& left_out() const override { return set_.left_out(); }
  size_t item_count() const override { return set_.item_count(); }
  size_t title_count() const override { return set_.title_count(); }
  ItemRecord item(size_t i) const override { return set_.item(i); }
  TitleRecord title(size_t i) const override { return set_.title(i); }
  std::pair<double, double> item_key(size_t i) const override { return set_.item_key(i); }
  double title_menu(size_t i) const override { return set_.title_menu(i); }

 private:
  const SetFile& set_;
};

// Text written in pieces of a megabyte, so that a long text never needs
// room for two copies of itself while it grows.
class Pieces {
 public:
  Pieces& operator+=(std::string_view s) {
    if (pieces_.empty() || pieces_.back().size() + s.size() > kPiece) {
      pieces_.emplace_back();
      pieces_.back().reserve(std::max(kPiece, s.size()));
    }
    pieces_.back() += s;
    return *this;
  }
  void write_to(std::ostream& out) const {
    for (const std::string& p : pieces_)
      out.write(p.data(), static_cast<std::streamsize>(p.size()));
  }

 private:
  static constexpr size_t kPiece = 1 << 20;
  std::vector<std::string> pieces_;
};

// One item in key order: its menu, its number and where the source has it.
struct Placed {
  uint32_t menu;
  uint32_t at;
  double number;
};

class Writer {
 public:
  Writer(const Source& set, std::string name)
      : set_(set), name_(std::move(name)), left_out_(set.left_out()) {}

  // Writes the text to `out`; the notes of what it left out.
  std::vector<std::string> write(std::ostream& out) {
    group_items();
    Pieces body;
    write_set(body);
    write_settings(body);
    write_menus(body);
    std::string head = "# Menu set " + name_ + ", written by vrxset dump.\n";
    if (!left_out_.empty()) {
      head += "# Left out: what these tables hold and this file cannot say.\n";
      for (const std::string& n : left_out_) head += "#   " + cp437::to_utf8(n) + "\n";
    }
    out << head;
    body.write_to(out);
    return std::move(left_out_);
  }

 private:
  void note(std::string s) { left_out_.push_back(std::move(s)); }

  // Items by menu in key order; items the schema cannot place are noted.
  void group_items() {
    for (size_t i = 0; i < set_.item_count(); ++i) {
      const auto [menu, item] = set_.item_key(i);
      if (!is_whole(menu, 1, kMaxMenuNumber)) {
        note("an item of menu number " + number(menu) +
             " (outside 1 to 999999): " + rtrim(set_.item(i).NAME));
        continue;
      }
      order_.push_back({static_cast<uint32_t>(menu), static_cast<uint32_t>(i), item});
    }
    std::stable_sort(order_.begin(), order_.end(), [](const Placed& a, const Placed& b) {
      return a.menu != b.menu ? a.menu < b.menu : a.number < b.number;
    });
    size_t kept = 0;
    for (size_t first = 0; first < order_.size();) {
      const uint32_t menu = order_[first].menu;
      size_t end = first;
      while (end < order_.size() && order_[end].menu == menu) ++end;
      const size_t count = end - first;
      for (size_t i = 0; i < count; ++i)
        if (order_[first + i].number != static_cast<double>(i + 1)) {
          note(menu_text(menu) + ": items not numbered 1, 2, ... in key order (item number " +
               number(order_[first + i].number) + " in place " + std::to_string(i + 1) +
               "); the file numbers them in order");
          break;
        }
      // The runner shows 99 items a menu, and a build takes no more.
      if (count > static_cast<size_t>(kMaxItems))
        note(menu_text(menu) + ": " + std::to_string(count) + " items, more than 99; the last " +
             std::to_string(count - kMaxItems) + " are left out");
      const size_t keep = std::min(count, static_cast<size_t>(kMaxItems));
      for (size_t i = 0; i < keep; ++i) order_[kept++] = order_[first + i];
      first = end;
    }
    order_.resize(kept);
  }

  // The items of `menu` in key order.
  std::span<const Placed> items_of(double menu) const {
    const auto lo = std::lower_bound(order_.begin(), order_.end(), menu,
                                     [](const Placed& p, double m) { return p.menu < m; });
    auto hi = lo;
    while (hi != order_.end() && hi->menu == menu) ++hi;
    return {lo, hi};
  }

  void write_set(Pieces& out) {
    out += "\n[set]\n";
    if (!set_.doscommand_memo()) out += "command_field = \"character\"\n";
  }

  void write_settings(Pieces& out) {
    if (!set_.settings()) return;
    out += "\n[settings]\n";
    const auto defaults = default_settings(name_);
    std::map<std::string, const memvar::Record*> by_name;
    for (const memvar::Record& r : *set_.settings()) {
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

  // The types must match before the values are compared, so a logical never equals a number.
  static bool same_value(const memvar::Record& a, const memvar::Record& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
      case memvar::Type::kCharacter: return a.text == b.text;
      case memvar::Type::kLogical: return a.logical == b.logical;
      default: return a.number == b.number;
    }
  }

  // The value as TOML source text, or nullopt when the stored type does not fit the setting's
  // kind; the caller turns nullopt into a note.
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
        // False stands for "no text" here. A logical true falls through to the text case and is
        // refused there, as it is no character value.
        if (r.type == T::kLogical && !r.logical) return std::string("false");
        [[fallthrough]];
      case SettingKind::kText:
        if (r.type == T::kCharacter) return toml_string(r.text);
        return std::nullopt;
    }
    return std::nullopt;
  }

  void write_menus(Pieces& out) {
    for (size_t i = 0; i < set_.title_count(); ++i) title_menus_.push_back(set_.title_menu(i));
    std::sort(title_menus_.begin(), title_menus_.end());
    std::set<double> written;
    const TitleRecord defaults = menu_title(0, "");
    for (size_t i = 0; i < set_.title_count(); ++i) {
      const double menu = set_.title_menu(i);
      if (!is_whole(menu, 1, kMaxMenuNumber)) {
        note("a title record of menu number " + number(menu) + " (outside 1 to 999999)");
        continue;
      }
      if (!written.insert(menu).second) {
        note("a second title record of " + menu_text(menu) +
             " (never shown): " + rtrim(set_.title(i).TITLE));
        continue;
      }
      write_menu(out, set_.title(i), defaults);
    }
    for (size_t i = 0; i < order_.size(); ++i) {
      const double menu = order_[i].menu;
      if (i > 0 && order_[i - 1].menu == order_[i].menu) continue;
      if (written.contains(menu)) continue;
      note(menu_text(menu) + " has items but no title record; the file gives it one");
      TitleRecord t = defaults;
      t.MENUNUMBER = menu;
      write_menu(out, t, defaults);
    }
  }

  void write_menu(Pieces& out, const TitleRecord& t, const TitleRecord& defaults) {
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
    for (const Placed& p : items_of(t.MENUNUMBER)) write_item(out, set_.item(p.at));
  }

  void write_item(Pieces& out, const ItemRecord& r) {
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
    const std::string command = set_.doscommand_memo() ? r.DOSCOMMAND : rtrim(r.DOSCOMMAND);
    if (kind == kCommandItem || !command.empty()) out += "command = " + toml_string(command) + "\n";
    optional_text("arguments", r.ARGPROMPT, kPromptWidth);
    optional_text("last_arguments", r.LASTARGS, kLastArgsWidth);
    optional_text("password", r.PASSWORD, kPasswordWidth);
    if (kind == kSubmenuItem || r.SUBMENUNUM != 0) {
      if (is_whole(r.SUBMENUNUM, 1, kMaxMenuNumber)) {
        out += "submenu = " + number(r.SUBMENUNUM) + "\n";
        if (kind == kSubmenuItem && items_of(r.SUBMENUNUM).empty() && !has_title(r.SUBMENUNUM))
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

  void write_size(Pieces& out, const std::string& where, const char* key, double v, size_t computed,
                  int high) {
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
    return std::binary_search(title_menus_.begin(), title_menus_.end(), menu);
  }

  const Source& set_;
  std::string name_;
  std::vector<std::string> left_out_;
  std::vector<Placed> order_;        // the items written, in key order
  std::vector<double> title_menus_;  // menu numbers of the title records, sorted
};

}  // namespace

DumpResult dump_toml(const MenuSet& set, const std::string& set_name) {
  std::ostringstream text;
  DumpResult r;
  r.left_out = Writer(MemorySource(set), set_name).write(text);
  r.text = std::move(text).str();
  return r;
}

std::vector<std::string> dump_toml(const SetFile& set, const std::string& set_name,
                                   std::ostream& out) {
  return Writer(FileSource(set), set_name).write(out);
}

}  // namespace qv::vrxset
