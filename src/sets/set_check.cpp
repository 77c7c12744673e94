// The set check: tables, menus, indexes and settings, one fault a line.
#include "sets/set_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "engine/dbf_table.h"
#include "formats/corrupt.h"
#include "formats/dbt.h"
#include "formats/memvar.h"
#include "formats/ntx.h"
#include "formats/ntx_tree.h"
#include "formats/number_text.h"
#include "platform/ascii.h"
#include "platform/host_dirs.h"
#include "platform/host_file.h"
#include "platform/split.h"
#include "platform/trim.h"
#include "runtime/failure.h"
#include "sets/live_version.h"
#include "sets/publics.h"
#include "sets/record_fields.h"
#include "sets/records.h"
#include "sets/script_check.h"
#include "sets/set_reader.h"
#include "sets/set_tables.h"

namespace qv {
namespace {

constexpr size_t kMaxItems = 99;
constexpr size_t kMaxPrompt = 69;  // an item text with its leading blank
constexpr size_t kMaxTitle = 70;
constexpr size_t kMaxHelp = 70;
constexpr size_t kIndexLinesShown = 20;
constexpr int kMaxColour = 255;
constexpr int kDosSharingViolation = 32;
constexpr double kMaxMenu =
    static_cast<double>(largest_whole(record_field(kItemFields, "MENUNUMBER")));

// A whole number in its digits, any other one as a number with a decimal;
// the range is tested first, since a number beyond a long long's cannot be
// converted to one (a damaged field can hold any digits).
std::string number_text(double v) {
  if (std::abs(v) < 1e15 && v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
  return number_digits(v, 1);
}

std::string item_key(const ItemRecord& r) {
  return fixed_text(r.MENUNUMBER, 6, 0) + fixed_text(r.ITEMNUMBER, 4, 1);
}
std::string title_key(const TitleRecord& r) { return fixed_text(r.MENUNUMBER, 6, 0); }

std::string failure_text(const Failure& f) {
  if (!f.detail_text().empty()) return f.detail_text();
  std::string s = f.what();
  if (!f.operands().empty() && f.operands()[0].is_char()) s += ": " + f.operands()[0].chr();
  return s;
}

// Whether an N field's bytes are a number as written: blanks, then an
// optional sign, digits with at most one point, then blanks; or all blanks.
// The runner reads up to the first other byte and drops the rest.
bool well_formed_number(std::string_view b) {
  size_t i = b.find_first_not_of(' ');
  if (i == std::string_view::npos) return true;
  if (b[i] == '-' || b[i] == '+') ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < b.size() && b[i] != ' '; ++i) {
    if (b[i] == '.' && !point)
      point = true;
    else if (b[i] >= '0' && b[i] <= '9')
      ++digits;
    else
      return false;
  }
  return digits > 0 && b.find_first_not_of(' ', i) == std::string_view::npos;
}

// The bytes a field shows in a report: printable ones as they are.
std::string shown_bytes(std::string_view b) {
  std::string out;
  for (char c : b) {
    if (c >= ' ' && c < 127) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      out += buf;
    }
  }
  return out;
}

// The settings that hold colour attributes.
const std::set<std::string> kColourSettings = {
    "XGDATECLR", "XGENHCOMMC", "XGFRAMECLR", "XGSTDCOMMC", "XMENHCLR",   "XMFRAMECLR",
    "XMMENHCLR", "XMMFRAMECL", "XMMSTDCLR",  "XMSTDCLR",   "XMTITLECLR",
};

bool is_colour(double v) { return v >= 0 && v <= kMaxColour && v == std::floor(v); }

// The value byte of each logical record of a memory-variable file, in the
// order of its records of known types (what memvar::decode gives); 0 for
// the records of the other types.
std::vector<std::optional<uint8_t>> logical_bytes(std::string_view file) {
  constexpr size_t kHeader = 32;
  std::vector<std::optional<uint8_t>> out;
  size_t at = 0;
  while (file.size() - at >= kHeader) {
    const std::string_view h = file.substr(at, kHeader);
    at += kHeader;
    const char type = static_cast<char>(static_cast<uint8_t>(h[11]) & 0x7F);
    size_t need = 0;
    if (type == 'C')
      need = static_cast<uint8_t>(h[16]) | static_cast<size_t>(static_cast<uint8_t>(h[17])) << 8;
    else if (type == 'N' || type == 'D')
      need = 8;
    else if (type == 'L')
      need = 1;
    else
      continue;
    if (need > file.size() - at) break;
    out.push_back(type == 'L' ? std::optional<uint8_t>(static_cast<uint8_t>(file[at]))
                              : std::nullopt);
    at += need;
  }
  return out;
}

// A logical's byte as the runner takes it: 1 or 0 as it writes them, or a
// letter T, F, Y or N in either case.
bool readable_logical(uint8_t b) {
  return b == 0 || b == 1 || std::strchr("TtFfYyNn", b) != nullptr;
}

// The types a field may have for the runner to read it: a number from N, a
// text from C, and a memo's text from M or C (a character field read whole).
template <typename Record>
const char* readable_types(const RecordField<Record>& f) {
  if (f.number) return "N";
  return f.type == 'M' ? "CM" : "C";
}

// Builtins of the driver's batch interpreter and of the shell: no program
// on PATH stands behind them.
const std::set<std::string> kBuiltins = {
    "echo",  "rem",    "cls",   "cd",   "pause",  "choice2", "exit",    "set",   "export", "true",
    "false", "test",   "[",     ".",    "source", "exec",    "command", "read",  "printf", "unset",
    "umask", "ulimit", "alias", "type", "wait",   "trap",    "shift",   "eval",  "if",     "for",
    "while", "until",  "case",  "then", "do",     "done",    "fi",      "esac",  "{",      "}",
    "!",     ":",      "cd..",  "pwd",  "kill",   "jobs",    "times",   "local",
};

class Checker {
 public:
  Checker(std::string dir, CheckOptions opts) : dir_(std::move(dir)), opts_(std::move(opts)) {}

