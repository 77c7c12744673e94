// Reading a menu set from its TOML text.
//
//   [set]                   required, may be empty; command_field = "memo"
//                           (default) or "character" (DOSCOMMAND as C 254)
//   [settings]              optional: settings by readable name; a name not
//                           given keeps its initial value (settings_names.h)
//   [[menu]]                number (1-999999, unique), title, and the colours
//                           frame, title_colour, items, highlight, box_frame,
//                           box_text, entry (0-255 or a colour string)
//   [[menu.item]]           in order, numbered 1, 2, ...: text, help, kind
//                           ("command", "submenu", "text"), command,
//                           arguments, last_arguments, password, submenu,
//                           display, text_width, text_lines
// Texts are UTF-8 and stored in code page 437; a line break in a command or
// display text is stored as CR LF. Field widths are those of the set writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sets/record_fields.h"
#include "sets/set_reader.h"

namespace qv::vrxset {

// Widths of the text fields (characters), as the set writer lays them
// out, and of the memo texts.
inline constexpr size_t kNameWidth = record_field(kItemFields, "NAME").width,
                        kHelpWidth = record_field(kItemFields, "HELPMSG").width,
                        kPasswordWidth = record_field(kItemFields, "PASSWORD").width,
                        kPromptWidth = record_field(kItemFields, "ARGPROMPT").width,
                        kLastArgsWidth = record_field(kItemFields, "LASTARGS").width,
                        kTitleWidth = record_field(kTitleFields, "TITLE").width,
                        kCharacterCommandWidth = kDoscommandCharWidth, kMemoLimit = 65535;
// The largest numbers the number fields hold; at most 99 items a menu.
inline constexpr int kMaxMenuNumber =
                         static_cast<int>(largest_whole(record_field(kItemFields, "MENUNUMBER"))),
                     kMaxItems = 99,
                     kMaxTextWidth =
                         static_cast<int>(largest_whole(record_field(kItemFields, "DTWIDTH"))),
                     kMaxTextLines =
                         static_cast<int>(largest_whole(record_field(kItemFields, "DTLINES")));

// The seven menu colours: the key and the title record's field.
struct ColourKey {
  const char* key;
  double TitleRecord::*field;
};
inline constexpr ColourKey kColourKeys[] = {
    {"frame", &TitleRecord::FMFRAMECLR},     {"title_colour", &TitleRecord::FMTITLECLR},
    {"items", &TitleRecord::FMSTDCLR},       {"highlight", &TitleRecord::FMENHCLR},
    {"box_frame", &TitleRecord::FMMFRAMECL}, {"box_text", &TitleRecord::FMMSTDCLR},
    {"entry", &TitleRecord::FMMENHCLR},
};

struct SetProblem {
  long line = 0;  // from 1; 0 when the problem has no line
  std::string message;
};

struct TomlSetResult {
  std::optional<MenuSet> set;        // nullopt when there is a problem
  std::vector<SetProblem> problems;  // in the order of the file
};

// Reads the TOML text of a set. `set_name` is the name the settings start
// with (XCURRSET) when the text gives [settings].
TomlSetResult read_toml_set(std::string_view text, std::string_view set_name);

// Where the records of a set go as they are read: titles in file order,
// items in file order.
class SetRecordSink {
 public:
  virtual ~SetRecordSink() = default;
  // Before the first record, with what [set] says of the command field;
  // again when the reader starts over on the whole text (a large file whose
  // pieces do not read apart): what it was given before is void.
  virtual void begin(bool doscommand_memo) = 0;
  virtual void add(const TitleRecord& t) = 0;
  virtual void add(const ItemRecord& r) = 0;
};

struct TomlStreamResult {
  bool doscommand_memo = true;
  std::optional<std::vector<memvar::Record>> settings;  // nullopt: no [settings]
  // In the order of the file. None: every record reached the sink. Once a
  // problem is found no more records are handed on.
  std::vector<SetProblem> problems;
};

// Reads the TOML text of a set as read_toml_set does, with the same
// problems, handing the records to `sink` as they are read: no more than
// the records of a few pieces of a large file are held at once.
TomlStreamResult stream_toml_set(std::string_view text, std::string_view set_name,
                                 SetRecordSink& sink);

// Width and number of lines of a display text (lines end at CR LF; a final
// CR LF ends the last line).
struct TextSize {
  size_t width = 0, lines = 0;
};
TextSize text_size(std::string_view s);

}  // namespace qv::vrxset
