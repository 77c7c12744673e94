// The TOML text of a set to its records, a piece of the file at a time:
// every key checked for its type, range and field width, every problem
// named with its line.
#include "tools/vrxset/toml_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>

#include "platform/trim.h"
#include "sets/records.h"
#include "tools/vrxset/colours.h"
#include "tools/vrxset/set_text.h"
#include "tools/vrxset/settings_names.h"

namespace qv::vrxset {
namespace {

// Turns TOML text into a menu set, or into a list of problems when anything in it is refused. The
// text is cut and parsed on threads, then one Reader takes the file-wide tables and hands the
// menus of each piece to a Reader of its own. Those readers write only their own state, and their
// results are joined in file order. Checks that need the whole file, such as duplicate numbers and
// submenu targets, follow the join. A refused value does not stop the walk, so one run can report
// many problems.
constexpr size_t kMaxProblems = 100;

// Large files are read a few pieces at a time, side by side: the text is
// cut before lines that are exactly "[[menu]]", and each of a few workers
// parses a piece, reads its menus into records and frees its document
// before it takes the next; the records of each piece are handed on in
// file order as soon as the pieces before it are, and the workers wait
// while a few pieces are read ahead, so the parsed form and the records of
// no more than a few pieces are held at once.
// A cut inside a multi-line string leaves the piece before it with an open
// string, which fails to parse; then, and whenever the pieces do not join
// into one document ([set] and [settings] stand in the first piece, only
// menus in the others), the whole text is parsed at once, which also gives
// a problem its true line.
constexpr size_t kPieceBytes = 128 << 10;

// The text is a view into the caller's buffer, which must outlive the piece. The first line counts
// from 1 in the whole file and turns the parser's line numbers back into file lines.
struct Piece {
  std::string_view text;
  long first_line = 1;
  toml::table table;
  bool ok = false;
};

size_t worker_count() { return std::max(1u, std::min(8u, std::thread::hardware_concurrency())); }

std::vector<Piece> cut_pieces(std::string_view text) {
  const size_t want = kPieceBytes;
  std::vector<Piece> pieces;
  size_t start = 0, at = 0;
  long line = 1, start_line = 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view l = trim(text.substr(at, end - at), kLineBlanks);
    if (l == "[[menu]]" && at - start >= want) {
      pieces.push_back({text.substr(start, at - start), start_line, {}, false});
      start = at;
      start_line = line;
    }
    at = end + 1;
    ++line;
  }
  pieces.push_back({text.substr(start), start_line, {}, false});
  return pieces;
}

void parse_piece(Piece& p) {
  try {
    p.table = toml::parse(p.text);
    p.ok = true;
  } catch (const toml::parse_error&) {
    p.ok = false;
  }
}

// Whether piece `i` fits the document: parsed, "menu" an array of tables,
// any other key in the first piece only.
bool piece_joins(const Piece& p, size_t i) {
  if (!p.ok) return false;
  for (const auto& [k, v] : p.table) {
    if (k.str() == "menu") {
      if (!v.is_array_of_tables()) return false;
    } else if (i != 0) {
      return false;
    }
  }
  return true;
}

// Stops the workers of a streamed read and waits for them, however the
// read ends.
struct Workers {
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  std::vector<std::thread> threads;
  ~Workers() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (auto& t : threads) t.join();
  }
};

class Reader {
 public:
  explicit Reader(std::string_view set_name, SetRecordSink* sink = nullptr)
      : set_name_(set_name), sink_(sink) {}

  TomlStreamResult read(std::string_view text) {
    std::vector<Piece> pieces = cut_pieces(text);
    if (pieces.size() > 1 && read_streamed(pieces)) return finish();
    Reader whole(set_name_, sink_);  // a fresh reader: this one may have read a part
    return whole.read_whole(text);
  }

 private:
  void problem(long line, std::string message) {
    // Problems past the limit are dropped, but the list is then not empty, so the tests for a
    // clean file still hold.
    if (problems_.size() < kMaxProblems) problems_.push_back({line, std::move(message)});
  }

