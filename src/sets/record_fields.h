// The fields of the item and the title table, one list each: the field's
// name, the layout the set writer gives it, and the member of the record
// that holds it. Reading a record (the runner's and the whole-set reader's),
// writing one (the set writer), the layout checks and the widths the set
// tools allow all walk these lists, in the order of the fields in the files
// the set writer makes:
//
//   vrx.dbf       MENUNUMBER N 6 0, ITEMNUMBER N 4 1, NAME C 60, HELPMSG C 70,
//                 ITEMTYPE N 1 0, DOSCOMMAND M (or C 254), SUBMENUNUM N 6 0,
//                 PASSWORD C 10, ARGPROMPT C 60, LASTARGS C 100,
//                 DISPLAYTEX M, DTWIDTH N 3 0, DTLINES N 4 0
//   vrxtitle.dbf  MENUNUMBER N 6 0, TITLE C 60, FMFRAMECLR N 3 0,
//                 FMTITLECLR N 3 0, FMSTDCLR N 3 0, FMENHCLR N 3 0,
//                 FMMFRAMECL N 3 0, FMMSTDCLR N 3 0, FMMENHCLR N 3 0
//
// A memo field (M) takes 10 bytes in the record: the number of its first
// block in the memo file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sets/records.h"

namespace qv {

template <typename Record>
struct RecordField {
  const char* name;
  char type;  // N, C or M
  uint16_t width;
  uint8_t decimals;
  double Record::*number;     // the member of an N field, else nullptr
  std::string Record::*text;  // the member of a C or M field, else nullptr
};

template <typename Record>
constexpr RecordField<Record> number_field(const char* name, uint16_t width, uint8_t decimals,
                                           double Record::*member) {
  return {name, 'N', width, decimals, member, nullptr};
}
template <typename Record>
constexpr RecordField<Record> text_field(const char* name, uint16_t width,
                                         std::string Record::*member) {
  return {name, 'C', width, 0, nullptr, member};
}
template <typename Record>
constexpr RecordField<Record> memo_field(const char* name, std::string Record::*member) {
  return {name, 'M', 10, 0, nullptr, member};
}

inline constexpr RecordField<ItemRecord> kItemFields[] = {
    number_field("MENUNUMBER", 6, 0, &ItemRecord::MENUNUMBER),
    number_field("ITEMNUMBER", 4, 1, &ItemRecord::ITEMNUMBER),
    text_field("NAME", 60, &ItemRecord::NAME),
    text_field("HELPMSG", 70, &ItemRecord::HELPMSG),
    number_field("ITEMTYPE", 1, 0, &ItemRecord::ITEMTYPE),
    memo_field("DOSCOMMAND", &ItemRecord::DOSCOMMAND),
    number_field("SUBMENUNUM", 6, 0, &ItemRecord::SUBMENUNUM),
    text_field("PASSWORD", 10, &ItemRecord::PASSWORD),
    text_field("ARGPROMPT", 60, &ItemRecord::ARGPROMPT),
    text_field("LASTARGS", 100, &ItemRecord::LASTARGS),
    memo_field("DISPLAYTEX", &ItemRecord::DISPLAYTEX),
    number_field("DTWIDTH", 3, 0, &ItemRecord::DTWIDTH),
    number_field("DTLINES", 4, 0, &ItemRecord::DTLINES),
};

inline constexpr RecordField<TitleRecord> kTitleFields[] = {
    number_field("MENUNUMBER", 6, 0, &TitleRecord::MENUNUMBER),
    text_field("TITLE", 60, &TitleRecord::TITLE),
    number_field("FMFRAMECLR", 3, 0, &TitleRecord::FMFRAMECLR),
    number_field("FMTITLECLR", 3, 0, &TitleRecord::FMTITLECLR),
    number_field("FMSTDCLR", 3, 0, &TitleRecord::FMSTDCLR),
    number_field("FMENHCLR", 3, 0, &TitleRecord::FMENHCLR),
    number_field("FMMFRAMECL", 3, 0, &TitleRecord::FMMFRAMECL),
    number_field("FMMSTDCLR", 3, 0, &TitleRecord::FMMSTDCLR),
    number_field("FMMENHCLR", 3, 0, &TitleRecord::FMMENHCLR),
};

// DOSCOMMAND as a character field instead of a memo (the set writer's
// option for tables that other programs read without memo files).
inline constexpr uint16_t kDoscommandCharWidth = 254;

// The field `name` of a list above. Used in constant expressions, a name
// that is not in the list does not compile.
template <typename Record, size_t N>
constexpr const RecordField<Record>& record_field(const RecordField<Record> (&fields)[N],
                                                  std::string_view name) {
  for (const RecordField<Record>& f : fields)
    if (name == f.name) return f;
  throw std::out_of_range("no such field");
}

// The largest whole number an N field with no decimals holds: 999 for N 3 0.
template <typename Record>
constexpr long long largest_whole(const RecordField<Record>& f) {
  long long n = 1;
  for (uint16_t i = 0; i < f.width; ++i) n *= 10;
  return n - 1;
}

}  // namespace qv
