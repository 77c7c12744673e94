// The menu set writer: both tables written a record at a time straight in
// the table layout, with their memo files, then the indexes built by the
// table engine.
#include "sets/set_builder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <thread>

#include "engine/dbf_table.h"
#include "engine/table_errors.h"
#include "engine/tables.h"
#include "formats/dbt.h"
#include "platform/dos_fs.h"
#include "platform/file_io.h"
#include "platform/host_file.h"
#include "runtime/failure.h"
#include "sets/record_fields.h"

namespace qv {
namespace {

// A file written front to back through a buffer, to a new file beside its
// name that is renamed into place once whole; until then, and when it
// fails, the name keeps what it held. The new file is removed when the
// object goes before it was put in place.
class NewFile {
 public:
  NewFile(DosFs& fs, const std::string& name) : name_(name), host_(place(fs, name)) {
    auto f = HostFile::create_beside(host_, &temp_);
    if (!f) fail(errno);
    file_.emplace(std::move(*f));
    if (!file_->set_mode(mode_for(host_))) fail(errno);
    buffer_.reserve(kBufferBytes);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (!file_) return;
    file_->close();
    remove_host_file(temp_);
  }

  uint64_t size() const { return written_ + buffer_.size(); }
  void append(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kBufferBytes) flush_buffer();
  }
  void append_zeros(uint64_t n) {
    for (; n > 0; --n) buffer_.push_back('\0');
    if (buffer_.size() >= kBufferBytes) flush_buffer();
  }

  // Puts `head` over the start of the file, flushes it to the disk and
  // renames it into place. A failure removes the old file as well, so that
  // no table is left beside a memo file of another version.
  void finish(std::string_view head) {
    flush_buffer();
    if (!file_->write_at(0, head) || !file_->flush_data()) fail(errno);
    const bool closed = file_->close();
    if (!closed) fail(errno);
    for (int attempt = 1;; ++attempt) {
      if (rename_over(temp_, host_)) break;
      const int err = errno ? errno : EIO;
      if (!refused_for_now(err) || attempt == kRenameAttempts) fail(err);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    file_.reset();
  }

 private:
  static constexpr size_t kBufferBytes = 256 << 10;
  // A file server that refuses to replace a file another handle has open
  // (SMB) may go on refusing for a moment after the handle is closed.
  static constexpr int kRenameAttempts = 50;
  static bool refused_for_now(int err) {
    return err == EBUSY || err == EACCES || err == EPERM || err == EEXIST;
  }

  void flush_buffer() {
    if (buffer_.empty()) return;
    if (!file_->write_at(written_, buffer_)) fail(errno);
    written_ += buffer_.size();
    buffer_.clear();
  }

  [[noreturn]] void fail(int err) {
    if (file_) {
      file_->close();
      file_.reset();
      remove_host_file(temp_);
    }
    remove_host_file(host_);
    RuntimeStatus status;
    raise_host_error(status, "CREATE", name_, err);
  }

  static std::string place(DosFs& fs, const std::string& name) {
    const auto host = fs.place(name);
    if (!host) {
      RuntimeStatus status;
      raise_open_error(status, "CREATE", name, 3);
    }
    return *host;
  }

  // The access of the file it replaces, or what a new file gets.
  static unsigned mode_for(const std::string& host) {
    std::error_code ec;
    const auto st = std::filesystem::status(host, ec);
    if (ec || !std::filesystem::is_regular_file(st)) return default_file_mode();
    return static_cast<unsigned>(st.permissions()) & 07777u;
  }

  std::string name_, host_, temp_;
  std::optional<HostFile> file_;
  std::string buffer_;
  uint64_t written_ = 0;
};

// One table file and its memo file written a record at a time, with the
// same bytes the table engine's APPEND BLANK and REPLACE would leave: the
// header and the memo file's first block are put in place at the end, when
// the record count and the next free block are known.
class TableStream {
 public:
  TableStream(DosFs& fs, const std::string& base, const std::vector<dbf::FieldDef>& fields)
      : header_(header_of(fields)), table_(fs, base + ".DBF") {
    blank_ = dbf::blank_record(header_);
    table_.append_zeros(header_.header_length);  // the header goes here once the count is known
    if (header_.has_memo()) {
      memo_.emplace(fs, base + ".DBT");
      const std::string block0 = dbt::new_file();
      next_free_ = dbt::parse_next_free(block0);
      memo_->append(block0);
    }
  }

