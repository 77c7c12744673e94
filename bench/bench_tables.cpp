// Writing large benchmark tables with the format codecs.
#include "bench/bench_tables.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "formats/dbf.h"
#include "formats/dbt.h"
#include "formats/number_text.h"
#include "sets/set_builder.h"

namespace qv::bench {
namespace {

// Position i of the file holds item number scramble(i) in key order.
uint32_t scramble(uint32_t i, uint32_t n) {
  // The product needs 64 bits: for i = 2 it is already 5308871522. The multiplier is prime, so for
  // any n that is not a multiple of it each item number comes up exactly once. With n = 1000000,
  // position 1 holds item 435761.
  return static_cast<uint32_t>((static_cast<uint64_t>(i) * 2654435761u) % n);
}

// Cuts or pads the text to exactly the field's width, since any other length would shift the
// fields behind it. The name must exist in the header, as the result of find is used unchecked.
void put(std::string& rec, const dbf::Header& h, const char* name, const std::string& text) {
  const dbf::Field* f = h.find(name);
  std::string v = text.substr(0, f->width);
  v.resize(f->width, ' ');
  rec.replace(f->offset, f->width, v);
}

void put_number(std::string& rec, const dbf::Header& h, const char* name, double v) {
  const dbf::Field* f = h.find(name);
  rec.replace(f->offset, f->width, fixed_text(v, f->width, f->decimals));
}

// Compares only the record count, stored low byte first in bytes 4 to 7: 1,000,000 is 40 42 0F 00
// in hex. A missing file or one shorter than 8 bytes gives false.
bool table_has(const std::string& path, uint32_t records) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[8] = {};
  const bool ok = std::fread(head, 1, 8, f) == 8;
  std::fclose(f);
  return ok &&
         (static_cast<uint32_t>(head[4]) | static_cast<uint32_t>(head[5]) << 8 |
          static_cast<uint32_t>(head[6]) << 16 | static_cast<uint32_t>(head[7]) << 24) == records;
}

void write_table(const std::string& path, const dbf::Header& h, uint32_t records,
                 void (*fill)(std::string&, const dbf::Header&, uint32_t, uint32_t)) {
  // The count goes into a copy of the header before any record is written, so there is no need to
  // go back and patch it.
  dbf::Header counted = h;
  counted.record_count = records;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const std::string head = dbf::encode_header(counted, Ymd{2026, 12, 20});
  std::fwrite(head.data(), 1, head.size(), f);
  std::string chunk;
  for (uint32_t i = 0; i < records; ++i) {
    std::string rec = dbf::blank_record(h);
    fill(rec, h, i, records);
    chunk += rec;
    // Records are gathered into writes of about 1 MiB. What is left over goes out after the loop
    // together with the end marker.
    if (chunk.size() >= (1u << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      chunk.clear();
    }
  }
  chunk.push_back(dbf::kEndOfFile);
  std::fwrite(chunk.data(), 1, chunk.size(), f);
  std::fclose(f);
}

// Item k = 435761 becomes menu 8716, item 12, as 435761 = 8715 * 50 + 11 and both numbers start
// from 1.
void fill_item(std::string& rec, const dbf::Header& h, uint32_t i, uint32_t n) {
  const uint32_t k = scramble(i, n);
  put_number(rec, h, "MENUNUMBER", k / kItemsPerMenu + 1);
  put_number(rec, h, "ITEMNUMBER", k % kItemsPerMenu + 1);
  put(rec, h, "NAME", "Item " + std::to_string(k));
  put(rec, h, "HELPMSG", "Starts program number " + std::to_string(k));
  put_number(rec, h, "ITEMTYPE", 1);
  put(rec, h, "LASTARGS", "C:");
}

void fill_title(std::string& rec, const dbf::Header& h, uint32_t i, uint32_t) {
  put_number(rec, h, "MENUNUMBER", i + 1);
  put(rec, h, "TITLE", "Menu " + std::to_string(i + 1));
  put_number(rec, h, "FMFRAMECLR", 31);
}

}  // namespace

std::string data_dir(uint32_t records) {
  const char* base = std::getenv("QV_BENCH_DIR");
  const std::string dir =
      std::string(base ? base : "/tmp/qv-bench") + "/n" + std::to_string(records);
  std::filesystem::create_directories(dir);
  return dir;
}

// Here i counts items in key order, not positions in the file. The widths and decimals must match
// the text that kItemKey yields, or the seeks will miss.
std::string item_key_of(uint32_t i) {
  return fixed_text(i / kItemsPerMenu + 1, 6, 0) + fixed_text(i % kItemsPerMenu + 1, 4, 1);
}

// An existing table with the right count is kept whatever it contains, so after a change to the
// fill functions the old data must be deleted by hand.
void ensure_item_set(const std::string& dir, uint32_t records) {
  if (table_has(dir + "/vrx.dbf", records)) return;
  std::string why;
  const auto items = dbf::make_header(item_fields(true), &why);
  const auto titles = dbf::make_header(title_fields(), &why);
  write_table(dir + "/vrx.dbf", *items, records, fill_item);
  FILE* memo = std::fopen((dir + "/vrx.dbt").c_str(), "wb");
  const std::string block0 = dbt::new_file();
  std::fwrite(block0.data(), 1, block0.size(), memo);
  std::fclose(memo);
  // Rounds up so that a last, partly filled menu gets its title too: 101 records give 150 / 50 = 3
  // menus.
  write_table(dir + "/vrxtitle.dbf", *titles, (records + kItemsPerMenu - 1) / kItemsPerMenu,
              fill_title);
  // The old indexes describe the replaced tables. Removing them makes ensure_indexes build new
  // ones.
  std::remove((dir + "/vrx.ntx").c_str());
  std::remove((dir + "/vrxtitle.ntx").c_str());
}

}  // namespace qv::bench
