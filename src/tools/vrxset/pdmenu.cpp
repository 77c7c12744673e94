// The pdmenu rc importer: rc lines to menus and items, then TOML text.
#include "tools/vrxset/pdmenu.h"

#include <filesystem>
#include <map>
#include <vector>

#include "platform/host_file.h"
#include "platform/split.h"
#include "platform/trim.h"
#include "tools/vrxset/toml_reader.h"

namespace qv::vrxset {
namespace {

namespace fs = std::filesystem;

// Reads a pdmenu rc file line by line into menus and items held in memory, then writes them out as
// TOML. Files named by read lines go through the same Importer, so they add to the same menus.
// What has no equivalent is collected as notes and comes out as comments at the top, while a file
// that cannot be read ends the import. The text is written only after the last line is in, because
// an item may open a menu that is defined further down.
constexpr int kMaxReadDepth = 16;

struct Item {
  std::string text, help, kind, arguments, last_arguments;
  // The command in both forms: batch lines (the driver's dialect, "%" as
  // "%%", the answer as %1) and shell lines (as pdmenu runs them, the
  // answer as the script's arguments). One line is written as a batch
  // line, several as a script.
  std::string command, script;
  std::string submenu_id;  // show items: the menu opened
};

struct Menu {
  std::string id, title, help;
  std::vector<Item> items;
};

// A TOML basic string for UTF-8 text (multi-line when it has line breaks).
std::string quoted(const std::string& s) {
  // TOML drops a line break right after the opening triple quotes, so the one added here is not
  // part of the value. Escaping each quote keeps quotes in the text from closing the string early.
  const bool lines = s.find('\n') != std::string::npos;
  std::string out = lines ? "\"\"\"\n" : "\"";
  for (const char byte : s) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\n' && lines)
      out += '\n';
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else
      out.push_back(static_cast<char>(c));
  }
  return out + (lines ? "\"\"\"" : "\"");
}

std::string trim(std::string_view s) { return std::string(qv::trim(s, kLineBlanks)); }

// Characters of a UTF-8 text (its lead bytes).
size_t characters(const std::string& s) {
  // Continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter counts as
  // one character.
  size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first `width` characters of a UTF-8 text.
std::string cut(const std::string& s, size_t width) {
  size_t n = 0;
  // Stops at the lead byte of the character after the last one wanted, so no character is split:
  // "añb" cut to 2 keeps three bytes, "añ".
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == width) return s.substr(0, i);
  return s;
}

// Fields split at ":"; in `raw_from` and later fields "\:" and "\~" stay as
// written (commands take them apart themselves).
std::vector<std::string> fields(const std::string& line, size_t max_fields) {
  // Once `max_fields` fields exist, further colons belong to the last one: "exec:List:pause:ls
  // a:b" split into 4 ends with "ls a:b".
  std::vector<std::string> out(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == ':' || line[i + 1] == '~')) {
      out.back() += c;
      out.back() += line[++i];
    } else if (c == ':' && out.size() < max_fields) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// A text field with "\:" and "\~" standing for ":" and "~".
std::string unescaped(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == ':' || t[i + 1] == '~')) ++i;
    out += t[i];
  }
  return out;
}

// A description without its hot-key marks ("E_xit" shows "Exit").
std::string description(const std::string& d) {
  std::string out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == '_' && i + 1 < d.size()) continue;
    if (d[i] == '\\' && i + 1 < d.size() && (d[i + 1] == ':' || d[i + 1] == '~')) ++i;
    out += d[i];
  }
  return trim(out);
}

std::vector<std::string> flags_of(const std::string& f) {
  std::vector<std::string> out;
  const std::string t = trim(f);
  if (t.empty()) return out;
  if (t.find(',') == std::string::npos && t != "pause" && t != "edit" && t != "display" &&
      t != "truncate" && t != "noclear" && t != "makemenu" && t != "setenv") {
    // The old form strings first letters together: "pe" is pause and edit.
    for (char c : t) {
      switch (c) {
        case 'p': out.emplace_back("pause"); break;
        case 'e': out.emplace_back("edit"); break;
        case 'd': out.emplace_back("display"); break;
        case 't': out.emplace_back("truncate"); break;
        case 'n': out.emplace_back("noclear"); break;
        case 'm': out.emplace_back("makemenu"); break;
        case 's': out.emplace_back("setenv"); break;
        default: out.emplace_back(1, c); break;
      }
    }
    return out;
  }
  for (std::string_view flag : split(t, ",")) out.push_back(trim(std::string(flag)));
  return out;
}