  // Keys of `t` that are not in `known`.
  void unknown_keys(const toml::table& t, std::initializer_list<std::string_view> known,
                    const std::string& where) {
    for (const auto& [k, v] : t) {
      bool ok = false;
      for (auto n : known) ok = ok || k.str() == n;
      if (!ok) problem(line_of(v), "unknown key " + std::string(k.str()) + " in " + where);
    }
  }

  long line_of(const toml::node& n) const {
    return static_cast<long>(n.source().begin.line) + line_offset_;
  }

  TomlStreamResult read_whole(std::string_view text) {
    Piece whole{text, 1, {}, false};
    try {
      whole.table = toml::parse(text);
    } catch (const toml::parse_error& e) {
      problem(static_cast<long>(e.source().begin.line), std::string(e.description()));
      TomlStreamResult result;
      result.problems = std::move(problems_);
      return result;
    }
    read_heads(whole);
    if (sink_) sink_->begin(set_.tables.doscommand_memo);
    read_menus(whole.table);
    return finish();
  }

  // The pieces a few at a time: the first, for [set] and [settings], then
  // the others, each parsed, read into a reader of its own and freed by one
  // of a few workers; the readers joined in file order, their records
  // handed on and dropped as they come. False (with part of the set read
  // and handed on) when the pieces do not join into one document.
  bool read_streamed(std::vector<Piece>& pieces) {
    parse_piece(pieces[0]);
    if (!piece_joins(pieces[0], 0)) return false;
    read_heads(pieces[0]);
    if (sink_) sink_->begin(set_.tables.doscommand_memo);
    const size_t count = pieces.size(), workers = std::min(worker_count(), count);
    const size_t ahead = 2 * workers;  // pieces read before the one handed on
    std::vector<Reader> parts(count, Reader(set_name_));
    enum State : char { kWaiting, kRead, kApart };
    std::vector<State> state(count, kWaiting);
    size_t next = 0, handed_on = 0;
    Workers w;
    const auto work = [&] {
      for (;;) {
        size_t i;
        {
          std::unique_lock lock(w.mutex);
          if (w.stop || next >= count) return;
          i = next++;
          w.changed.wait(lock, [&] { return w.stop || i < handed_on + ahead; });
          if (w.stop) return;
        }
        if (i > 0) parse_piece(pieces[i]);
        const bool joins = piece_joins(pieces[i], i);
        if (joins) {
          Reader& part = parts[i];
          part.set_.tables.doscommand_memo = set_.tables.doscommand_memo;
          part.line_offset_ = pieces[i].first_line - 1;
          part.read_menus(pieces[i].table);
        }
        pieces[i].table = toml::table{};
        {
          std::lock_guard lock(w.mutex);
          state[i] = joins ? kRead : kApart;
        }
        w.changed.notify_all();
      }
    };
    for (size_t t = 0; t < workers; ++t) w.threads.emplace_back(work);
    for (size_t i = 0; i < count; ++i) {
      {
        std::unique_lock lock(w.mutex);
        w.changed.wait(lock, [&] { return state[i] != kWaiting; });
        if (state[i] == kApart) return false;
      }
      join(parts[i]);
      parts[i] = Reader(set_name_);
      {
        std::lock_guard lock(w.mutex);
        handed_on = i + 1;
      }
      w.changed.notify_all();
    }
    return true;
  }

  // [set] and [settings] of the document (in its first piece).
  void read_heads(const Piece& p) {
    line_offset_ = p.first_line - 1;
    unknown_keys(p.table, {"set", "settings", "menu"}, "the file");
    if (const toml::node* set = p.table.get("set")) {
      if (!set->is_table())
        problem(line_of(*set), "set must be a table: [set]");
      else
        read_set_table(*set->as_table());
    } else {
      problem(1, "no [set] table (it is required, and may be empty)");
    }
    if (const toml::node* s = p.table.get("settings")) {
      if (!s->is_table())
        problem(line_of(*s), "settings must be a table: [settings]");
      else
        read_settings(*s->as_table());
    }
  }

