// The menu set writer: both tables written straight in the table layout,
// with their memo files, then the indexes built by the table engine.
#include "store/set_builder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "engine/dbf_table.h"
#include "engine/table_errors.h"
#include "engine/tables.h"
#include "formats/dbt.h"
#include "platform/dos_fs.h"
#include "platform/host_file.h"
#include "runtime/failure.h"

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
    const std::string host = place(fs, memo);
    if (replace_file(host, dbt::new_file(), true) != WriteResult::kWritten) {
      RuntimeStatus status;
      raise_host_error(status, "CREATE", memo, errno);
    }
    return std::thread([this, host, &memo_error] {
      if (replace_file(host, memo_, true) != WriteResult::kWritten)
        memo_error = errno ? errno : EIO;
    });
  }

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
  size_t field_ = 0;
};

void write_item(TableImage& t, const ItemRecord& r) {
  t.put(r.MENUNUMBER);
  t.put(r.ITEMNUMBER);
  t.put(r.NAME);
  t.put(r.HELPMSG);
  t.put(r.ITEMTYPE);
  t.put(r.DOSCOMMAND);
  t.put(r.SUBMENUNUM);
  t.put(r.PASSWORD);
  t.put(r.ARGPROMPT);
  t.put(r.LASTARGS);
  t.put(r.DISPLAYTEX);
  t.put(r.DTWIDTH);
  t.put(r.DTLINES);
}

void write_title(TableImage& t, const TitleRecord& r) {
  t.put(r.MENUNUMBER);
  t.put(r.TITLE);
  t.put(r.FMFRAMECLR);
  t.put(r.FMTITLECLR);
  t.put(r.FMSTDCLR);
  t.put(r.FMENHCLR);
  t.put(r.FMMFRAMECL);
  t.put(r.FMMSTDCLR);
  t.put(r.FMMENHCLR);
}

// Bytes the memo texts of `r` take in the memo file, whole blocks each.
uint64_t memo_size(const ItemRecord& r) {
  auto blocks = [](const std::string& text) -> uint64_t {
    return text.empty()
               ? 0
               : (text.size() + 1 + dbt::kBlockSize - 1) / dbt::kBlockSize * dbt::kBlockSize;
  };
  return blocks(r.DOSCOMMAND) + blocks(r.DISPLAYTEX);
}
uint64_t memo_size(const TitleRecord&) { return 0; }

template <typename Record, typename Write>
void write_table(DosFs& fs, Tables& t, const char* base, const char* key, bool with_index,
                 const std::vector<dbf::FieldDef>& fields, const std::vector<Record>& records,
                 const std::vector<size_t>& deleted, Write write) {
  TableImage image(fields);
  uint64_t memo_bytes = 0;
  for (const Record& r : records) memo_bytes += memo_size(r);
  image.reserve(records.size(), memo_bytes);
  std::vector<bool> is_deleted(records.size(), false);
  for (size_t i : deleted)
    if (i < records.size()) is_deleted[i] = true;
  for (size_t i = 0; i < records.size(); ++i) {
    image.begin_record(is_deleted[i]);
    write(image, records[i]);
    image.end_record();
  }
  std::atomic<int> memo_error{0};
  std::thread memo =
      image.write(fs, std::string(base) + ".DBF", std::string(base) + ".DBT", memo_error);
  try {
    if (with_index) {
      t.use(base);
      t.index_on(key, base);
      t.close_area();
    }
  } catch (...) {
    if (memo.joinable()) memo.join();
    throw;
  }
  if (memo.joinable()) memo.join();
  if (memo_error) {
    RuntimeStatus status;
    raise_host_error(status, "CREATE", std::string(base) + ".DBT", memo_error);
  }
}

}  // namespace

std::vector<dbf::FieldDef> item_fields(bool doscommand_memo) {
  return {
      {"MENUNUMBER", 'N', 6, 0},
      {"ITEMNUMBER", 'N', 4, 1},
      {"NAME", 'C', 60, 0},
      {"HELPMSG", 'C', 70, 0},
      {"ITEMTYPE", 'N', 1, 0},
      doscommand_memo ? dbf::FieldDef{"DOSCOMMAND", 'M', 10, 0}
                      : dbf::FieldDef{"DOSCOMMAND", 'C', kDoscommandCharWidth, 0},
      {"SUBMENUNUM", 'N', 6, 0},
      {"PASSWORD", 'C', 10, 0},
      {"ARGPROMPT", 'C', 60, 0},
      {"LASTARGS", 'C', 100, 0},
      {"DISPLAYTEX", 'M', 10, 0},
      {"DTWIDTH", 'N', 3, 0},
      {"DTLINES", 'N', 4, 0},
  };
}

std::vector<dbf::FieldDef> title_fields() {
  return {
      {"MENUNUMBER", 'N', 6, 0}, {"TITLE", 'C', 60, 0},    {"FMFRAMECLR", 'N', 3, 0},
      {"FMTITLECLR", 'N', 3, 0}, {"FMSTDCLR", 'N', 3, 0},  {"FMENHCLR", 'N', 3, 0},
      {"FMMFRAMECL", 'N', 3, 0}, {"FMMSTDCLR", 'N', 3, 0}, {"FMMENHCLR", 'N', 3, 0},
  };
}

void build_menu_set(const std::string& host_dir, const MenuSetDescription& set) {
  DosFs fs({}, host_dir);
  RuntimeStatus status;
  Tables t(fs, status);
  // Old index files would describe records that are no longer there.
  for (const char* stale : {"VRX.NTX", "VRXTITLE.NTX"})
    if (auto host = fs.find(stale)) std::remove(host->c_str());
  write_table(fs, t, "VRX", kItemKey, set.item_index, item_fields(set.doscommand_memo), set.items,
              set.deleted_items, write_item);
  write_table(fs, t, "VRXTITLE", kTitleKey, set.title_index, title_fields(), set.titles,
              set.deleted_titles, write_title);
}

ItemRecord command_item(double menu, double item, std::string name, std::string command,
                        std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kCommandItem;
  r.DOSCOMMAND = std::move(command);
  return r;
}

ItemRecord submenu_item(double menu, double item, std::string name, double submenu,
                        std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kSubmenuItem;
  r.SUBMENUNUM = submenu;
  return r;
}

ItemRecord text_item(double menu, double item, std::string name, std::string text, double width,
                     double lines, std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kTextItem;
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
