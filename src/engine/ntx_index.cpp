// One open index file, and the bulk build of INDEX ON.
#include "engine/ntx_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/table_errors.h"
#include "platform/file_io.h"
#include "platform/host_file.h"
#include "runtime/failure.h"

namespace qv {

class FilePageStore : public ntx::PageStore {
 public:
  FilePageStore(TableFile& file, const std::string& name, RuntimeStatus& status)
      : size_(file.opened_size()), file_(file), name_(name), status_(status) {}
  std::string read_page(uint64_t offset) override { return file_.read(offset, ntx::kPageSize); }
  void write_page(uint64_t offset, std::string_view bytes) override {
    if (!file_.write(offset, bytes)) raise_host_error(status_, "", name_, errno);
    size_ = std::max<uint64_t>(size_, offset + bytes.size());
  }
  void write_head(std::string_view head) override { write_page(0, head); }
  // The size is the file's when it was opened, kept up to date by our own
  // writes (and asked of the file again where another opener may have
  // grown it): a lookup in a cold page costs one read, not a read and a stat.
  uint64_t size() override { return size_; }
  uint64_t current_size() override {
    size_ = file_.size();
    return size_;
  }

 private:
  uint64_t size_;
  TableFile& file_;
  // Borrowed, like the file and the status, and must stay valid while the store is used; open()
  // therefore passes the index's own name_, not its parameter.
  const std::string& name_;
  RuntimeStatus& status_;
};

namespace {

// The raw field bytes of one record, for key expressions.
class RawRecord : public KeyRecord {
 public:
  // Both the record bytes and the header are borrowed, so the object must not outlive the buffer
  // it views.
  RawRecord(std::string_view rec, const dbf::Header& h) : rec_(rec), h_(h) {}
  std::string_view field(size_t i) const override {
    const dbf::Field& f = h_.fields[i];
    return rec_.substr(f.offset, f.width);
  }

 private:
  std::string_view rec_;
  const dbf::Header& h_;
};

// Keys of a bulk build: flat key bytes and record numbers, sorted through a
// permutation so that the keys themselves never move. Each entry of the
// permutation carries the key's first eight bytes as one big-endian number,
// so most comparisons are a single integer compare.
class KeyTable : public ntx::SortedKeys {
 public:
  explicit KeyTable(size_t key_size) : ks_(key_size) {}
  void reserve(size_t n) {
    keys_.reserve(n * ks_);
    order_.reserve(n);
  }
  // `key` must hold at least ks_ bytes, since that many are read; write_index brings each key to
  // that size first.
  void add(std::string_view key, uint32_t recno) {
    uint64_t prefix = 0;
    // Short keys are filled with zero bytes at the low end: "AB" with size 2 becomes
    // 0x4142000000000000. The unsigned cast makes bytes above 0x7F sort high, as memcmp does.
    for (size_t i = 0; i < 8; ++i)
      prefix = (prefix << 8) | (i < ks_ ? static_cast<uint8_t>(key[i]) : 0);
    // The id is the count before this push, which is also the key's position in keys_: its bytes
    // start at id * ks_.
    order_.push_back(Slot{prefix, static_cast<uint32_t>(order_.size()), recno});
    keys_.append(key.data(), ks_);
  }
  void sort() {
    const char* k = keys_.data();
    const size_t ks = ks_;
    const size_t rest = ks > 8 ? ks - 8 : 0;
    // Equal keys keep record order, the order a one-by-one insert gives.
    std::sort(order_.begin(), order_.end(), [k, ks, rest](const Slot& a, const Slot& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      // Equal prefixes settle the first eight bytes, so a 10-byte key has only its last two
      // compared here.
      if (rest) {
        const int c = std::memcmp(k + static_cast<size_t>(a.id) * ks + 8,
                                  k + static_cast<size_t>(b.id) * ks + 8, rest);
        if (c != 0) return c < 0;
      }
      // std::sort is not stable; the id, unique to each key, supplies the order of adding.
      return a.id < b.id;
    });
  }
  size_t count() const override { return order_.size(); }
  // `i` is a rank in the sorted order, mapped to the key's place through its id. The view points
  // into keys_, so a later add may invalidate it.
  std::string_view key(size_t i) const override {
    return std::string_view(keys_).substr(static_cast<size_t>(order_[i].id) * ks_, ks_);
  }
  uint32_t recno(size_t i) const override { return order_[i].recno; }