  std::vector<SetFault> run() {
    std::optional<SetTableFile> items = open("vrx.dbf");
    std::optional<SetTableFile> titles = open("vrxtitle.dbf");
    if (!items || !titles) return std::move(out_);
    check_fields(*items, kItemFields);
    check_fields(*titles, kTitleFields);
    // One walk over the items: memo faults are reported at once, what the
    // later checks find is kept for its place in the report, and the items
    // leave only what the checks across records need.
    std::vector<SetFault> item_numbers, title_numbers, item_faults;
    std::vector<ItemFacts> facts;
    for (uint32_t recno = 1; recno <= items->header().record_count; ++recno) {
      if (items->deleted(recno)) continue;
      deferred(item_numbers, [&] { check_numbers(*items, recno); });
      const ItemRecord r =
          items->item(recno, [&](uint32_t n, const std::string& field, const std::string& why) {
            fault("vrx.dbf", n, field + ": " + why + " (" + items->memo_name() + ")");
          });
      deferred(item_faults, [&] { check_item(recno, r); });
      facts.push_back({item_key(r), recno, r.MENUNUMBER, r.ITEMNUMBER,
                       r.ITEMTYPE == static_cast<double>(kSubmenuItem), r.SUBMENUNUM});
    }
    std::vector<LiveRecord<TitleRecord>> title_recs;
    for (uint32_t recno = 1; recno <= titles->header().record_count; ++recno) {
      if (titles->deleted(recno)) continue;
      deferred(title_numbers, [&] { check_numbers(*titles, recno); });
      title_recs.push_back({recno, titles->title(recno)});
    }
    read_as_the_runner(*items);
    read_as_the_runner(*titles);
    check_memo_file(*items);
    check_memo_file(*titles);
    for (auto* later : {&item_numbers, &title_numbers, &item_faults})
      out_.insert(out_.end(), later->begin(), later->end());
    check_menus(facts, title_recs);
    check_titles(title_recs);
    check_index(*items, "vrx.ntx", kItemKey, [&](uint32_t recno) {
      return items->deleted(recno) ? item_key(deleted_record<ItemRecord>(*items, recno))
                                   : item_key_of(items->menu_and_item(recno));
    });
    check_index(*titles, "vrxtitle.ntx", kTitleKey, [&](uint32_t recno) {
      if (titles->deleted(recno)) return title_key(deleted_record<TitleRecord>(*titles, recno));
      TitleRecord t;
      t.MENUNUMBER = titles->menu_and_item(recno).first;
      return title_key(t);
    });
    check_settings();
    return std::move(out_);
  }

