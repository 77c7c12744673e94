// The table files of a set, read whole.
#include "sets/set_tables.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <span>

#include "engine/dbf_table.h"
#include "engine/table_errors.h"
#include "formats/corrupt.h"
#include "formats/dbt.h"
#include "platform/ascii.h"
#include "platform/host_file.h"
#include "sets/record_fields.h"

namespace qv {
namespace {

constexpr size_t kMaxMemo = 1 << 20;

[[noreturn]] void damaged(const std::string& name, const formats::Corrupt& c) {
  RuntimeStatus status;
  raise_damage(status, "USE", name, c);
}

std::string read_or_fail(const std::string& dir, const std::string& file) {
  RuntimeStatus status;
  const auto host = find_in_dir(dir, file);
  if (!host) raise_open_error(status, "USE", file, 2);
  auto bytes = read_whole_file(*host);
  if (!bytes) raise_host_error(status, "USE", file, errno);
  return std::move(*bytes);
}

template <typename Record>
std::vector<LiveRecord<Record>> live_records(const LoadedTable& t,
                                             std::span<const RecordField<Record>> fields,
                                             std::vector<uint32_t>* deleted,
                                             const MemoFaultHandler& on_memo) {
  struct Bound {
    const dbf::Field* field;
    const RecordField<Record>* slot;
  };
  // Each field of the list found by name in the table's own layout; a text
  // is read from a C or M field, a number from an N field.
  std::vector<Bound> bound;
  for (const RecordField<Record>& slot : fields) {
    const dbf::Field* f = t.header.find(slot.name);
    if (!f) continue;
    const bool fits = slot.text ? (f->type == 'C' || f->type == 'M') : f->type == 'N';
    if (fits) bound.push_back({f, &slot});
  }
  std::vector<LiveRecord<Record>> out;
  out.reserve(t.header.record_count);
  for (uint32_t recno = 1; recno <= t.header.record_count; ++recno) {
    const std::string_view bytes = t.record(recno);
    if (bytes[0] == '*') {
      if (deleted) deleted->push_back(recno);
      continue;
    }
    LiveRecord<Record> live{recno, {}};
    for (const Bound& b : bound) {
      if (b.field->type == 'M' && on_memo) {
        const uint32_t block =
            dbf::decode_memo_block(bytes.substr(b.field->offset, b.field->width));
        if (const auto why = memo_problem(t, block)) {
          on_memo(recno, b.field->name, *why);
          continue;
        }
      }
      Value v = field_value(t, *b.field, bytes);
      if (b.slot->text && v.is_char()) live.record.*(b.slot->text) = std::move(v.chr());
      if (b.slot->number && v.is_numeric()) live.record.*(b.slot->number) = v.num().value;
    }
    out.push_back(std::move(live));
  }
  return out;
}

}  // namespace

std::vector<LiveRecord<ItemRecord>> live_items(const LoadedTable& t, std::vector<uint32_t>* deleted,
                                               const MemoFaultHandler& on_memo) {
  return live_records<ItemRecord>(t, kItemFields, deleted, on_memo);
}

std::vector<LiveRecord<TitleRecord>> live_titles(const LoadedTable& t,
                                                 std::vector<uint32_t>* deleted) {
  return live_records<TitleRecord>(t, kTitleFields, deleted, {});
}

std::optional<std::string> find_in_dir(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exact = fs::path(dir) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  const std::string want = ascii_lower(name);
  std::optional<std::string> hit;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (ascii_lower(e.path().filename().string()) != want) continue;
    // Of several spellings, the first in byte order.
    if (!hit || e.path().string() < *hit) hit = e.path().string();
  }
  return hit;
}