 private:
  struct Slot {
    uint64_t prefix;
    uint32_t id;
    uint32_t recno;
  };
  size_t ks_;
  std::string keys_;
  std::vector<Slot> order_;
};

// Pages written one after another through a large buffer.
class BufferedSink : public ntx::PageSink {
 public:
  explicit BufferedSink(HostFile& file) : file_(file) { buffer_.reserve(kBuffer); }
  void append(std::string_view page) override {
    buffer_ += page;
    if (buffer_.size() >= kBuffer) flush();
  }
  void flush() {
    if (!ok_ || buffer_.empty()) return;
    if (!file_.write_at(at_, buffer_)) {
      ok_ = false;
      err_ = errno;
      return;
    }
    at_ += buffer_.size();
    buffer_.clear();
  }
  bool ok() const { return ok_; }
  int error() const { return err_; }

 private:
  static constexpr size_t kBuffer = 1 << 20;
  HostFile& file_;
  // Starts one page in, leaving page 0 for the header, which can be written only once the root is
  // known.
  uint64_t at_ = ntx::kPageSize;
  std::string buffer_;
  bool ok_ = true;
  int err_ = 0;
};

struct KeyForm {
  uint16_t size = 0;
  uint16_t decimals = 0;
};

// Key size and decimals from the key of one record.
KeyForm key_form(const Value& v) {
  KeyForm f;
  if (v.is_char()) {
    f.size = static_cast<uint16_t>(std::min<size_t>(v.chr().size(), ntx::kMaxKeySize));
  } else if (v.is_numeric()) {
    // A number that carries no width gets a key of 10 characters.
    const int w = v.num().width > 0 ? v.num().width : 10;
    f.size = static_cast<uint16_t>(std::min(w, static_cast<int>(ntx::kMaxKeySize)));
    f.decimals = static_cast<uint16_t>(std::max(0, v.num().decimals));
  } else if (v.is_date()) {
    f.size = 8;
  } else {
    throw Failure(FailureKind::kExpressionError, "INDEX ON")
        .in_context("index key")
        .without_value()
        .detail("a key is text, a number or a date");
  }
  if (f.size == 0) throw Failure(FailureKind::kZeroLengthIndexKey);
  return f;
}

// Writes the whole index file to `file`.
void write_index(HostFile& file, DbfTable& table, const KeyExpr& expr, const std::string& name,
                 RuntimeStatus& status) {
  const dbf::Header& h = table.header();
  const std::string& first = table.record(1);
  const KeyForm form = key_form(expr.evaluate(RawRecord(first, h)));
  ntx::Header head = ntx::make_header(expr.text(), form.size, form.decimals);
  KeyTable keys(form.size);
  keys.reserve(table.record_count());
  std::string key;
  table.scan([&](uint32_t recno, std::string_view rec) {
    key.clear();
    const RawRecord record(rec, h);
    if (expr.append_text(record, key))
      key.resize(form.size, ' ');
    else
      key = key_text(expr.evaluate(record), form.size, form.decimals);
    keys.add(key, recno);
  });
  keys.sort();
  BufferedSink sink(file);
  head.root = ntx::build(head, keys, sink);
  sink.flush();
  const std::string page0 = ntx::encode_header(head);
  if (!sink.ok() || !file.write_at(0, page0))
    raise_host_error(status, "INDEX ON", name, sink.ok() ? errno : sink.error());
  if (!file.flush_data()) raise_host_error(status, "INDEX ON", name, errno);
}

}  // namespace

namespace {

// The record count of the table an index orders, refreshed from the file
// when asked anew (shared access).
class TableRecords : public ntx::RecordCount {
 public:
  explicit TableRecords(DbfTable& table) : table_(table) {}
  uint32_t known() override { return table_.record_count(); }
  uint32_t current() override {
    table_.refresh_count();
    return table_.record_count();
  }