  void begin_record(bool deleted) {
    record_.assign(blank_);
    if (deleted) record_[0] = '*';
    field_ = 0;
  }
  void put(double v) {
    const dbf::Field& f = next();
    auto text = dbf::encode_number(v, f);
    if (!text) throw Failure(FailureKind::kFieldNumericOverflow);
    record_.replace(f.offset, f.width, *text);
  }
  void put(const std::string& v) {
    const dbf::Field& f = next();
    if (f.type == 'M') {
      record_.replace(f.offset, f.width, dbf::encode_memo_block(append_memo(v), f.width));
      return;
    }
    // Blank-filled already: the text goes over the blanks, cut to the width.
    const size_t n = std::min<size_t>(v.size(), f.width);
    std::copy_n(v.data(), n, record_.data() + f.offset);
  }
  void end_record() {
    table_.append(record_);
    ++header_.record_count;
  }

  // Puts the table file and then its memo file in place.
  void finish() {
    table_.append(std::string(1, dbf::kEndOfFile));
    table_.finish(dbf::encode_header(header_, system_today()));
    if (!memo_) return;
    std::string block0 = dbt::new_file();
    for (size_t i = 0; i < 4; ++i) block0[i] = static_cast<char>((next_free_ >> (8 * i)) & 0xFF);
    memo_->finish(block0);
  }

 private:
  static dbf::Header header_of(const std::vector<dbf::FieldDef>& fields) {
    std::string why;
    auto h = dbf::make_header(fields, &why);
    if (!h) throw Failure(FailureKind::kOpenError, "CREATE").detail(why);
    return std::move(*h);
  }

  const dbf::Field& next() { return header_.fields.at(field_++); }

  uint32_t append_memo(const std::string& text) {
    const dbt::WritePlan plan = dbt::plan_write(0, text.size(), memo_->size(), next_free_);
    if (plan.block == 0) return 0;
    if (plan.pad_to > memo_->size()) memo_->append_zeros(plan.pad_to - memo_->size());
    memo_->append(dbt::memo_bytes(text));
    next_free_ = plan.next_free;
    return plan.block;
  }

  dbf::Header header_;
  NewFile table_;
  std::optional<NewFile> memo_;
  std::string record_, blank_;
  uint32_t next_free_ = 0;
  size_t field_ = 0;
};

// The fields of `r` in the order of the list, which is the table's own.
template <typename Record>
void write_record(TableStream& t, std::span<const RecordField<Record>> fields, const Record& r) {
  for (const RecordField<Record>& f : fields) {
    if (f.number)
      t.put(r.*f.number);
    else
      t.put(r.*f.text);
  }
}

// The set writer's layout of a list of fields.
template <typename Record>
std::vector<dbf::FieldDef> layout_of(std::span<const RecordField<Record>> fields) {
  std::vector<dbf::FieldDef> out;
  for (const RecordField<Record>& f : fields) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

void index_table(Tables& t, const char* base, const char* key) {
  t.use(base);
  t.index_on(key, base);
  t.close_area();
}

}  // namespace

std::vector<dbf::FieldDef> item_fields(bool doscommand_memo) {
  std::vector<dbf::FieldDef> layout = layout_of<ItemRecord>(kItemFields);
  if (!doscommand_memo)
    for (dbf::FieldDef& f : layout)
      if (f.name == "DOSCOMMAND") f = {f.name, 'C', kDoscommandCharWidth, 0};
  return layout;
}

std::vector<dbf::FieldDef> title_fields() { return layout_of<TitleRecord>(kTitleFields); }

struct MenuSetWriter::Streams {
  Streams(const std::string& host_dir, bool doscommand_memo)
      : fs({}, host_dir),
        stale(remove_stale_indexes(fs)),
        items(fs, "VRX", item_fields(doscommand_memo)),
        titles(fs, "VRXTITLE", title_fields()) {}