 private:
  void add(const std::string& file, int64_t record, std::string what, FaultLevel level) {
    out_.push_back({file, record, std::move(what), level});
  }
  void fault(const std::string& file, int64_t record, std::string what) {
    // What is found after the runner's own reading never hides its faults.
    if (!deferring_) faulted_.insert({file, record});
    add(file, record, std::move(what), FaultLevel::kFault);
  }
  void warn(const std::string& file, int64_t record, std::string what) {
    add(file, record, std::move(what), FaultLevel::kWarning);
  }

  // What `check` reports meanwhile goes to `later`, for its place in the
  // report.
  template <typename Check>
  void deferred(std::vector<SetFault>& later, Check check) {
    std::swap(out_, later);
    deferring_ = true;
    check();
    deferring_ = false;
    std::swap(out_, later);
  }

  // What the checks across items need of one item.
  struct ItemFacts {
    std::string key;  // in the index
    uint32_t recno;
    double menu, number;
    bool opens;  // a submenu item
    double submenu;
  };

  static std::string item_key_of(std::pair<double, double> menu_and_item) {
    ItemRecord r;
    r.MENUNUMBER = menu_and_item.first;
    r.ITEMNUMBER = menu_and_item.second;
    return item_key(r);
  }

  std::optional<SetTableFile> open(const std::string& file) {
    try {
      return std::optional<SetTableFile>(std::in_place, dir_, file);
    } catch (const Failure& f) {
      const bool missing = !find_in_dir(dir_, file);
      add(file, 0, missing ? "missing" : "cannot be read: " + failure_text(f),
          FaultLevel::kUnreadable);
    } catch (const std::exception& e) {
      add(file, 0, std::string("cannot be read: ") + e.what(), FaultLevel::kUnreadable);
    }
    return std::nullopt;
  }

  // Opens the table with the runner's own table engine and reads every
  // record and field through it: whatever it refuses is a fault of that
  // record (a record already faulted for the same reason is not repeated).
  void read_as_the_runner(const SetTableFile& t) {
    const auto host = find_in_dir(dir_, t.name());
    if (!host) return;
    const bool has_memo = t.header().has_memo();
    const auto memo_host = has_memo ? find_in_dir(dir_, t.memo_name()) : std::nullopt;
    RuntimeStatus status;
    std::unique_ptr<DbfTable> table;
    try {
      table = DbfTable::open({*host, t.name(), t.memo_name(), [&] { return memo_host; }},
                             Access::kShared, status, system_today);
    } catch (const Failure& f) {
      if (status.dos_error == kDosSharingViolation)
        warn(t.name(), 0, "open in a runner; read without the runner's table engine");
      else
        fault(t.name(), 0, "the runner cannot open it: " + failure_text(f));
      return;
    }
    for (uint32_t recno = 1; recno <= table->record_count(); ++recno) {
      try {
        const std::string rec = table->record(recno);
        if (rec[0] == '*') continue;
        for (const dbf::Field& f : table->header().fields) table->value(f, rec);
      } catch (const Failure& f) {
        if (!faulted_.contains({t.name(), static_cast<int64_t>(recno)}))
          fault(t.name(), recno, "the runner cannot read it: " + failure_text(f));
      }
    }
  }