class Importer {
 public:
  bool read_file(const std::string& path, int depth, std::string* error) {
    const auto text = read_whole_file(path);
    if (!text) {
      *error = "cannot read " + path;
      return false;
    }
    return read_text(*text, path, depth, error);
  }

  // Joins continued lines, skips blanks and comments and passes each complete line to command. It
  // returns false only when a file named by a read line cannot be read.
  bool read_text(const std::string& text, const std::string& origin, int depth,
                 std::string* error) {
    const std::string name = fs::path(origin).filename().string();
    int number = 0;
    std::string pending;
    int pending_line = 0;
    for (std::string_view piece : split(text, "\n")) {
      std::string line(piece);
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Notes cite the line where a continued command starts, not the one where it ends.
      if (pending.empty())
        pending_line = number;
      else
        line.erase(0, line.find_first_not_of(" \t") == std::string::npos
                          ? line.size()
                          : line.find_first_not_of(" \t"));
      // A single backslash at the end continues the line, while a double one does not. The next
      // line loses its leading blanks, so "ls \" followed by "  -l" becomes "ls -l".
      if (!line.empty() && line.back() == '\\' &&
          (line.size() < 2 || line[line.size() - 2] != '\\')) {
        line.pop_back();
        pending += line;
        continue;
      }
      pending += line;
      const std::string whole = trim(pending);
      pending.clear();
      // This looks at the joined line, so a comment ending in a backslash takes the next line with
      // it.
      if (whole.empty() || whole[0] == '#') continue;
      if (!command(whole, name + ":" + std::to_string(pending_line), origin, depth, error))
        return false;
    }
    return true;
  }

  std::string toml() const {
    std::string out = "# Imported from a pdmenu rc file by vrxset import-pdmenu.\n";
    if (!comments_.empty()) {
      out += "# Without an equivalent here, left out:\n";
      for (const std::string& c : comments_) out += "#   " + c + "\n";
    }
    out += "\n[set]\n";
    for (size_t m = 0; m < menus_.size(); ++m) write_menu(out, m);
    return out;
  }

 private:
  void note(const std::string& where, const std::string& what) {
    comments_.push_back(where + ": " + what);
  }

  // Returning true means carry on, also for lines that were only noted. A false result comes only
  // from a file that could not be read.
  bool command(const std::string& line, const std::string& where, const std::string& origin,
               int depth, std::string* error) {
    const std::string keyword = trim(line.substr(0, line.find(':')));
    // An open group accepts only its own exec lines and its end. Since menu and read lines are
    // turned away too, the current menu cannot change before the group is added to it.
    if (group_ && keyword != "exec" && keyword != "endgroup") {
      note(where, keyword + " inside a group");
      return true;
    }
    if (keyword == "menu") return start_menu(fields(line, 4), where), true;
    if (keyword == "read") return read_in(fields(line, 2), where, origin, depth, error);
    if (keyword == "title" || keyword == "color" || keyword == "preproc") {
      note(where, line);
      return true;
    }
    // Exec, show and group lines need a menu to go into, and add indexes menus_ with current_. The
    // keywords handled above work without one.
    if (current_ < 0) {
      note(where, line + " (outside any menu)");
      return true;
    }
    if (keyword == "exec")
      exec(fields(line, 4), where);
    else if (keyword == "show")
      show(fields(line, 4), where);
    else if (keyword == "group")
      start_group(fields(line, 2), where);
    else if (keyword == "endgroup")
      end_group(where);
    else
      note(where, line);  // nop, exit, helptext, remove and the unknown
    return true;
  }

  void start_menu(const std::vector<std::string>& f, const std::string& where) {
    const std::string id = f.size() > 1 ? trim(f[1]) : "";
    auto it = ids_.find(id);
    if (it == ids_.end()) {
      it = ids_.emplace(id, static_cast<int>(menus_.size())).first;
      menus_.push_back({id, "", "", {}});
    }
    current_ = it->second;
    Menu& m = menus_[static_cast<size_t>(current_)];
    if (f.size() > 2 && !trim(f[2]).empty())
      m.title = fit(trim(unescaped(f[2])), kTitleWidth, where, "title");
    if (f.size() > 3 && !trim(f[3]).empty())
      m.help = fit(trim(unescaped(f[3])), kHelpWidth, where, "help");
  }