 private:
  DbfTable& table_;
};

}  // namespace

// Defined here, where FilePageStore is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
NtxIndex::~NtxIndex() = default;

void NtxIndex::bound_records(DbfTable& table) {
  records_ = std::make_unique<TableRecords>(table);
  tree_->bound_records(records_.get());
}

std::unique_ptr<NtxIndex> NtxIndex::open(const std::string& host, const std::string& name,
                                         Access access, RuntimeStatus& status,
                                         const KeyFieldLookup& lookup, std::string_view model) {
  std::unique_ptr<NtxIndex> ix(new NtxIndex);
  ix->name_ = name;
  ix->status_ = &status;
  TableFile::OpenResult result;
  int err = 0;
  ix->file_ = TableFile::open(host, access, &result, &err);
  if (!ix->file_) {
    if (result == TableFile::OpenResult::kLocked) raise_open_error(status, model, name, 32);
    raise_host_error(status, model, name, err);
  }
  ix->store_ = std::make_unique<FilePageStore>(*ix->file_, ix->name_, status);
  try {
    ix->tree_ = std::make_unique<ntx::Tree>(*ix->store_, ntx::Tree::read_header(*ix->store_));
  } catch (const formats::Corrupt& c) {
    raise_damage(status, model, name, c);
  }
  ix->expr_.emplace(KeyExpr::compile(ix->tree_->header().expression, lookup, model));
  return ix;
}

void NtxIndex::build(DbfTable& table, std::string_view key_expression, const KeyFieldLookup& lookup,
                     const std::string& host, const std::string& name, RuntimeStatus& status) {
  const KeyExpr expr = KeyExpr::compile(key_expression, lookup, "INDEX ON");
  {
    // An index that another opener holds is not replaced under it.
    TableFile::OpenResult result;
    int err = 0;
    auto held = TableFile::open(host, Access::kExclusive, &result, &err);
    if (result == TableFile::OpenResult::kLocked) raise_open_error(status, "INDEX ON", name, 32);
  }
  remove_stale_temps_beside(host);
  std::string temp;
  auto file = HostFile::create_beside(host, &temp);
  if (!file) raise_host_error(status, "INDEX ON", name, errno);
  file->set_mode(default_file_mode());
  try {
    write_index(*file, table, expr, name, status);
  } catch (...) {
    file->close();
    remove_host_file(temp);
    throw;
  }
  file->close();
  if (!rename_over(temp, host)) {
    const int err = errno;
    remove_host_file(temp);
    raise_host_error(status, "INDEX ON", name, err);
  }
}

template <typename F>
auto NtxIndex::guarded(F&& f) -> decltype(f()) {
  try {
    // Inside the try, so that damage met while refreshing is reported like damage met by the
    // operation itself.
    before_use();
    return f();
  } catch (const formats::Corrupt& c) {
    raise_damage(*status_, "", name_, c);
  }
}

void NtxIndex::before_use() {
  if (file_->access() != Access::kShared) return;
  tree_->refresh(file_->read(0, ntx::kHeadSize));
}

// Must give the same bytes as write_index for the same record: Tables compares the result with
// index entries and removes old entries by it.
std::string NtxIndex::key_of(std::string_view record, const dbf::Header& table) const {
  const ntx::Header& h = tree_->header();
  const RawRecord raw(record, table);
  // A text key is put together in place (the engine works it out for every
  // record it reaches through the index).
  std::string key;
  if (expr_->append_text(raw, key)) {
    key.resize(h.key_size, ' ');
    return key;
  }
  return key_text(expr_->evaluate(raw), h.key_size, h.decimals);
}

std::string NtxIndex::search_text(const Value& v) const {
  // Left unpadded so that a partial key can match: "SM" finds "SMITH", since Tables::seek compares
  // only the length of the search text.
  if (v.is_char()) return v.chr();
  const ntx::Header& h = tree_->header();
  return key_text(v, h.key_size, h.decimals);
}

bool NtxIndex::first() {
  return guarded([&] { return tree_->first(); });
}
bool NtxIndex::last() {
  return guarded([&] { return tree_->last(); });
}
bool NtxIndex::next() {
  return guarded([&] { return tree_->next(); });
}
bool NtxIndex::prev() {
  return guarded([&] { return tree_->prev(); });
}
bool NtxIndex::seek(std::string_view v) {
  return guarded([&] { return tree_->seek(v); });
}
bool NtxIndex::locate(std::string_view k, uint32_t r) {
  return guarded([&] { return tree_->locate(k, r); });
}

void NtxIndex::insert(std::string_view key, uint32_t recno) {
  // Taken before guarded() refreshes the tree and held until the update ends; refreshing first
  // would let another opener change pages in between.
  const UpdateLock lock(*file_);
  guarded([&] { tree_->insert(key, recno); });
}

void NtxIndex::remove(std::string_view key, uint32_t recno) {
  const UpdateLock lock(*file_);
  guarded([&] { tree_->remove(key, recno); });
}

uint64_t NtxIndex::entry_bound() {
  // Deliberately generous: a page bound of 3 and max_keys of 10 give 4 * 11 = 44.
  // Tables::settle_index uses it to stop a walk that runs in circles.
  return (tree_->page_bound() + 1) * (tree_->header().max_keys + 1u);
}

}  // namespace qv
