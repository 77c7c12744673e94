// The menu set writer: both tables written straight in the table layout,
// with their memo files, then the indexes built by the table engine.
#include "sets/set_builder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <span>
#include <thread>

#include "engine/dbf_table.h"
#include "engine/table_errors.h"
#include "engine/tables.h"
#include "formats/dbt.h"
#include "platform/dos_fs.h"
#include "platform/host_file.h"
#include "runtime/failure.h"
#include "sets/record_fields.h"

namespace qv {
namespace {

// One table file and its memo file being written in memory, with the same
// bytes the table engine's APPEND BLANK and REPLACE would leave.
class TableImage {
 public:
  explicit TableImage(const std::vector<dbf::FieldDef>& fields) {
    std::string why;
    auto h = dbf::make_header(fields, &why);
    if (!h) throw Failure(FailureKind::kOpenError, "CREATE").detail(why);
    header_ = std::move(*h);
    blank_ = dbf::blank_record(header_);
    records_.assign(header_.header_length, '\0');  // the header goes here once the count is known
    if (header_.has_memo()) memo_ = dbt::new_file();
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
    records_ += record_;
    ++header_.record_count;
  }

  // Room for `records` records and memo texts of `memo_bytes` in all.
  void reserve(size_t records, uint64_t memo_bytes) {
    records_.reserve(header_.header_length + records * header_.record_length + 1);
    if (header_.has_memo()) memo_.reserve(dbt::kBlockSize + memo_bytes);
  }

  // Writes the table file now; the memo file, the largest, on a thread of
  // its own, after a memo header in its place so that the table opens at
  // once. The returned thread must be joined (its result says whether the
  // memo file was written).
  std::thread write(DosFs& fs, const std::string& table, const std::string& memo,
                    std::atomic<int>& memo_error) {
    const std::string head = dbf::encode_header(header_, system_today());
    records_.replace(0, head.size(), head);
    records_.push_back(dbf::kEndOfFile);
    save(fs, table, records_);
    if (!header_.has_memo()) return {};
    memo_host_ = place(fs, memo);
    if (replace_file(memo_host_, dbt::new_file(), true) != WriteResult::kWritten) {
      RuntimeStatus status;
      raise_host_error(status, "CREATE", memo, errno);
    }
    return std::thread([this, &memo_error] {
      if (replace_file(memo_host_, memo_, false) != WriteResult::kWritten)
        memo_error = errno ? errno : EIO;
    });
  }

