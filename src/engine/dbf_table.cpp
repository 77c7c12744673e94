// One open table and its memo file.
#include "engine/dbf_table.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/table_errors.h"
#include "formats/dbt.h"
#include "platform/host_file.h"
#include "platform/local_time.h"
#include "runtime/failure.h"

namespace qv {

Ymd system_today() {
  const std::time_t now = std::time(nullptr);
  const std::tm tm = local_time(now);
  return Ymd{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// The memo file: texts read up to their end byte, written in place or
// appended.
class MemoFile {
 public:
  static constexpr size_t kMaxMemo = 1 << 20;

  // Takes over the file but only refers to the status object, which must outlive this one.
  MemoFile(std::unique_ptr<TableFile> file, std::string name, RuntimeStatus& status)
      : file_(std::move(file)), name_(std::move(name)), status_(status) {}

  // The text of the memo at `block` (0: none). A block that names no memo
  // of the file, or a text that the end of the file cuts before its end
  // byte, is a damaged memo file, never a shorter text.
  std::string read(uint32_t block) {
    if (block == 0) return {};
    const uint64_t size = file_->size();
    check_block(block, size);
    const uint64_t at = static_cast<uint64_t>(block) * dbt::kBlockSize;
    std::string text;
    for (uint64_t pos = at;;) {
      const size_t want =
          pos < size ? static_cast<size_t>(std::min<uint64_t>(size - pos, 8 * dbt::kBlockSize)) : 0;
      const std::string chunk = want ? file_->read(pos, want) : std::string();
      if (chunk.empty()) damaged(at, "memo cut short by the end of the file before its end byte");
      const dbt::MemoText m = dbt::memo_text(chunk);
      text += m.text;
      if (m.ended) return text;
      // Texts of the runner are short; a megabyte without an end byte is
      // not a memo but bytes that lost it.
      if (text.size() > kMaxMemo) damaged(at, "memo runs past 1 MiB without its end byte");
      pos += chunk.size();
    }
  }

  uint32_t write(uint32_t current_block, std::string_view text) {
    const uint64_t size = file_->size();
    const uint32_t next_free = read_next_free();
    // A text is rewritten in place only over a memo the file holds.
    if (current_block != 0) check_block(current_block, size);
    const dbt::WritePlan plan = dbt::plan_write(current_block, text.size(), size, next_free);
    if (plan.block == 0) return 0;
    const uint64_t at = static_cast<uint64_t>(plan.block) * dbt::kBlockSize;
    if (!plan.in_place && size < plan.pad_to &&
        !file_->write(size, std::string(plan.pad_to - size, '\0')))
      failed(errno);
    if (!file_->write(at, dbt::memo_bytes(text))) failed(errno);
    if (!plan.in_place) {
      next_free_ = plan.next_free;
      std::string head;
      head.resize(4);
      head[0] = static_cast<char>(plan.next_free & 0xFF);
      head[1] = static_cast<char>((plan.next_free >> 8) & 0xFF);
      head[2] = static_cast<char>((plan.next_free >> 16) & 0xFF);
      head[3] = static_cast<char>((plan.next_free >> 24) & 0xFF);
      if (!file_->write(0, head)) failed(errno);
    }
    return plan.block;
  }

  void check_header() { next_free_ = read_next_free(); }

 private:
  uint32_t read_next_free() {
    try {
      return dbt::parse_next_free(file_->read(0, 4));
    } catch (const formats::Corrupt& c) {
      raise_damage(status_, "USE", name_, c);
    }
  }
  void check_block(uint32_t block, uint64_t size) {
    const char* why = dbt::block_fault(block, next_free_, size);
    // Another opener may have added memos since the header was read.
    if (why && file_->access() == Access::kShared) {
      next_free_ = read_next_free();
      why = dbt::block_fault(block, next_free_, size);
    }
    if (why) damaged(static_cast<uint64_t>(block) * dbt::kBlockSize, why);
  }
  [[noreturn]] void damaged(uint64_t at, const char* why) {
    try {
      formats::corrupt(formats::FileKind::kMemo, at, why);
    } catch (const formats::Corrupt& c) {
      raise_damage(status_, "USE", name_, c);
    }
  }
  [[noreturn]] void failed(int err) { raise_host_error(status_, "", name_, err); }

  std::unique_ptr<TableFile> file_;
  std::string name_;
  RuntimeStatus& status_;
  uint32_t next_free_ = 0;  // as the header said when last read
};

namespace {

// About 8 kB of records a read (at least one record).
constexpr size_t kBlockBytes = 8192;
// The first read of a table: its header (up to 4 kB, 127 fields) and a
// block of records after it.
constexpr size_t kHeadRead = 4096 + kBlockBytes;

// Returns an open file or raises, so callers need no null check. A lock held elsewhere is told
// apart from other host errors.
std::unique_ptr<TableFile> open_file(const std::string& host, const std::string& name,
                                     Access access, RuntimeStatus& status, std::string_view model) {
  TableFile::OpenResult result;
  int err = 0;
  auto file = TableFile::open(host, access, &result, &err);
  if (!file) {
    const bool net = result == TableFile::OpenResult::kLocked && model == "USE";
    if (result == TableFile::OpenResult::kLocked) raise_open_error(status, model, name, 32, net);
    raise_host_error(status, model, name, err);
  }
  return file;
}

}  // namespace

std::unique_ptr<DbfTable> DbfTable::open(const Names& names, Access access, RuntimeStatus& status,
                                         DateSource today) {
  std::unique_ptr<DbfTable> t(new DbfTable);
  t->status_ = &status;
  t->name_ = names.name;
  t->today_ = std::move(today);
  t->file_ = open_file(names.host, names.name, access, status, "USE");
  try {
    const uint64_t size = t->file_->opened_size();
    // One read takes the header of nearly every table and, of many, the
    // first block of records and the end as well.
    const std::string head =
        t->file_->read(0, static_cast<size_t>(std::min<uint64_t>(kHeadRead, size)));
    const dbf::Header prefix = dbf::parse_prefix(head.substr(0, dbf::kPrefixSize), size);
    // Where the records end shows whether the header length is true: one
    // byte read where the counted records end (the last one, too, when
    // records follow them). Every record's flag is checked when it is read.
    const auto byte_at = [&](uint64_t at) -> std::optional<char> {
      if (at >= size) return std::nullopt;
      if (at < head.size()) return head[static_cast<size_t>(at)];
      const std::string b = t->file_->read(at, 1);
      if (b.empty()) return std::nullopt;
      return b[0];
    };
    t->header_ = dbf::parse_header(prefix.header_length <= head.size()
                                       ? head.substr(0, prefix.header_length)
                                       : t->file_->read(0, prefix.header_length),
                                   size, byte_at);
    t->keep_first_block(head);
  } catch (const formats::Corrupt& c) {
    raise_damage(status, "USE", names.name, c);
  }
  if (t->header_.has_memo()) {
    const auto memo_host = names.find_memo();
    if (!memo_host) raise_open_error(status, "USE", names.memo_name, 2);
    auto memo = open_file(*memo_host, names.memo_name, access, status, "USE");
    t->memo_ = std::make_unique<MemoFile>(std::move(memo), names.memo_name, status);
    t->memo_->check_header();
  }
  return t;
}

void DbfTable::create(const std::string& host, const std::string& name,
                      const std::string& memo_host, const std::string& memo_name,
                      const dbf::Header& header, RuntimeStatus& status, Ymd today) {
  // The memo file comes first, so a failure there stops before the table file is written.
  if (header.has_memo() && replace_file(memo_host, dbt::new_file(), false) != WriteResult::kWritten)
    raise_host_error(status, "CREATE", memo_name, errno);
  std::string bytes = dbf::encode_header(header, today);
  bytes.push_back(dbf::kEndOfFile);
  if (replace_file(host, bytes, false) != WriteResult::kWritten)
    raise_host_error(status, "CREATE", name, errno);
}

// An exception leaving a destructor ends the program, so a failure in close() is lost here. A
// caller that wants to hear of it must call close() itself first.
DbfTable::~DbfTable() {
  try {
    close();
  } catch (...) {
    // Closing while unwinding: the records and header are already written.
  }
}

void DbfTable::refresh_count() {
  if (!shared()) return;
  try {
    const dbf::Header h = dbf::parse_prefix(file_->read(0, dbf::kPrefixSize), file_->size());
    // Another opener may have changed any record since it was read.
    header_.record_count = h.record_count;
    forget_block();
  } catch (const formats::Corrupt& c) {
    raise_damage(*status_, "USE", name_, c);
  }
}

// Empty bytes pass, so the length has to be checked separately, as record() does before it calls
// this.
void DbfTable::check_flag(std::string_view flag, uint64_t at) {
  if (!flag.empty() && flag[0] != ' ' && flag[0] != '*')
    formats::corrupt(formats::FileKind::kTable, at, "deletion flag neither blank nor *");
}

uint32_t DbfTable::records_per_block() const {
  return static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / header_.record_length));
}

void DbfTable::keep_first_block(std::string_view head) {
  const uint32_t count = std::min(records_per_block(), header_.record_count);
  const uint64_t from = header_.record_offset(1);
  const uint64_t bytes = static_cast<uint64_t>(count) * header_.record_length;
  if (count == 0 || from + bytes > head.size()) return;
  block_first_ = 1;
  block_.assign(head.substr(static_cast<size_t>(from), static_cast<size_t>(bytes)));
}

bool DbfTable::from_block(uint32_t recno) {
  const size_t length = header_.record_length;
  if (block_.empty() || recno < block_first_) return false;
  const size_t at = static_cast<size_t>(recno - block_first_) * length;
  if (at + length > block_.size()) return false;
  cached_.assign(block_, at, length);
  return true;
}

const std::string& DbfTable::record(uint32_t recno) {
  if (recno == cached_recno_ && !cached_.empty()) return cached_;
  if (recno < 1 || recno > header_.record_count) {
    cached_ = dbf::blank_record(header_);
  } else if (!from_block(recno)) {
    const uint32_t per_block = records_per_block();
    const uint32_t first = (recno - 1) / per_block * per_block + 1;
    const uint32_t count = std::min(per_block, header_.record_count - first + 1);
    std::string block = file_->read(header_.record_offset(first),
                                    static_cast<size_t>(count) * header_.record_length);
    block_first_ = first;
    block_ = std::move(block);
    // The header counted this record when the file was opened.
    if (!from_block(recno)) {
      block_.clear();
      cached_.clear();
      try {
        formats::corrupt(formats::FileKind::kTable, header_.record_offset(recno),
                         "record cut short by the end of the file");
      } catch (const formats::Corrupt& c) {
        raise_damage(*status_, "USE", name_, c);
      }
    }
  }
  try {
    check_flag(cached_, header_.record_offset(recno));
  } catch (const formats::Corrupt& c) {
    cached_.clear();
    raise_damage(*status_, "USE", name_, c);
  }
  cached_recno_ = recno;
  return cached_;
}

bool DbfTable::deleted(uint32_t recno) {
  if (recno < 1 || recno > header_.record_count) return false;
  // The whole record: whoever asks next (the index's check of the record's
  // key, a field) reads it anyway.
  return record(recno)[0] == '*';
}

Value plain_field_value(char type, std::string_view b, int width, int decimals) {
  switch (type) {
    case 'C': return Value(b);
    case 'N': return Value(Numeric{dbf::decode_number(b), width, decimals});
    case 'D': {
      auto d = dbf::decode_date(b);
      // A date field that decode_date gives no date for becomes day 0 rather than a failure.
      return Value(Date{d ? day_number(*d) : 0});
    }
    case 'L': return Value(dbf::decode_logical(b));
  }
  return Value();
}

Value DbfTable::value(const dbf::Field& f, std::string_view rec) {
  const std::string_view b = rec.substr(f.offset, f.width);
  if (f.type == 'M') return memo_ ? Value(memo_->read(memo_block(f, b))) : Value("");
  return plain_field_value(f.type, b, f.width, f.decimals);  // other types have no value
}

uint32_t DbfTable::memo_block(const dbf::Field& f, std::string_view bytes) const {
  const uint32_t block = dbf::decode_memo_block(bytes);
  if (block != dbf::kBadMemoBlock) return block;
  // The field's bytes are no block number: the record is damaged.
  const uint64_t at = cached_recno_ ? header_.record_offset(cached_recno_) + f.offset : 0;
  try {
    formats::corrupt(formats::FileKind::kTable, at,
                     "memo field " + f.name + " holds no block number");
  } catch (const formats::Corrupt& c) {
    raise_damage(*status_, "USE", name_, c);
  }
}

void DbfTable::write_field(uint32_t recno, const dbf::Field& f, const Value& v) {
  std::string rec = record(recno);
  std::string bytes;
  const auto mismatch = [] {
    throw Failure(FailureKind::kTypeMismatch, "REPLACE").without_value();
  };
  switch (f.type) {
    case 'C':
      if (!v.is_char()) mismatch();
      bytes = v.chr().substr(0, f.width);
      bytes.resize(f.width, ' ');
      break;
    case 'N': {
      if (!v.is_numeric()) mismatch();
      auto text = dbf::encode_number(v.num().value, f);
      if (!text) throw Failure(FailureKind::kFieldNumericOverflow);
      bytes = *text;
      break;
    }
    case 'D':
      if (!v.is_date()) mismatch();
      bytes = v.date().empty() ? dbf::encode_date(std::nullopt)
                               : dbf::encode_date(calendar_date(v.date().day));
      break;
    case 'L':
      if (!v.is_logical()) mismatch();
      bytes.assign(1, v.logical() ? 'T' : 'F');
      break;
    case 'M': {
      if (!v.is_char()) mismatch();
      const std::string_view old = std::string_view(rec).substr(f.offset, f.width);
      const uint32_t block = memo_->write(memo_block(f, old), v.chr());
      bytes = dbf::encode_memo_block(block, f.width);
      break;
    }
    default: mismatch();
  }
  rec.replace(f.offset, f.width, bytes);
  write_record(recno, rec);
}

void DbfTable::set_deleted(uint32_t recno, bool deleted) {
  std::string rec = record(recno);
  rec[0] = deleted ? '*' : ' ';
  write_record(recno, rec);
}

void DbfTable::write_record(uint32_t recno, const std::string& bytes) {
  if (!file_->write(header_.record_offset(recno), bytes)) {
    forget_block();
    write_failed(errno);
  }
  cached_ = bytes;
  cached_recno_ = recno;
  const size_t at = static_cast<size_t>(recno - block_first_) * header_.record_length;
  if (!block_.empty() && recno >= block_first_ && at + bytes.size() <= block_.size())
    block_.replace(at, bytes.size(), bytes);
  changed_ = true;
  write_prefix();
}

void DbfTable::write_prefix() {
  if (!file_->write(0, dbf::encode_prefix12(header_, today_()))) write_failed(errno);
}

uint32_t DbfTable::append_blank() {
  const UpdateLock lock(*file_);
  refresh_count();  // shared access: records other openers appended
  const uint32_t recno = header_.record_count + 1;
  if (shared() && !file_->try_lock_record(recno)) return 0;
  std::string bytes = dbf::blank_record(header_);
  bytes.push_back(dbf::kEndOfFile);
  if (!file_->write(header_.record_offset(recno), bytes)) write_failed(errno);
  header_.record_count = recno;
  changed_ = true;
  forget_block();
  if (!file_->write(0, dbf::encode_prefix12(header_, today_()))) write_failed(errno);
  return recno;
}

// Goes past the cache and visits deleted records too. Each view points into the current chunk and
// dies with it, so visit must copy what it keeps.
void DbfTable::scan(const std::function<void(uint32_t, std::string_view)>& visit) {
  // Records of 100 bytes give 10485 per chunk; a record longer than 1 MiB still gives 1. The
  // record length must not be zero.
  const size_t per_chunk = std::max<size_t>(1, (1u << 20) / header_.record_length);
  for (uint32_t first = 1; first <= header_.record_count;) {
    const uint32_t count =
        static_cast<uint32_t>(std::min<uint64_t>(per_chunk, header_.record_count - first + 1));
    const std::string chunk = file_->read(header_.record_offset(first),
                                          static_cast<size_t>(count) * header_.record_length);
    // Checked before the chunk's first visit, though records of earlier chunks have already been
    // handed out.
    if (chunk.size() != static_cast<size_t>(count) * header_.record_length) {
      try {
        formats::corrupt(formats::FileKind::kTable, header_.record_offset(first),
                         "records cut short by the end of the file");
      } catch (const formats::Corrupt& c) {
        raise_damage(*status_, "USE", name_, c);
      }
    }
    for (uint32_t i = 0; i < count; ++i)
      visit(first + i, std::string_view(chunk).substr(
                           static_cast<size_t>(i) * header_.record_length, header_.record_length));
    first += count;
  }
}

void DbfTable::close() {
  // The file_ test must come before shared(), which looks into the file.
  if (!changed_ || !file_ || shared()) return;
  // Cleared before writing, so the destructor does not try again after an explicit close() that
  // failed.
  changed_ = false;
  // The place where one more record would start, which is also just behind the last one.
  const uint64_t end = header_.record_offset(header_.record_count + 1);
  // Record bytes first, then the header that counts them. The end byte goes
  // where the file ends at the count; a file that holds more (records a
  // writer appended but did not count) keeps every byte: nothing is cut off.
  if (file_->size() <= end + 1 && !file_->write(end, std::string(1, dbf::kEndOfFile)))
    write_failed(errno);
  // Version, date, count and lengths; the descriptors stay as they are, with
  // whatever other writers keep in their spare bytes.
  write_prefix();
}

void DbfTable::write_failed(int err) { raise_host_error(*status_, "", name_, err); }

}  // namespace qv