  bool read_in(const std::vector<std::string>& f, const std::string& where,
               const std::string& origin, int depth, std::string* error) {
    const std::string file = f.size() > 1 ? trim(f[1]) : "";
    // The depth limit ends a chain of files that read each other. Reaching it leaves a note and
    // the import goes on.
    if (depth >= kMaxReadDepth) {
      note(where, "read:" + file + " (files read in too deep)");
      return true;
    }
    fs::path p = file;
    // A relative path is tried from the current directory first and then beside the file that
    // names it.
    if (p.is_relative() && !fs::exists(p)) p = fs::path(origin).parent_path() / file;
    return read_file(p.string(), depth + 1, error);
  }

  // Shortens by characters, not bytes, and leaves a note when something was lost.
  std::string fit(const std::string& s, size_t width, const std::string& where, const char* what) {
    if (characters(s) <= width) return s;
    note(where, std::string(what) + " cut to " + std::to_string(width) + " characters");
    return cut(s, width);
  }

  // The command text of an exec line; sets `tag` from its first
  // ~TITLE:DEFAULT~ when `edit` is set.
  struct Command {
    std::string text, script;
    std::string prompt, offered;
    bool has_prompt = false;
  };
  Command command_text(const std::string& raw, bool edit, const std::string& where) {
    Command c;
    int tags = 0;
    bool in_quotes = false;  // inside "..." of the shell line
    for (size_t i = 0; i < raw.size(); ++i) {
      const char ch = raw[i];
      if (ch == '\\' && i + 1 < raw.size() && (raw[i + 1] == ':' || raw[i + 1] == '~')) {
        c.text += raw[++i];
        c.script += raw[i];
      } else if (ch == '~' && edit) {
        const size_t close = find_tag_end(raw, i + 1);
        if (close == std::string::npos) {
          c.text += ch;
          continue;
        }
        const std::string tag = raw.substr(i + 1, close - i - 1);
        const size_t colon = tag.find(':');
        const std::string title = trim(tag.substr(0, colon));
        const std::string offered = colon == std::string::npos ? "" : tag.substr(colon + 1);
        if (++tags == 1) {
          c.has_prompt = true;
          c.prompt = fit(title, kPromptWidth, where, "prompt");
          c.offered = fit(offered, kLastArgsWidth, where, "offered text");
          c.text += "%1";
          // The answer's text in place of the tag, as pdmenu puts it.
          c.script += in_quotes ? "$*" : "\"$@\"";
        } else {
          note(where, "a second ~" + title + "~ prompt; its offered text stands in the command");
          c.text += percent(offered);
          c.script += offered;
        }
        i = close;
      } else if (ch == '%') {
        c.text += "%%";
        c.script += ch;
      } else {
        if (ch == '"' && (i == 0 || raw[i - 1] != '\\')) in_quotes = !in_quotes;
        c.text += ch;
        c.script += ch;
      }
    }
    return c;
  }