LoadedTable load_table(const std::string& dir, const std::string& file) {
  LoadedTable t;
  t.name = file;
  t.bytes = read_or_fail(dir, file);
  try {
    const dbf::Header prefix =
        dbf::parse_prefix(std::string_view(t.bytes).substr(0, dbf::kPrefixSize), t.bytes.size());
    t.header = dbf::parse_header(std::string_view(t.bytes).substr(0, prefix.header_length),
                                 t.bytes.size());
    const uint64_t end = t.header.header_length +
                         static_cast<uint64_t>(t.header.record_count) * t.header.record_length;
    if (end > t.bytes.size())
      formats::corrupt(formats::FileKind::kTable, t.bytes.size(),
                       "records cut short by the end of the file");
  } catch (const formats::Corrupt& c) {
    damaged(file, c);
  }
  if (t.header.has_memo()) {
    t.memo_name = file.substr(0, file.size() - 4) + ".dbt";
    t.memo = read_or_fail(dir, t.memo_name);
    try {
      dbt::parse_next_free(*t.memo);
    } catch (const formats::Corrupt& c) {
      damaged(t.memo_name, c);
    }
  }
  return t;
}

std::optional<std::string> memo_problem(const LoadedTable& t, uint32_t block) {
  if (block == 0 || !t.memo) return std::nullopt;
  const uint64_t at = static_cast<uint64_t>(block) * dbt::kBlockSize;
  if (at >= t.memo->size()) return "memo block past the end of the memo file";
  const dbt::MemoText m = dbt::memo_text(std::string_view(*t.memo).substr(at));
  if (!m.ended && m.text.size() > kMaxMemo) return "memo runs past 1 MiB without its end byte";
  return std::nullopt;
}

std::string memo_at(const LoadedTable& t, uint32_t block) {
  if (block == 0 || !t.memo) return {};
  if (const auto why = memo_problem(t, block)) {
    try {
      formats::corrupt(formats::FileKind::kMemo, static_cast<uint64_t>(block) * dbt::kBlockSize,
                       *why);
    } catch (const formats::Corrupt& c) {
      damaged(t.memo_name, c);
    }
  }
  const uint64_t at = static_cast<uint64_t>(block) * dbt::kBlockSize;
  return std::string(dbt::memo_text(std::string_view(*t.memo).substr(at)).text);
}

Value field_value(const LoadedTable& t, const dbf::Field& f, std::string_view record) {
  const std::string_view bytes = record.substr(f.offset, f.width);
  if (f.type == 'M') return Value(memo_at(t, dbf::decode_memo_block(bytes)));
  return plain_field_value(f.type, bytes, f.width, f.decimals);
}

}  // namespace qv

namespace qv {
namespace {

std::ifstream open_or_fail(const std::string& dir, const std::string& file) {
  RuntimeStatus status;
  const auto host = find_in_dir(dir, file);
  if (!host) raise_open_error(status, "USE", file, 2);
  std::ifstream f(*host, std::ios::binary);
  if (!f) raise_host_error(status, "USE", file, errno);
  return f;
}

const dbf::Field* number_field(const dbf::Header& h, const char* name) {
  const dbf::Field* f = h.find(name);
  return f && f->type == 'N' ? f : nullptr;
}

constexpr size_t kWindow = 256 * 1024;

}  // namespace

FileWindow::FileWindow(std::ifstream file) : file_(std::move(file)) {
  file_.seekg(0, std::ios::end);
  const auto end = file_.tellg();
  size_ = end < 0 ? 0 : static_cast<uint64_t>(end);
}

std::string_view FileWindow::at(uint64_t at, size_t n) {
  if (at >= size_) return {};
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - at));
  if (at < start_ || at + n > start_ + buffer_.size()) {
    buffer_.resize(std::max(n, kWindow));
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(at));
    file_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.resize(static_cast<size_t>(std::max<std::streamsize>(file_.gcount(), 0)));
    start_ = at;
    n = std::min(n, buffer_.size());
  }
  return std::string_view(buffer_).substr(static_cast<size_t>(at - start_), n);
}

SetTableFile::SetTableFile(const std::string& dir, const std::string& file)
    : name_(file), file_(open_or_fail(dir, file)) {
  const uint64_t size = file_.size();
  try {
    const dbf::Header prefix = dbf::parse_prefix(std::string(file_.at(0, dbf::kPrefixSize)), size);
    header_ = dbf::parse_header(std::string(file_.at(0, prefix.header_length)), size);
    const uint64_t end =
        header_.header_length + static_cast<uint64_t>(header_.record_count) * header_.record_length;
    if (end > size)
      formats::corrupt(formats::FileKind::kTable, size, "records cut short by the end of the file");
  } catch (const formats::Corrupt& c) {
    damaged(file, c);
  }
  menu_ = number_field(header_, "MENUNUMBER");
  item_ = number_field(header_, "ITEMNUMBER");
  if (!header_.has_memo()) return;
  has_memo_ = true;
  memo_name_ = file.substr(0, file.size() - 4) + ".dbt";
  memo_ = FileWindow(open_or_fail(dir, memo_name_));
  try {
    dbt::parse_next_free(std::string(memo_.at(0, 4)));
  } catch (const formats::Corrupt& c) {
    damaged(memo_name_, c);
  }
}