  // The memo file's block size, where the file states one (bytes 20 and
  // 21 of block 0): the runner reads blocks of 512 bytes only.
  void check_memo_file(const SetTableFile& t) {
    const std::string head = t.memo_head(22);
    if (head.size() < 22) return;
    const unsigned size =
        static_cast<uint8_t>(head[20]) | static_cast<unsigned>(static_cast<uint8_t>(head[21])) << 8;
    if (size != 0 && size != dbt::kBlockSize)
      fault(t.memo_name(), 0,
            "blocks of " + std::to_string(size) + " bytes; the runner reads memo blocks of " +
                std::to_string(dbt::kBlockSize));
  }

  // Number fields of the live records whose bytes are no number as written
  // ("    1x"): the runner reads the digits before the junk.
  void check_numbers(const SetTableFile& t, uint32_t recno) {
    const std::string rec(t.record(recno));
    for (const dbf::Field& f : t.header().fields) {
      if (f.type != 'N') continue;
      const std::string_view b = std::string_view(rec).substr(f.offset, f.width);
      if (!well_formed_number(b))
        fault(t.name(), recno,
              f.name + " \"" + shown_bytes(b) + "\" is no number (the runner reads " +
                  number_text(parse_number(b)) + ")");
    }
  }

  template <typename Record, size_t N>
  void check_fields(const SetTableFile& t, const RecordField<Record> (&fields)[N]) {
    for (const dbf::Field& f : t.header().fields)
      if (!std::strchr("CNDLM", f.type) || f.type == 0)
        fault(t.name(), 0,
              "field " + f.name + " has type " + printable(f.type) +
                  ", which the runner cannot read");
    for (const RecordField<Record>& r : fields) {
      const dbf::Field* f = t.header().find(r.name);
      if (!f)
        fault(t.name(), 0, std::string("no field ") + r.name + ", which the runner reads");
      else if (!std::strchr(readable_types(r), f->type) || f->type == 0)
        fault(t.name(), 0,
              std::string("field ") + r.name + " is of type " + printable(f->type) +
                  "; the runner reads it as " + (r.number ? "a number" : "text"));
    }
  }

  static std::string printable(char c) {
    if (c > ' ' && c < 127) return std::string(1, c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(c));
    return buf;
  }

  void check_item(uint32_t recno, const ItemRecord& r) {
    {
      if (r.MENUNUMBER < 1 || r.MENUNUMBER > kMaxMenu || r.MENUNUMBER != std::floor(r.MENUNUMBER))
        fault("vrx.dbf", recno,
              "menu number " + number_text(r.MENUNUMBER) + " outside 1 to 999999");
      const int type = static_cast<int>(r.ITEMTYPE);
      if (r.ITEMTYPE != type || type < kCommandItem || type > kTextItem)
        fault("vrx.dbf", recno,
              "unknown item type " + number_text(r.ITEMTYPE) + ": picking the item does nothing");
      const size_t prompt = trim(r.NAME).size() + 1;
      if (prompt > kMaxPrompt)
        fault("vrx.dbf", recno,
              "item text of " + std::to_string(prompt) +
                  " characters with its leading blank; the menu window holds " +
                  std::to_string(kMaxPrompt));
      const size_t help = trim(r.HELPMSG).size();
      if (help > kMaxHelp)
        fault("vrx.dbf", recno,
              "help text of " + std::to_string(help) + " characters; the menu window holds " +
                  std::to_string(kMaxHelp));
      if (type == kCommandItem && trimmed_command(r.DOSCOMMAND).empty())
        warn("vrx.dbf", recno, "a command item without a command: picking it runs nothing");
      else if (type == kCommandItem && is_script(r.DOSCOMMAND))
        check_script(recno, r);
      else if (type == kCommandItem && opts_.check_commands)
        check_command(recno, r.DOSCOMMAND);
    }
  }

  // Items in key order: menu number, item number, then record order.
  static std::vector<const ItemFacts*> key_order(const std::vector<ItemFacts>& items) {
    std::vector<const ItemFacts*> order;
    order.reserve(items.size());
    for (const ItemFacts& i : items) order.push_back(&i);
    std::stable_sort(order.begin(), order.end(),
                     [](const ItemFacts* a, const ItemFacts* b) { return a->key < b->key; });
    return order;
  }