  // Skips whatever follows a backslash, so an escaped tilde does not close the tag.
  static size_t find_tag_end(const std::string& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size())
        ++i;
      else if (s[i] == '~')
        return i;
    }
    return std::string::npos;
  }

  static std::string percent(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
  }

  // Adds exec line `f` to `item` (a new item, or the open group).
  bool add_exec(Item& item, const std::vector<std::string>& f, const std::string& where) {
    const std::vector<std::string> flags =
        f.size() > 2 ? flags_of(f[2]) : std::vector<std::string>{};
    bool pause = false, edit = false;
    for (const std::string& fl : flags) {
      if (fl == "pause" || fl == "display" || fl == "truncate")
        pause = true;
      else if (fl == "edit")
        edit = true;
      else if (fl == "makemenu" || fl == "setenv") {
        note(where, "exec with " + fl + " (" + (f.size() > 1 ? description(f[1]) : "") + ")");
        return false;
      } else if (fl == "noclear") {
        note(where, "the noclear flag (the screen is left as the command leaves it)");
      } else {
        note(where, "the flag " + fl);
      }
    }
    Command c = command_text(f.size() > 3 ? f[3] : "", edit, where);
    if (c.has_prompt) {
      if (item.arguments.empty()) {
        item.arguments = c.prompt;
        item.last_arguments = c.offered;
      } else {
        note(where, "a second argument prompt in one group; %1 answers the first");
      }
    }
    if (!item.command.empty()) item.command += "\n", item.script += "\n";
    item.command += trim(c.text);
    item.script += trim(c.script);
    if (pause) item.command += "\npause", item.script += "\npause";
    return true;
  }

  void exec(const std::vector<std::string>& f, const std::string& where) {
    if (group_) {
      // The result does not matter inside a group: a command left out drops only itself.
      add_exec(*group_, f, where);
      return;
    }
    Item item;
    item.text = fit(f.size() > 1 ? description(f[1]) : "", kNameWidth, where, "text");
    item.kind = "command";
    if (add_exec(item, f, where)) add(item, where);
  }

  void show(const std::vector<std::string>& f, const std::string& where) {
    Item item;
    item.text = fit(f.size() > 1 ? description(f[1]) : "", kNameWidth, where, "text");
    item.kind = "submenu";
    item.submenu_id = f.size() > 3 ? trim(f[3]) : "";
    add(item, where);
  }

  void start_group(const std::vector<std::string>& f, const std::string& where) {
    group_ = Item{};
    group_->text = fit(f.size() > 1 ? description(f[1]) : "", kNameWidth, where, "text");
    group_->kind = "command";
    // Kept so that a note about adding the finished group cites its first line.
    group_where_ = where;
  }

  void end_group(const std::string& where) {
    if (!group_) {
      note(where, "endgroup without group");
      return;
    }
    add(*group_, group_where_);
    group_.reset();
  }

  // Items beyond the limit are noted, not stored. A valid current_ is assumed, which command makes
  // sure of.
  void add(const Item& item, const std::string& where) {
    Menu& m = menus_[static_cast<size_t>(current_)];
    if (m.items.size() >= static_cast<size_t>(kMaxItems)) {
      note(where, "more than 99 items in menu " + m.id + ": " + item.text);
      return;
    }
    m.items.push_back(item);
  }

  void write_menu(std::string& out, size_t m) const {
    const Menu& menu = menus_[m];
    out += "\n[[menu]]\nnumber = " + std::to_string(m + 1) + "\n";
    out += "title = " + quoted(menu.title.empty() ? menu.id : menu.title) + "\n";
    for (const Item& i : menu.items) {
      if (i.kind == "submenu" && !ids_.contains(i.submenu_id)) {
        out += "\n# show:" + i.text + " opens menu " + i.submenu_id + ", which the file lacks\n";
        continue;
      }
      out += "\n[[menu.item]]\ntext = " + quoted(i.text) + "\n";
      if (!menu.help.empty()) out += "help = " + quoted(menu.help) + "\n";
      out += "kind = \"" + i.kind + "\"\n";
      if (i.kind == "submenu") {
        out += "submenu = " + std::to_string(ids_.at(i.submenu_id) + 1) + "\n";
        continue;
      }
      // Several lines: one shell script, whose lines share one shell.
      const bool lines = i.command.find('\n') != std::string::npos;
      out += "command = " + quoted(lines ? "#!/bin/sh\n" + i.script + "\n" : i.command) + "\n";
      if (!i.arguments.empty()) out += "arguments = " + quoted(i.arguments) + "\n";
      if (!i.last_arguments.empty()) out += "last_arguments = " + quoted(i.last_arguments) + "\n";
    }
  }

  // Menus are only appended, never moved or removed, so the indexes in ids_ and current_ stay
  // valid.
  std::vector<Menu> menus_;
  std::map<std::string, int> ids_;
  // Index of the menu that takes new items, -1 until the first menu line.
  int current_ = -1;
  // Holds a value only between a group line and its endgroup.
  std::optional<Item> group_;
  std::string group_where_;
  std::vector<std::string> comments_;
};

}  // namespace

std::optional<std::string> import_pdmenu(const std::string& path, std::string* error) {
  Importer im;
  if (!im.read_file(path, 0, error)) return std::nullopt;
  return im.toml();
}

// `origin` names the text in notes and gives the directory for relative read lines; it is not
// opened itself.
std::optional<std::string> import_pdmenu_text(const std::string& text, const std::string& origin,
                                              std::string* error) {
  Importer im;
  if (!im.read_text(text, origin, 0, error)) return std::nullopt;
  return im.toml();
}

}  // namespace qv::vrxset
