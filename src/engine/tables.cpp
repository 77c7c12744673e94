// The table engine: work areas, opening, navigation, field access, updates.
#include "engine/tables.h"

#include <stdexcept>

#include "engine/ntx_index.h"
#include "engine/table_errors.h"
#include "platform/ascii.h"
#include "platform/trim.h"
#include "runtime/failure.h"

namespace qv {

struct Tables::Area {
  int number = 0;
  std::unique_ptr<DbfTable> table;
  std::vector<std::unique_ptr<NtxIndex>> indexes;  // the first controls the order
  std::string alias;
  uint32_t recno = 0;
  bool eof = false, bof = false, found = false;
  std::string pos_key;  // controlling key of the current record
  uint32_t locked = 0;  // record held by RLOCK (shared access)

  NtxIndex* order() { return indexes.empty() ? nullptr : indexes.front().get(); }
  uint32_t count() const { return table->record_count(); }
};

namespace {

size_t base_start(std::string_view name) {
  const size_t slash = name.find_last_of("\\/:");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// `name` with `ext` added when its last component has no extension.
std::string with_extension(std::string_view name, std::string_view ext) {
  std::string out(name);
  if (name.find('.', base_start(name)) == std::string_view::npos) out += ext;
  return out;
}

// `name` with its extension replaced by `ext`.
std::string replace_extension(std::string_view name, std::string_view ext) {
  const size_t dot = name.find('.', base_start(name));
  return std::string(name.substr(0, dot)) + std::string(ext);
}

std::string alias_of(std::string_view name) {
  std::string_view base = name.substr(base_start(name));
  return ascii_upper(base.substr(0, base.find('.')));
}

[[noreturn]] void undefined(std::string name) {
  throw Failure(FailureKind::kUndefinedIdentifier, "_1", {Value(std::move(name))});
}

KeyFieldLookup lookup_for(const std::string& alias, int number, const dbf::Header& h) {
  return [alias, number, &h](std::string_view a, std::string_view name) -> std::optional<KeyField> {
    if (!a.empty() && !ascii_iequals(a, alias) &&
        !(a.size() == 1 && ascii_upper(a[0]) - 'A' + 1 == number))
      return std::nullopt;
    const dbf::Field* f = h.find(name);
    if (!f) return std::nullopt;
    return KeyField{static_cast<size_t>(f - h.fields.data()), f->type, f->width, f->decimals};
  };
}

}  // namespace

Tables::Tables(DosFs& fs, RuntimeStatus& status, DateSource today)
    : fs_(fs), status_(status), today_(std::move(today)) {
  for (int i = 1; i <= kWorkAreas; ++i) {
    areas_[static_cast<size_t>(i)] = std::make_unique<Area>();
    area(i).number = i;
  }
}

Tables::~Tables() {
  try {
    close_all();
  } catch (...) {
    // Records and headers were written as they changed; nothing is lost.
  }
}

Tables::Area& Tables::area() { return area(current_); }
const Tables::Area& Tables::area() const { return area(current_); }

Tables::Area& Tables::require_table(std::string_view what) {
  Area& a = area();
  if (!a.table)
    throw Failure(FailureKind::kDatabaseRequired)
        .detail(std::string(what) + " with no table in use");
  return a;
}

void Tables::select(int number) {
  if (number == 0) {
    for (int i = 1; i <= kWorkAreas; ++i)
      if (!area(i).table) {
        current_ = i;
        return;
      }
  }
  if (number >= 1 && number <= kWorkAreas) current_ = number;
}

std::optional<int> Tables::area_of(std::string_view alias) const {
  if (alias.size() == 1) {
    const char c = ascii_upper(alias[0]);
    if (c >= 'A' && c <= 'J') return c - 'A' + 1;
  }
  for (int i = 1; i <= kWorkAreas; ++i)
    if (area(i).table && ascii_iequals(area(i).alias, alias)) return i;
  return std::nullopt;
}

bool Tables::select(std::string_view alias) {
  auto n = area_of(alias);
  if (!n) return false;
  current_ = *n;
  return true;
}

bool Tables::used() const { return area().table != nullptr; }
std::string Tables::alias() const { return area().alias; }

std::string Tables::resolve_host(std::string_view model, const std::string& tried) {
  auto host = fs_.find(tried);
  if (!host) raise_open_error(status_, model, tried, 2);
  return *host;
}

void Tables::use(std::string_view name, const std::vector<std::string>& indexes) {
  close_area();
  status_.dos_error = 0;
  status_.net_error = false;
  if (trim(name).empty()) return;
  const std::string tried = with_extension(name, ".DBF");
  DbfTable::Names names;
  names.name = tried;
  names.host = resolve_host("USE", tried);
  names.memo_name = replace_extension(tried, ".DBT");
  names.find_memo = [&] { return fs_.find(names.memo_name); };
  const Access access = exclusive_ ? Access::kExclusive : Access::kShared;
  Area& a = area();
  a.table = DbfTable::open(names, access, status_, today_);
  a.alias = alias_of(tried);
  try {
    for (const std::string& ix : indexes) open_index(a, ix, "SET INDEX");
  } catch (...) {
    close_area();
    throw;
  }
  go_top();
}

void Tables::close_area() {
  Area& a = area();
  a.indexes.clear();
  std::unique_ptr<DbfTable> table = std::move(a.table);
  a.alias.clear();
  a.recno = 0;
  a.eof = a.bof = a.found = false;
  a.pos_key.clear();
  a.locked = 0;
  if (table) table->close();
}

void Tables::open_index(Area& a, std::string_view name, std::string_view model) {
  status_.dos_error = 0;
  const std::string tried = with_extension(name, ".NTX");
  const std::string host = resolve_host(model, tried);
  const Access access = a.table->shared() ? Access::kShared : Access::kExclusive;
  a.indexes.push_back(NtxIndex::open(host, tried, access, status_,
                                     lookup_for(a.alias, a.number, a.table->header()), model));
  a.indexes.back()->bound_records(*a.table);
}

void Tables::index_on(std::string_view key, std::string_view name, const std::string& host_path) {
  Area& a = require_table("INDEX ON");
  status_.dos_error = 0;
  const std::string tried = with_extension(name, ".NTX");
  auto host = host_path.empty() ? fs_.place(tried) : std::optional<std::string>(host_path);
  if (!host) raise_open_error(status_, "INDEX ON", tried, 3);
  a.indexes.clear();
  const Access access = a.table->shared() ? Access::kShared : Access::kExclusive;
  const KeyFieldLookup lookup = lookup_for(a.alias, a.number, a.table->header());
  NtxIndex::build(*a.table, key, lookup, *host, tried, status_);
  a.indexes.push_back(NtxIndex::open(*host, tried, access, status_, lookup, "INDEX ON"));
  a.indexes.back()->bound_records(*a.table);
  go_top();
}

void Tables::set_index(const std::vector<std::string>& names) {
  Area& a = require_table("SET INDEX");
  a.indexes.clear();
  for (const std::string& n : names) open_index(a, n, "SET INDEX");
  go_top();
}

void Tables::before_move(Area& a) {
  a.table->refresh_count();
  a.found = false;
}

bool Tables::visible(Area& a, uint32_t recno) {
  if (recno > a.count()) {
    a.table->refresh_count();
    // An index entry for a record the table does not have.
    if (recno > a.count())
      throw Failure(FailureKind::kIndexFileCorrupted)
          .detail(a.order()->name() + ": entry for record " + std::to_string(recno) +
                  " of a table with " + std::to_string(a.count()));
  }
  return !deleted_ || !a.table->deleted(recno);
}

void Tables::position(Area& a, uint32_t recno) {
  a.recno = recno;
  a.eof = recno < 1 || recno > a.count();
  a.bof = false;
  a.pos_key.clear();
  if (NtxIndex* ix = a.order(); ix && !a.eof) {
    const auto& cur = ix->current();
    a.pos_key = ix->key_of(a.table->record(recno), a.table->header());
    // Reached through an index entry: the record must be the one its key
    // names, or the menus would show and run another record than the key
    // promises (keys swapped, one record twice, a key edited elsewhere).
    if (cur && cur->recno == recno && cur->key != a.pos_key)
      throw Failure(FailureKind::kIndexFileCorrupted)
          .detail(ix->name() + ": the key of record " + std::to_string(recno) +
                  " does not match its entry");
  }
}

void Tables::to_eof(Area& a) {
  a.recno = a.count() + 1;
  a.eof = true;
  a.pos_key.clear();
}

void Tables::sync_cursor(Area& a) {
  NtxIndex* ix = a.order();
  const auto& cur = ix->current();
  if (cur && cur->recno == a.recno && cur->key == a.pos_key) return;
  if (ix->locate(a.pos_key, a.recno)) return;
  // The record's key changed under us (another opener): find it by its key now.
  a.pos_key = ix->key_of(a.table->record(a.recno), a.table->header());
  ix->locate(a.pos_key, a.recno);
}

// The one scan for the next visible record: from where `from` says, in
// the direction it implies, passes over the records that DELETED hides and
// positions on the first one it leaves visible. False, with nothing
// positioned, when there is none.
bool Tables::move_to_visible(Area& a, From from) {
  const bool forward = from == From::kTop || from == From::kAfter;
  if (a.order()) return settle_index(a, forward, start_index(a, from));
  return settle_records(a, start_record(a, from), forward);
}

// Moves the index cursor to where `from` says; false past either end.
bool Tables::start_index(Area& a, From from) {
  NtxIndex* ix = a.order();
  if (from == From::kAfter || from == From::kBefore) sync_cursor(a);
  switch (from) {
    case From::kTop: return ix->first();
    case From::kBottom: return ix->last();
    case From::kAfter: return ix->next();
    case From::kBefore: return ix->prev();
  }
  return false;
}

// The record number where `from` says, in record order (0 or the count + 1
// past either end).
uint32_t Tables::start_record(const Area& a, From from) {
  if (from == From::kTop) return 1;
  if (from == From::kBottom) return a.count();
  return from == From::kAfter ? a.recno + 1 : a.recno - 1;
}

// From where the index cursor stands, passes over records that DELETED
// hides; positions on the first visible one, or reports none.
bool Tables::settle_index(Area& a, bool forward, bool found_any) {
  NtxIndex* ix = a.order();
  const uint64_t bound = ix->entry_bound();
  uint64_t steps = 0;
  while (found_any && ix->current() && !visible(a, ix->current()->recno)) {
    // A sound index has no more entries than its pages hold.
    if (++steps > bound)
      throw Failure(FailureKind::kIndexFileCorrupted).detail(ix->name() + ": walk without end");
    found_any = forward ? ix->next() : ix->prev();
  }
  if (!found_any || !ix->current()) return false;
  position(a, ix->current()->recno);
  return true;
}

// The same in record order, from record `recno` on.
bool Tables::settle_records(Area& a, uint32_t recno, bool forward) {
  for (uint32_t r = recno; r >= 1 && r <= a.count(); forward ? ++r : --r) {
    if (!visible(a, r)) continue;
    position(a, r);
    return true;
  }
  return false;
}

void Tables::go_top() { go_end(From::kTop); }
void Tables::go_bottom() { go_end(From::kBottom); }

// The first or last visible record; the phantom record, with BOF as well,
// when there is none.
void Tables::go_end(From from) {
  Area& a = area();
  if (!a.table) return;
  before_move(a);
  if (!move_to_visible(a, from)) to_eof(a);
  a.bof = a.eof;
}

void Tables::go_to(uint32_t recno) {
  Area& a = area();
  if (!a.table) return;
  before_move(a);
  if (recno < 1 || recno > a.count())
    to_eof(a);
  else
    position(a, recno);
}

void Tables::skip(long n) {
  Area& a = area();
  if (!a.table) return;
  before_move(a);
  a.bof = false;
  for (long i = 0; i < n && !a.eof; ++i) skip_forward(a);
  for (long i = 0; i > n; --i)
    if (!skip_back(a)) break;
}

// One record on; past the last visible one, the phantom record.
void Tables::skip_forward(Area& a) {
  if (!move_to_visible(a, From::kAfter)) to_eof(a);
}

// One record back: from the phantom record to the last one. False when it
// stops, with nothing visible at all, or before the first record, which
// stays current with BOF set.
bool Tables::skip_back(Area& a) {
  if (a.eof) {
    go_bottom();
    return !a.eof;
  }
  const uint32_t here = a.recno;
  if (move_to_visible(a, From::kBefore) && a.recno != here) return true;
  position(a, here);
  a.bof = true;
  return false;
}

bool Tables::seek(const Value& key) {
  Area& a = area();
  if (!a.table) return false;
  before_move(a);
  NtxIndex* ix = a.order();
  if (!ix) {
    to_eof(a);
    return false;
  }
  const std::string text = ix->search_text(key);
  if (settle_index(a, true, ix->seek(text))) {
    const std::string& found = ix->current()->key;
    if (found.compare(0, text.size(), text) == 0 && text.size() <= found.size()) {
      a.found = true;
      a.bof = false;
      return true;
    }
  }
  to_eof(a);
  return false;
}

bool Tables::eof() const { return area().table && area().eof; }
bool Tables::bof() const { return area().table && area().bof; }
bool Tables::found() const { return area().table && area().found; }

uint32_t Tables::recno() const {
  const Area& a = area();
  if (!a.table) return 0;
  return a.eof ? a.count() + 1 : a.recno;
}

uint32_t Tables::reccount() const { return area().table ? area().count() : 0; }

bool Tables::is_deleted() const {
  const Area& a = area();
  if (!a.table || a.eof) return false;
  return a.table->deleted(a.recno);
}

Value Tables::field(std::string_view name) {
  Area& a = require_table("field access");
  const dbf::Field* f = a.table->header().find(name);
  if (!f) undefined(std::string(name));
  const uint32_t r = a.eof ? a.count() + 1 : a.recno;
  return a.table->value(*f, a.table->record(r));
}

Value Tables::field(std::string_view alias, std::string_view name) {
  auto n = area_of(alias);
  if (!n) undefined(std::string(alias) + "->" + std::string(name));
  // A missing field of another area is named with its alias (B->TITLE).
  if (const Area& other = area(*n); other.table && !other.table->header().find(name))
    undefined(std::string(alias) + "->" + std::string(name));
  const int keep = current_;
  current_ = *n;
  try {
    Value v = field(name);
    current_ = keep;
    return v;
  } catch (...) {
    current_ = keep;
    throw;
  }
}

bool Tables::has_field(std::string_view name) const {
  const Area& a = area();
  return a.table && a.table->header().find(name) != nullptr;
}

void Tables::replace(std::string_view name, const Value& v) {
  Area& a = require_table("REPLACE");
  const dbf::Field* f = a.table->header().find(name);
  if (!f) undefined(std::string(name));
  if (a.table->shared() && (a.locked == 0 || a.locked != a.recno))
    throw Failure(FailureKind::kLockRequired);
  if (a.eof) return;  // the phantom record takes no values
  const dbf::Header& h = a.table->header();
  std::vector<std::string> old_keys;
  for (auto& ix : a.indexes) old_keys.push_back(ix->key_of(a.table->record(a.recno), h));
  a.table->write_field(a.recno, *f, v);
  for (size_t i = 0; i < a.indexes.size(); ++i) {
    const std::string now = a.indexes[i]->key_of(a.table->record(a.recno), h);
    if (now == old_keys[i]) continue;
    a.indexes[i]->remove(old_keys[i], a.recno);
    a.indexes[i]->insert(now, a.recno);
    if (i == 0) a.pos_key = now;
  }
}

void Tables::append_blank() {
  Area& a = require_table("APPEND BLANK");
  status_.net_error = false;
  const uint32_t recno = a.table->append_blank();
  if (recno == 0) {
    status_.net_error = true;
    return;
  }
  if (a.table->shared()) {
    if (a.locked && a.locked != recno) a.table->unlock(a.locked);
    a.locked = recno;
  }
  const std::string& rec = a.table->record(recno);
  for (auto& ix : a.indexes) ix->insert(ix->key_of(rec, a.table->header()), recno);
  a.found = false;
  position(a, recno);
}

void Tables::delete_record() {
  Area& a = require_table("DELETE");
  if (a.table->shared() && a.locked != a.recno) throw Failure(FailureKind::kLockRequired);
  if (!a.eof) a.table->set_deleted(a.recno, true);
}

bool Tables::rlock() {
  Area& a = require_table("RLOCK");
  if (!a.table->shared()) return true;
  if (a.eof) return false;
  if (a.locked == a.recno) return true;
  if (!a.table->try_lock(a.recno)) return false;
  if (a.locked) a.table->unlock(a.locked);
  a.locked = a.recno;
  return true;
}

void Tables::unlock() {
  Area& a = area();
  if (a.table && a.locked) a.table->unlock(a.locked);
  a.locked = 0;
}

void Tables::create(std::string_view name, const std::vector<dbf::FieldDef>& fields) {
  status_.dos_error = 0;
  std::string why;
  auto header = dbf::make_header(fields, &why);
  if (!header) throw std::invalid_argument("table " + std::string(name) + ": " + why);
  const std::string tried = with_extension(name, ".DBF");
  const std::string memo = replace_extension(tried, ".DBT");
  auto host = fs_.place(tried);
  if (!host) raise_open_error(status_, "CREATE", tried, 3);
  std::string memo_host;
  if (header->has_memo()) {
    auto m = fs_.place(memo);
    if (!m) raise_open_error(status_, "CREATE", memo, 3);
    memo_host = *m;
  }
  DbfTable::create(*host, tried, memo_host, memo, *header, status_, today_());
}

void Tables::close_all() {
  const int keep = current_;
  std::exception_ptr first;
  for (int i = 1; i <= kWorkAreas; ++i) {
    if (!area(i).table) continue;
    current_ = i;
    try {
      close_area();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  current_ = keep;
  if (first) std::rethrow_exception(first);
}

}  // namespace qv