  void check_menus(const std::vector<ItemFacts>& items,
                   const std::vector<LiveRecord<TitleRecord>>& titles) {
    std::map<double, size_t> counts;
    std::map<double, int64_t> first_title;
    std::set<double> opened;
    for (const auto& t : titles) first_title.emplace(t.record.MENUNUMBER, t.recno);
    for (const ItemFacts& i : items)
      if (i.opens) opened.insert(i.submenu);
    // Numbering within each menu, in key order.
    const auto order = key_order(items);
    double menu = -1;
    size_t place = 0;
    for (const ItemFacts* i : order) {
      if (i->menu != menu) menu = i->menu, place = 0;
      ++place;
      ++counts[menu];
      if (place == kMaxItems + 1)
        fault("vrx.dbf", i->recno, "menu " + number_text(menu) + " has more than 99 items");
      if (i->number != static_cast<double>(place))
        fault("vrx.dbf", i->recno,
              "item number " + number_text(i->number) + " in place " + std::to_string(place) +
                  " of menu " + number_text(menu) +
                  ": items must be numbered 1, 2, ... without gaps");
    }
    for (const ItemFacts& i : items) {
      if (!i.opens) continue;
      if (!first_title.contains(i.submenu))
        fault("vrx.dbf", i.recno,
              "opens menu " + number_text(i.submenu) + ", which has no title record");
      // An empty menu is shown as one (" Empty menu - Press Esc "), and the
      // editor makes one for every new submenu: worth a warning only.
      if (!counts.contains(i.submenu))
        warn("vrx.dbf", i.recno, "opens menu " + number_text(i.submenu) + ", which has no items");
    }
    if (!first_title.contains(1)) fault("vrxtitle.dbf", 0, "no title record for the top menu 1");
    if (!counts.contains(1)) warn("vrx.dbf", 0, "the top menu 1 has no items");
    // Menus that no item opens, on their title record, else their first item.
    std::set<double> reported;
    for (const auto& [m, recno] : first_title)
      if (m != 1 && !opened.contains(m) && reported.insert(m).second)
        fault("vrxtitle.dbf", recno, "menu " + number_text(m) + " is opened by no item");
    for (const ItemFacts* i : order) {
      const double m = i->menu;
      if (m != 1 && !opened.contains(m) && reported.insert(m).second)
        fault("vrx.dbf", i->recno, "menu " + number_text(m) + " is opened by no item");
    }
  }

  void check_titles(const std::vector<LiveRecord<TitleRecord>>& titles) {
    std::set<double> seen;
    for (const auto& [recno, r] : titles) {
      if (r.MENUNUMBER < 1 || r.MENUNUMBER > kMaxMenu || r.MENUNUMBER != std::floor(r.MENUNUMBER))
        fault("vrxtitle.dbf", recno,
              "menu number " + number_text(r.MENUNUMBER) + " outside 1 to 999999");
      if (!seen.insert(r.MENUNUMBER).second)
        fault("vrxtitle.dbf", recno,
              "a second title record for menu " + number_text(r.MENUNUMBER) + ", never shown");
      for (const RecordField<TitleRecord>& f : kTitleFields) {
        if (!f.number || std::string_view(f.name) == "MENUNUMBER") continue;
        const double v = r.*(f.number);
        if (!is_colour(v))
          fault("vrxtitle.dbf", recno,
                std::string(f.name) + " " + number_text(v) + " is no colour attribute (0 to " +
                    std::to_string(kMaxColour) + ")");
      }
      const size_t len = trim(r.TITLE).size();
      if (len > kMaxTitle)
        fault("vrxtitle.dbf", recno,
              "title of " + std::to_string(len) + " characters; the menu window holds " +
                  std::to_string(kMaxTitle));
    }
  }