  // Writes the memo file again once nothing here holds it open: a file
  // server that refuses to replace a file another handle has open (SMB)
  // refuses the write on the thread while the index is built over the
  // table, and may go on refusing for a moment after the handle is closed.
  // The errno of the failure, 0 when it was written.
  int write_memo_again() {
    for (int attempt = 1;; ++attempt) {
      if (replace_file(memo_host_, memo_, attempt == kMemoAttempts) == WriteResult::kWritten)
        return 0;
      const int err = errno ? errno : EIO;
      if (!refused_for_now(err) || attempt == kMemoAttempts) return err;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  static bool refused_for_now(int err) {
    return err == EBUSY || err == EACCES || err == EPERM || err == EEXIST;
  }
  static constexpr int kMemoAttempts = 50;

 private:
  const dbf::Field& next() { return header_.fields.at(field_++); }

  uint32_t append_memo(const std::string& text) {
    const uint32_t next_free = dbt::parse_next_free(memo_);
    const dbt::WritePlan plan = dbt::plan_write(0, text.size(), memo_.size(), next_free);
    if (plan.block == 0) return 0;
    memo_.resize(std::max<uint64_t>(memo_.size(), plan.pad_to), '\0');
    memo_ += dbt::memo_bytes(text);
    for (size_t i = 0; i < 4; ++i) memo_[i] = static_cast<char>((plan.next_free >> (8 * i)) & 0xFF);
    return plan.block;
  }

  static std::string place(DosFs& fs, const std::string& name) {
    const auto host = fs.place(name);
    if (!host) {
      RuntimeStatus status;
      raise_open_error(status, "CREATE", name, 3);
    }
    return *host;
  }

  static void save(DosFs& fs, const std::string& name, const std::string& bytes) {
    if (replace_file(place(fs, name), bytes, true) != WriteResult::kWritten) {
      RuntimeStatus status;
      raise_host_error(status, "CREATE", name, errno);
    }
  }

  dbf::Header header_;
  std::string records_;  // the whole table file: header, records, end byte
  std::string record_, blank_, memo_;
  std::string memo_host_;  // where the memo file is written
  size_t field_ = 0;
};

// The fields of `r` in the order of the list, which is the table's own.
template <typename Record>
void write_record(TableImage& t, std::span<const RecordField<Record>> fields, const Record& r) {
  for (const RecordField<Record>& f : fields) {
    if (f.number)
      t.put(r.*f.number);
    else
      t.put(r.*f.text);
  }
}

// Bytes the memo texts of `r` take in the memo file, whole blocks each.
template <typename Record>
uint64_t memo_size(std::span<const RecordField<Record>> fields, const Record& r) {
  uint64_t bytes = 0;
  for (const RecordField<Record>& f : fields) {
    if (f.type != 'M') continue;
    const std::string& text = r.*f.text;
    if (!text.empty())
      bytes += (text.size() + 1 + dbt::kBlockSize - 1) / dbt::kBlockSize * dbt::kBlockSize;
  }
  return bytes;
}

// The set writer's layout of a list of fields.
template <typename Record>
std::vector<dbf::FieldDef> layout_of(std::span<const RecordField<Record>> fields) {
  std::vector<dbf::FieldDef> out;
  for (const RecordField<Record>& f : fields) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

template <typename Record>
void write_table(DosFs& fs, Tables& t, const char* base, const char* key, bool with_index,
                 const std::vector<dbf::FieldDef>& layout, const std::vector<Record>& records,
                 const std::vector<size_t>& deleted, std::span<const RecordField<Record>> fields) {
  TableImage image(layout);
  uint64_t memo_bytes = 0;
  for (const Record& r : records) memo_bytes += memo_size(fields, r);
  image.reserve(records.size(), memo_bytes);
  std::vector<bool> is_deleted(records.size(), false);
  for (size_t i : deleted)
    if (i < records.size()) is_deleted[i] = true;
  for (size_t i = 0; i < records.size(); ++i) {
    image.begin_record(is_deleted[i]);
    write_record(image, fields, records[i]);
    image.end_record();
  }
  std::atomic<int> memo_error{0};
  std::thread memo =
      image.write(fs, std::string(base) + ".DBF", std::string(base) + ".DBT", memo_error);
  // The memo file is in place before the table is opened for its index: a
  // file server's rename can leave the name missing for a moment (bindfs),
  // and an open of the table meeting that moment would fail the publish.
  if (memo.joinable()) memo.join();
  if (with_index) {
    t.use(base);
    t.index_on(key, base);
    t.close_area();
  }
  if (TableImage::refused_for_now(memo_error)) memo_error = image.write_memo_again();
  if (memo_error) {
    RuntimeStatus status;
    raise_host_error(status, "CREATE", std::string(base) + ".DBT", memo_error);
  }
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

void build_menu_set(const std::string& host_dir, const MenuSetDescription& set) {
  DosFs fs({}, host_dir);
  RuntimeStatus status;
  Tables t(fs, status);
  // Old index files would describe records that are no longer there.
  for (const char* stale : {"VRX.NTX", "VRXTITLE.NTX"})
    if (auto host = fs.find(stale)) std::remove(host->c_str());
  write_table(fs, t, "VRX", kItemKey, set.item_index, item_fields(set.doscommand_memo), set.items,
              set.deleted_items, std::span<const RecordField<ItemRecord>>(kItemFields));
  write_table(fs, t, "VRXTITLE", kTitleKey, set.title_index, title_fields(), set.titles,
              set.deleted_titles, std::span<const RecordField<TitleRecord>>(kTitleFields));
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