  // Old index files would describe records that are no longer there.
  static bool remove_stale_indexes(DosFs& fs) {
    for (const char* name : {"VRX.NTX", "VRXTITLE.NTX"})
      if (auto host = fs.find(name)) std::remove(host->c_str());
    return true;
  }

  DosFs fs;
  bool stale;
  TableStream items, titles;
};

MenuSetWriter::MenuSetWriter(const std::string& host_dir, bool doscommand_memo)
    : streams_(std::make_unique<Streams>(host_dir, doscommand_memo)) {}

MenuSetWriter::~MenuSetWriter() = default;

void MenuSetWriter::add(const ItemRecord& r, bool deleted) {
  streams_->items.begin_record(deleted);
  write_record(streams_->items, std::span<const RecordField<ItemRecord>>(kItemFields), r);
  streams_->items.end_record();
}

void MenuSetWriter::add(const TitleRecord& r, bool deleted) {
  streams_->titles.begin_record(deleted);
  write_record(streams_->titles, std::span<const RecordField<TitleRecord>>(kTitleFields), r);
  streams_->titles.end_record();
}

void MenuSetWriter::finish(bool item_index, bool title_index) {
  RuntimeStatus status;
  Tables t(streams_->fs, status);
  streams_->items.finish();
  if (item_index) index_table(t, "VRX", kItemKey);
  streams_->titles.finish();
  if (title_index) index_table(t, "VRXTITLE", kTitleKey);
  streams_.reset();
}

void build_menu_set(const std::string& host_dir, const MenuSetDescription& set) {
  MenuSetWriter writer(host_dir, set.doscommand_memo);
  std::vector<bool> deleted(set.items.size(), false);
  for (size_t i : set.deleted_items)
    if (i < deleted.size()) deleted[i] = true;
  for (size_t i = 0; i < set.items.size(); ++i) writer.add(set.items[i], deleted[i]);
  deleted.assign(set.titles.size(), false);
  for (size_t i : set.deleted_titles)
    if (i < deleted.size()) deleted[i] = true;
  for (size_t i = 0; i < set.titles.size(); ++i) writer.add(set.titles[i], deleted[i]);
  writer.finish(set.item_index, set.title_index);
}

namespace {

// What every kind of item has: its place, its text and its help line.
ItemRecord item_of(ItemType type, double menu, double item, std::string name, std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = type;
  return r;
}

}  // namespace

ItemRecord command_item(double menu, double item, std::string name, std::string command,
                        std::string help) {
  ItemRecord r = item_of(kCommandItem, menu, item, std::move(name), std::move(help));
  r.DOSCOMMAND = std::move(command);
  return r;
}

ItemRecord submenu_item(double menu, double item, std::string name, double submenu,
                        std::string help) {
  ItemRecord r = item_of(kSubmenuItem, menu, item, std::move(name), std::move(help));
  r.SUBMENUNUM = submenu;
  return r;
}

ItemRecord text_item(double menu, double item, std::string name, std::string text, double width,
                     double lines, std::string help) {
  ItemRecord r = item_of(kTextItem, menu, item, std::move(name), std::move(help));
  r.DISPLAYTEX = std::move(text);
  r.DTWIDTH = width;
  r.DTLINES = lines;
  return r;
}

TitleRecord menu_title(double menu, std::string title) {
  TitleRecord t;
  t.MENUNUMBER = menu;
  t.TITLE = std::move(title);
  t.FMFRAMECLR = 63;
  t.FMTITLECLR = 62;
  t.FMSTDCLR = 63;
  t.FMENHCLR = 224;
  t.FMMFRAMECL = 79;
  t.FMMSTDCLR = 78;
  t.FMMENHCLR = 78;
  return t;
}

}  // namespace qv