  template <typename Record>
  static Record deleted_record(const SetTableFile& t, uint32_t recno) {
    Record r;
    if (const dbf::Field* f = t.header().find("MENUNUMBER"); f && f->type == 'N')
      r.MENUNUMBER = parse_number(t.record(recno).substr(f->offset, f->width));
    if constexpr (std::is_same_v<Record, ItemRecord>) {
      if (const dbf::Field* f = t.header().find("ITEMNUMBER"); f && f->type == 'N')
        r.ITEMNUMBER = parse_number(t.record(recno).substr(f->offset, f->width));
    }
    return r;
  }

  static std::string squeeze(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return ascii_lower(s);
  }

  // A full walk of the index: header, every page once, every record once,
  // keys in order and equal to their records' keys.
  void check_index(const SetTableFile& t, const std::string& file, const char* expression,
                   const std::function<std::string(uint32_t)>& key_of) {
    const auto host = find_in_dir(dir_, file);
    if (!host) {
      fault(file, 0, "missing (the runner builds it only when it can write the set)");
      return;
    }
    const auto bytes = read_whole_file(*host);
    if (!bytes) {
      fault(file, 0, "cannot be read");
      return;
    }
    size_t shown = 0, more = 0;
    auto problem = [&](int64_t record, std::string what) {
      if (shown < kIndexLinesShown) {
        fault(file, record, std::move(what));
        ++shown;
      } else {
        ++more;
      }
    };
    try {
      const ntx::Header h =
          ntx::parse_header(std::string_view(*bytes).substr(0, ntx::kPageSize), bytes->size());
      if (squeeze(h.expression) != squeeze(expression)) {
        fault(file, 0,
              "key expression \"" + h.expression + "\", the runner's is \"" + expression + "\"");
        return;
      }
      std::vector<ntx::Entry> entries;
      walk_index(*bytes, h, entries);
      std::vector<uint8_t> seen(t.header().record_count + 1u, 0);
      const std::string* last = nullptr;
      for (const ntx::Entry& e : entries) {
        if (last && e.key < *last) problem(e.recno, "key \"" + e.key + "\" out of order");
        last = &e.key;
        if (e.recno > t.header().record_count) {
          problem(0, "names record " + std::to_string(e.recno) + ", past the last record");
          continue;
        }
        if (seen[e.recno]++) {
          problem(e.recno, "holds the record twice");
          continue;
        }
        const std::string want = key_of(e.recno);
        if (want != e.key)
          problem(e.recno, "stale: key \"" + e.key + "\" where the record gives \"" + want + "\"");
      }
      for (uint32_t n = 1; n <= t.header().record_count; ++n)
        if (!seen[n]) problem(n, "stale: the record is missing from the index");
    } catch (const formats::Corrupt& c) {
      fault(file, 0, std::string("damaged: ") + c.what());
    }
    if (more) fault(file, 0, "and " + std::to_string(more) + " more faults like these");
  }

  // Entries in tree order; damage (a page twice, leaves at different
  // depths, a bad page) throws formats::Corrupt.
  static void walk_index(const std::string& bytes, const ntx::Header& h,
                         std::vector<ntx::Entry>& out) {
    std::set<uint64_t> pages;
    int leaf_depth = -1;
    std::function<void(uint64_t, int)> visit = [&](uint64_t offset, int depth) {
      if (!ntx::valid_page_offset(offset, bytes.size()))
        formats::corrupt(formats::FileKind::kIndex, offset, "page outside the file");
      if (!pages.insert(offset).second || depth > 64)
        formats::corrupt(formats::FileKind::kIndex, offset,
                         "page reached twice: a loop in the tree");
      const ntx::Page p = ntx::decode_page(std::string_view(bytes).substr(offset, ntx::kPageSize),
                                           h, offset, bytes.size());
      if (p.leaf()) {
        if (leaf_depth < 0) leaf_depth = depth;
        if (leaf_depth != depth)
          formats::corrupt(formats::FileKind::kIndex, offset, "leaves at different depths");
      }
      for (size_t i = 0; i <= p.n(); ++i) {
        if (!p.leaf()) visit(p.child[i], depth + 1);
        if (i < p.n()) out.push_back({std::string(p.key(i, h.key_size)), p.recno[i]});
      }
    };
    visit(h.root, 0);
  }