std::string_view SetTableFile::record(uint32_t recno) const {
  return file_.at(header_.record_offset(recno), header_.record_length);
}

bool SetTableFile::deleted(uint32_t recno) const { return record(recno).substr(0, 1) == "*"; }

// The memo text at `block`, read a piece at a time up to its end byte; `why`
// is set for the faults memo_problem names.
std::string SetTableFile::read_memo(uint32_t block, std::optional<std::string>& why) const {
  if (block == 0 || !has_memo_) return {};
  const uint64_t at = static_cast<uint64_t>(block) * dbt::kBlockSize;
  std::string text;
  if (at >= memo_.size()) why = "memo block past the end of the memo file";
  for (uint64_t pos = at; !why && pos < memo_.size();) {
    const std::string_view part = memo_.at(pos, dbt::kBlockSize * 8);
    const size_t end = part.find(dbt::kEnd);
    text.append(part.substr(0, end));
    if (end != std::string_view::npos) return text;
    pos += part.size();
  }
  if (!why && text.size() > kMaxMemo) why = "memo runs past 1 MiB without its end byte";
  return text;
}

std::string SetTableFile::memo_at(uint32_t block) const {
  std::optional<std::string> why;
  std::string text = read_memo(block, why);
  if (!why) return text;
  try {
    formats::corrupt(formats::FileKind::kMemo, static_cast<uint64_t>(block) * dbt::kBlockSize,
                     *why);
  } catch (const formats::Corrupt& c) {
    damaged(memo_name_, c);
  }
}

std::string SetTableFile::memo_head(size_t n) const {
  return has_memo_ ? std::string(memo_.at(0, n)) : std::string();
}

template <typename Record, size_t N>
Record SetTableFile::decode(const RecordField<Record> (&fields)[N], uint32_t recno,
                            const MemoFaultHandler& on_memo) const {
  Record r;
  for (const RecordField<Record>& slot : fields) {
    const dbf::Field* f = header_.find(slot.name);
    if (!f) continue;
    const bool fits = slot.text ? (f->type == 'C' || f->type == 'M') : f->type == 'N';
    if (!fits) continue;
    const std::string_view bytes = std::string_view(record_).substr(f->offset, f->width);
    if (f->type == 'M' && on_memo) {
      std::optional<std::string> why;
      std::string text = read_memo(dbf::decode_memo_block(bytes), why);
      if (why)
        on_memo(recno, f->name, *why);
      else if (slot.text)
        r.*(slot.text) = std::move(text);
      continue;
    }
    Value v = f->type == 'M' ? Value(memo_at(dbf::decode_memo_block(bytes)))
                             : plain_field_value(f->type, bytes, f->width, f->decimals);
    if (slot.text && v.is_char()) r.*(slot.text) = std::move(v.chr());
    if (slot.number && v.is_numeric()) r.*(slot.number) = v.num().value;
  }
  return r;
}

ItemRecord SetTableFile::item(uint32_t recno, const MemoFaultHandler& on_memo) const {
  record_ = record(recno);
  return decode(kItemFields, recno, on_memo);
}

TitleRecord SetTableFile::title(uint32_t recno) const {
  record_ = record(recno);
  return decode(kTitleFields, recno, {});
}

double SetTableFile::number(const dbf::Field* f, std::string_view rec) const {
  if (!f) return 0;
  const Value v =
      plain_field_value(f->type, rec.substr(f->offset, f->width), f->width, f->decimals);
  return v.is_numeric() ? v.num().value : 0;
}

std::pair<double, double> SetTableFile::menu_and_item(uint32_t recno) const {
  const std::string_view rec = record(recno);
  return {number(menu_, rec), number(item_, rec)};
}

}  // namespace qv