  // The checks across menus, the problems in file order, and the result.
  TomlStreamResult finish() {
    line_offset_ = 0;
    std::map<long long, long> numbers;  // menu number -> line of its [[menu]]
    for (const MenuNumber& n : menu_numbers_) {
      auto [it, fresh] = numbers.emplace(n.number, n.header_line);
      if (!fresh)
        problem(n.line, "menu " + std::to_string(n.number) + " is defined twice (first at line " +
                            std::to_string(it->second) + ")");
    }
    for (const auto& [menu, line, target] : submenus_)
      if (!numbers.contains(target))
        problem(line, "submenu " + std::to_string(target) +
                          " opens a menu that the file does not define");
    // Only a file that reads cleanly otherwise: a menu 1 whose number was
    // refused would show up here once more, as missing.
    if (problems_.empty()) top_menu(numbers);
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const SetProblem& a, const SetProblem& b) { return a.line < b.line; });
    TomlStreamResult result;
    result.doscommand_memo = set_.tables.doscommand_memo;
    result.settings = std::move(set_.settings);
    result.problems = std::move(problems_);
    return result;
  }

  // The runner starts at menu 1: menus without it show as one empty menu
  // without a title. (A file of no menus at all stays an empty set.)
  void top_menu(const std::map<long long, long>& numbers) {
    if (!numbers.empty() && !numbers.contains(1))
      problem(numbers.begin()->second,
              "no menu 1: the top menu, which the runner shows first, is required");
  }

  // A part read by a worker, after the parts before it: its problems and
  // what the checks across menus need are kept, its records handed on.
  void join(Reader& part) {
    auto append = [](auto& to, auto& from) {
      to.insert(to.end(), std::make_move_iterator(from.begin()),
                std::make_move_iterator(from.end()));
    };
    for (SetProblem& p : part.problems_) problem(p.line, std::move(p.message));
    append(menu_numbers_, part.menu_numbers_);
    append(submenus_, part.submenus_);
    for (TitleRecord& t : part.set_.tables.titles) hand_on(std::move(t));
    for (ItemRecord& r : part.set_.tables.items) hand_on(std::move(r));
  }

  // A record read: to the sink, while the file has no problem, or kept.
  template <typename Record>
  void hand_on(Record&& r) {
    if (!sink_) {
      if constexpr (std::is_same_v<std::decay_t<Record>, TitleRecord>)
        set_.tables.titles.push_back(std::forward<Record>(r));
      else
        set_.tables.items.push_back(std::forward<Record>(r));
    } else if (problems_.empty()) {
      sink_->add(r);
    }
  }

  void read_set_table(const toml::table& t) {
    unknown_keys(t, {"command_field"}, "[set]");
    if (const toml::node* n = t.get("command_field")) {
      const auto v = n->value<std::string>();
      if (v && *v == "memo")
        set_.tables.doscommand_memo = true;
      else if (v && *v == "character")
        set_.tables.doscommand_memo = false;
      else
        problem(line_of(*n), "command_field must be \"memo\" or \"character\"");
    }
  }

  // A text of at most `width` characters in CP437; nullopt after a problem.
  std::optional<std::string> text(const toml::node& n, const std::string& key, size_t width,
                                  bool one_line) {
    const toml::value<std::string>* str = n.as_string();
    if (!str) {
      problem(line_of(n), key + " must be a string");
      return std::nullopt;
    }
    const std::string& v = str->get();
    if (one_line && v.find_first_of("\r\n") != std::string::npos) {
      problem(line_of(n), key + " must be one line");
      return std::nullopt;
    }
    std::string why;
    auto bytes = to_cp437(v, &why);
    if (!bytes) {
      problem(line_of(n), key + ": " + why);
      return std::nullopt;
    }
    if (bytes->size() > width) {
      problem(line_of(n), key + ": text of " + std::to_string(bytes->size()) +
                              " characters is longer than its field (" + std::to_string(width) +
                              ")");
      return std::nullopt;
    }
    return bytes;
  }

  // A memo text: any length up to the limit, without the byte that ends memos.
  std::optional<std::string> memo(const toml::node& n, const std::string& key, size_t width) {
    auto bytes = text(n, key, width, false);
    // The converted bytes are searched, so an escaped control character 26 is found as well as the
    // arrow.
    if (bytes && bytes->find('\x1a') != std::string::npos) {
      problem(line_of(n), key +
                              ": the character \u2192 (byte 26) ends a stored text and cannot "
                              "stand in one");
      return std::nullopt;
    }
    return bytes;
  }

  std::optional<long long> whole(const toml::node& n, const std::string& key, long long low,
                                 long long high) {
    // The exact form does no conversion, so 3.0 is refused where 3 is accepted. Both bounds are
    // allowed values.
    const auto v = n.value_exact<int64_t>();
    if (!v) {
      problem(line_of(n), key + " must be a whole number");
      return std::nullopt;
    }
    if (*v < low || *v > high) {
      problem(line_of(n), key + " must be " + std::to_string(low) + " to " + std::to_string(high));
      return std::nullopt;
    }
    return *v;
  }

  std::optional<int> colour(const toml::node& n, const std::string& key) {
    // An integer is settled here, in range or not, so 300 gets the range message and not a second
    // one about colour strings.
    if (n.is_integer()) {
      auto v = whole(n, key, 0, 255);
      if (v) return static_cast<int>(*v);
      return std::nullopt;
    }
    if (const auto s = n.value_exact<std::string>()) {
      if (const auto c = parse_colour(*s)) return *c;
      problem(line_of(n), key + ": no such colour \"" + *s +
                              "\" (a number 0-255, or FG/BG with N B G BG R RB GR W, + and *)");
      return std::nullopt;
    }
    problem(line_of(n), key + " must be a colour: a number 0-255 or a string like \"W+/B\"");
    return std::nullopt;
  }

  void read_settings(const toml::table& t) {
    // Starts from the defaults and changes only the settings named in the file, so a key left out
    // keeps its default value.
    std::vector<memvar::Record> records = default_settings(std::string(set_name_));
    for (const auto& [k, v] : t) {
      const std::string key(k.str());
      const SettingName* s = find_setting_key(key);
      if (!s) {
        problem(line_of(v), "unknown key " + key + " in [settings]");
        continue;
      }
      for (memvar::Record& r : records)
        if (r.name == s->variable) set_setting(r, *s, v);
    }
    set_.settings = std::move(records);
  }

  // Sets the type of the record along with its value, since the default may be of another type.
  // When the value is refused the record stays as it was.
  void set_setting(memvar::Record& r, const SettingName& s, const toml::node& v) {
    const std::string key = s.key;
    switch (s.kind) {
      case SettingKind::kFlag:
        if (const auto b = v.value_exact<bool>()) {
          r.type = memvar::Type::kLogical;
          r.logical = *b;
        } else {
          problem(line_of(v), key + " must be true or false");
        }
        return;
      case SettingKind::kNumber:
        if (v.is_integer() || v.is_floating_point()) {
          r.type = memvar::Type::kNumeric;
          r.number = *v.value<double>();
          r.width = 10;
          r.decimals = 0;
        } else {
          problem(line_of(v), key + " must be a number");
        }
        return;
      case SettingKind::kColour:
        if (const auto c = colour(v, key)) {
          r.type = memvar::Type::kNumeric;
          r.number = *c;
        }
        return;
      case SettingKind::kMaybeText:
        // Only false is taken here; true falls through to the text case, which reports that a
        // string is needed.
        if (const auto b = v.value_exact<bool>(); b && !*b) {
          r.type = memvar::Type::kLogical;
          r.logical = false;
          return;
        }
        [[fallthrough]];
      case SettingKind::kText:
        if (auto t = text(v, key, memvar::kMaxText, false)) {
          r.type = memvar::Type::kCharacter;
          r.text = std::move(*t);
        }
        return;
    }
  }

  void read_menus(const toml::table& root) {
    const toml::node* menus = root.get("menu");
    if (!menus) return;
    const toml::array* list = menus->as_array();
    if (!list || !list->is_array_of_tables()) {
      problem(line_of(*menus), "menu must be written as [[menu]] tables");
      return;
    }
    for (const toml::node& m : *list) read_menu(*m.as_table());
  }

  void read_menu(const toml::table& m) {
    unknown_keys(m,
                 {"number", "title", "frame", "title_colour", "items", "highlight", "box_frame",
                  "box_text", "entry", "item"},
                 "[[menu]]");
    const long line = line_of(m);
    TitleRecord title = menu_title(0, "");
    std::optional<long long> number;
    if (const toml::node* n = m.get("number"))
      number = whole(*n, "number", 1, kMaxMenuNumber);
    else
      problem(line, "[[menu]] without number");
    if (number) {
      menu_numbers_.push_back({*number, line_of(*m.get("number")), line});
      title.MENUNUMBER = static_cast<double>(*number);
    }
    if (const toml::node* n = m.get("title")) {
      if (auto t = text(*n, "title", kTitleWidth, true)) title.TITLE = std::move(*t);
    } else {
      problem(line, "[[menu]] without title");
    }
    for (const ColourKey& c : kColourKeys)
      if (const toml::node* n = m.get(c.key))
        if (auto v = colour(*n, c.key)) title.*(c.field) = *v;
    hand_on(title);
    if (const toml::node* items = m.get("item")) {
      const toml::array* list = items->as_array();
      if (!list || !list->is_array_of_tables()) {
        problem(line_of(*items), "items must be written as [[menu.item]] tables");
        return;
      }
      if (list->size() > static_cast<size_t>(kMaxItems))
        problem(line_of(*list->get(kMaxItems)),
                "menu " + std::to_string(number.value_or(0)) + " has more than 99 items");
      int place = 0;
      for (const toml::node& i : *list) read_item(*i.as_table(), title.MENUNUMBER, ++place);
    }
  }

  void read_item(const toml::table& t, double menu, int place) {
    unknown_keys(t,
                 {"text", "help", "kind", "command", "arguments", "last_arguments", "password",
                  "submenu", "display", "text_width", "text_lines"},
                 "[[menu.item]]");
    const long line = line_of(t);
    ItemRecord r;
    r.MENUNUMBER = menu;
    r.ITEMNUMBER = place;
    auto get_text = [&](const char* key, size_t width, std::string& out) {
      if (const toml::node* n = t.get(key))
        if (auto v = text(*n, key, width, true)) out = std::move(*v);
    };
    if (!t.get("text")) problem(line, "[[menu.item]] without text");
    get_text("text", kNameWidth, r.NAME);
    get_text("help", kHelpWidth, r.HELPMSG);
    get_text("arguments", kPromptWidth, r.ARGPROMPT);
    get_text("last_arguments", kLastArgsWidth, r.LASTARGS);
    get_text("password", kPasswordWidth, r.PASSWORD);
    const size_t command_width = set_.tables.doscommand_memo ? kMemoLimit : kCharacterCommandWidth;
    if (const toml::node* n = t.get("command"))
      if (auto v = memo(*n, "command", command_width)) r.DOSCOMMAND = std::move(*v);
    if (const toml::node* n = t.get("display"))
      if (auto v = memo(*n, "display", kMemoLimit)) r.DISPLAYTEX = std::move(*v);
    if (const toml::node* n = t.get("submenu"))
      if (auto v = whole(*n, "submenu", 1, kMaxMenuNumber)) {
        r.SUBMENUNUM = static_cast<double>(*v);
        submenus_.push_back({menu, line_of(*n), *v});
      }
    const TextSize size = text_size(r.DISPLAYTEX);
    r.DTWIDTH = static_cast<double>(size.width);
    r.DTLINES = static_cast<double>(size.lines);
    if (const toml::node* n = t.get("text_width"))
      if (auto v = whole(*n, "text_width", 0, kMaxTextWidth)) r.DTWIDTH = static_cast<double>(*v);
    if (const toml::node* n = t.get("text_lines"))
      if (auto v = whole(*n, "text_lines", 0, kMaxTextLines)) r.DTLINES = static_cast<double>(*v);
    read_kind(t, r, line);
    hand_on(std::move(r));
  }

  void read_kind(const toml::table& t, ItemRecord& r, long line) {
    const toml::node* k = t.get("kind");
    if (!k) {
      problem(line, "[[menu.item]] without kind (\"command\", \"submenu\" or \"text\")");
      return;
    }
    const auto kind = k->value_exact<std::string>();
    // Uses the value of kind without a test, so it may be called only in the branches where kind
    // is known to be a string.
    auto need = [&](const char* key) {
      if (!t.get(key)) problem(line, std::string("a ") + *kind + " item needs " + key);
    };
    if (kind && *kind == "command") {
      r.ITEMTYPE = kCommandItem;
      need("command");
    } else if (kind && *kind == "submenu") {
      r.ITEMTYPE = kSubmenuItem;
      need("submenu");
    } else if (kind && *kind == "text") {
      r.ITEMTYPE = kTextItem;
      need("display");
      // Explicit sizes were already held to these limits, so this catches measured ones, such as a
      // line of 1000 characters without text_width.
      if (r.DTWIDTH > kMaxTextWidth || r.DTLINES > kMaxTextLines)
        problem(line, "display text too large for text_width (999) or text_lines (9999)");
    } else {
      problem(line_of(*k), "kind must be \"command\", \"submenu\" or \"text\"");
    }
  }

  struct MenuNumber {
    long long number;
    long line;         // of the number
    long header_line;  // of its [[menu]]
  };
  struct SubmenuRef {
    double menu;
    long line;
    long long target;
  };

  std::string_view set_name_;
  SetRecordSink* sink_ = nullptr;  // where records go; none: into set_
  long line_offset_ = 0;
  MenuSet set_;
  std::vector<SetProblem> problems_;
  std::vector<SubmenuRef> submenus_;
  std::vector<MenuNumber> menu_numbers_;
};

}  // namespace