  void check_settings() {
    const auto host = find_in_dir(dir_, "settings.dat");
    if (!host) return;
    const auto bytes = read_whole_file(*host);
    if (!bytes) {
      fault("settings.dat", 0, "cannot be read");
      return;
    }
    const memvar::Decoded d = memvar::decode(*bytes);
    if (d.cut_short) warn("settings.dat", 0, "the last value is cut short; it is ignored");
    Publics probe;
    const std::vector<memvar::Record> initial = default_settings("");
    const auto logicals = logical_bytes(*bytes);
    long n = 0;
    for (const memvar::Record& r : d.records) {
      ++n;
      const SettingAccess* a = find_setting(r.name);
      if (!a) continue;
      const size_t at = static_cast<size_t>(n - 1);
      if (r.type == memvar::Type::kLogical && at < logicals.size() && logicals[at] &&
          !readable_logical(*logicals[at])) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", *logicals[at]);
        fault("settings.dat", n,
              r.name + " holds the logical byte " + byte +
                  ", which is none of T, F, Y, N, 1, 0: a damaged value");
        continue;
      }
      if (r.type == memvar::Type::kNumeric && kColourSettings.contains(r.name) &&
          !is_colour(r.number)) {
        fault("settings.dat", n,
              r.name + " " + number_text(r.number) + " is no colour attribute (0 to " +
                  std::to_string(kMaxColour) + ")");
        continue;
      }
      // Settings that start as logical false are saved that way by the runner.
      const bool as_initial = std::any_of(initial.begin(), initial.end(), [&](const auto& i) {
        return i.name == r.name && i.type == r.type;
      });
      if (!as_initial && !a->set(probe, record_value(r)))
        warn("settings.dat", n, r.name + " holds a value of the wrong kind; it is ignored");
    }
  }

  static Value record_value(const memvar::Record& r) {
    switch (r.type) {
      case memvar::Type::kCharacter: return Value(r.text);
      case memvar::Type::kNumeric: return Value(Numeric{r.number, r.width, r.decimals});
      case memvar::Type::kLogical: return Value(r.logical);
      case memvar::Type::kDate: break;
    }
    return Value();
  }

  static std::string trimmed_command(const std::string& text) {
    std::string out;
    for (char c : text)
      if (!std::strchr(" \t\r\n\x1a", c)) out += c;
    return out;
  }

  // One word of a command line from `at`: up to a blank outside quotes;
  // `raw` as written, `plain` without its quotes.
  struct Word {
    std::string raw, plain;
    bool quoted = false;
  };
  static Word next_word(std::string_view line, size_t& at) {
    Word w;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    char quote = 0;
    for (; at < line.size(); ++at) {
      const char c = line[at];
      if (!quote && (c == ' ' || c == '\t')) break;
      w.raw += c;
      if (quote && c == quote) {
        quote = 0;
      } else if (!quote && (c == '"' || c == '\'')) {
        quote = c;
        w.quoted = true;
      } else {
        w.plain += c;
      }
    }
    return w;
  }

  static bool is_assignment(const std::string& raw) {
    const size_t eq = raw.find('=');
    if (eq == 0 || eq == std::string::npos) return false;
    for (size_t i = 0; i < eq; ++i) {
      const char c = raw[i];
      if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
            (i > 0 && std::isdigit(static_cast<unsigned char>(c)))))
        return false;
    }
    return true;
  }

  // The program a batch line starts, after NAME=value prefixes and
  // without its quotes; empty when the line runs none.
  static std::string program_of(std::string_view line) {
    size_t at = 0;
    Word w = next_word(line, at);
    while (is_assignment(w.raw)) w = next_word(line, at);
    if (w.quoted) return w.plain;
    return w.plain.substr(0, w.plain.find_first_of(";&|<>("));
  }

  // Every line of a batch text: a program word that is none of the
  // driver's own commands and is not found on PATH is warned of, once.
  void check_command(uint32_t recno, const std::string& text) {
    std::set<std::string> warned;
    for (std::string_view piece : split(text, "\r\n\x1a")) {
      std::string line(trim(piece));
      if (!line.empty() && line[0] == '@')
        line = std::string(trim(std::string_view(line).substr(1)));
      const std::string word = program_of(line);
      if (word.empty()) continue;
      const std::string low = ascii_lower(word);
      if (kBuiltins.contains(low) || interpreter_builtin(low) ||
          (low.size() == 2 && low[1] == ':') || low.find('=') != std::string::npos ||
          low.find('%') != std::string::npos || low.find('$') != std::string::npos ||
          low.rfind("echo.", 0) == 0)
        continue;
      if (!on_path(word) && warned.insert(word).second)
        warn("vrx.dbf", recno, "command \"" + word + "\" is not found on PATH");
    }
  }

  // A script: read by its own shell (never run), and warned of batch
  // parameters, which a script does not expand.
  void check_script(uint32_t recno, const ItemRecord& r) {
    const std::string at =
        "menu " + number_text(r.MENUNUMBER) + ", item " + number_text(r.ITEMNUMBER) + ": ";
    if (const std::string p = batch_parameter_in(r.DOSCOMMAND); !p.empty())
      warn("vrx.dbf", recno,
           at + p + " in a script is left as it stands; a script reads its arguments as $1 to $9");
    const std::string interpreter = script_interpreter(r.DOSCOMMAND);
    if (opts_.check_commands && (interpreter.empty() || !on_path(interpreter)))
      warn("vrx.dbf", recno, at + "the script's interpreter \"" + interpreter + "\" is not found");
    const auto shell = syntax_shell(r.DOSCOMMAND);
    if (!shell) return;
    const auto problem = script_syntax(*shell, r.DOSCOMMAND);
    if (!problem) return;
    std::string what = at;
    if (problem->line > 0) what += "script line " + std::to_string(problem->line) + ": ";
    what += problem->what;
    if (problem->fault)
      fault("vrx.dbf", recno, what);
    else
      warn("vrx.dbf", recno, what);
  }

  bool on_path(const std::string& word) const {
    if (command_is_path(word)) return runnable_file(word);
    std::string path;
    if (opts_.path)
      path = *opts_.path;
    else if (const char* env = std::getenv("PATH"))
      path = env;
    const char separator[2] = {path_list_separator(), 0};
    for (std::string_view dir : split(path, separator))
      if (runnable_file((dir.empty() ? "." : std::string(dir)) + "/" + word)) return true;
    return false;
  }

  std::string dir_;
  CheckOptions opts_;
  std::vector<SetFault> out_;
  std::set<std::pair<std::string, int64_t>> faulted_;
  bool deferring_ = false;
};

}  // namespace

std::string SetFault::line() const {
  std::string s = level == FaultLevel::kWarning ? "warning: " : "";
  s += file;
  if (record > 0) s += " record " + std::to_string(record);
  return s + ": " + what;
}

std::vector<SetFault> check_menu_set(const std::string& set_dir, const CheckOptions& options) {
  std::error_code ec;
  if (!std::filesystem::is_directory(set_dir, ec))
    return {{set_dir, 0, "not a set directory", FaultLevel::kUnreadable}};
  // A set published by pointer is checked in its live version.
  const LiveVersion live = live_version(set_dir);
  if (live.kind == LiveVersion::Kind::kBad)
    return {{set_dir, 0, live.why, FaultLevel::kUnreadable}};
  return Checker(live.kind == LiveVersion::Kind::kPointed ? live.dir : set_dir, options).run();
}

int check_status(const std::vector<SetFault>& faults) {
  int status = 0;
  for (const SetFault& f : faults) {
    if (f.level == FaultLevel::kUnreadable) return 2;
    if (f.level == FaultLevel::kFault) status = 1;
  }
  return status;
}

}  // namespace qv