// A CR LF ends a line and does not start another: "ab", CR LF, "cde" has two lines and width 3,
// while "ab", CR LF has one line. An empty text has none. After a last line without CR LF the
// position passes the end, which stops the loop.
TextSize text_size(std::string_view s) {
  TextSize size;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find("\r\n", at);
    if (end == std::string_view::npos) end = s.size();
    size.width = std::max(size.width, end - at);
    ++size.lines;
    at = end + 2;
  }
  return size;
}

TomlStreamResult stream_toml_set(std::string_view text, std::string_view set_name,
                                 SetRecordSink& sink) {
  return Reader(set_name, &sink).read(text);
}

namespace {

// The records as a whole set in memory.
class Collect : public SetRecordSink {
 public:
  explicit Collect(MenuSetDescription& tables) : tables_(tables) {}
  void begin(bool doscommand_memo) override {
    tables_ = MenuSetDescription{};
    tables_.doscommand_memo = doscommand_memo;
  }
  void add(const TitleRecord& t) override { tables_.titles.push_back(t); }
  void add(const ItemRecord& r) override { tables_.items.push_back(r); }

 private:
  MenuSetDescription& tables_;
};

}  // namespace

TomlSetResult read_toml_set(std::string_view text, std::string_view set_name) {
  MenuSet set;
  Collect collect(set.tables);
  TomlStreamResult r = stream_toml_set(text, set_name, collect);
  TomlSetResult result;
  result.problems = std::move(r.problems);
  if (!result.problems.empty()) return result;
  set.settings = std::move(r.settings);
  result.set = std::move(set);
  return result;
}

}  // namespace qv::vrxset
