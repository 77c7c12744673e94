// Entry fields: GET places a field for a character variable on the screen,
// READ lets the user edit the pending fields, CLEAR GETS drops them.
//
// A field edits a buffer as wide as its variable's value; the variable
// receives the whole buffer, trailing blanks included, when the user leaves
// the field (Esc, where it ends the read, keeps the field's old value). A
// picture of the form "@<functions>[ <template>]" may give K (the first
// data key clears the field) and S<n> (the field shows n columns and scrolls
// sideways); a second "@" is ignored and other functions and the template
// are not used. The settings below are the runtime settings of the field
// editor (CONFIRM, DELIMITERS, ESCAPE, INTENSITY, SCOREBOARD).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"
#include "ui/display.h"
#include "ui/keyboard.h"

namespace qv {

struct Picture {
  bool clear_on_first_key = false;  // K
  int scroll_width = 0;             // S<n>; 0: the field's full width
};
Picture parse_picture(std::string_view picture);

struct GetSettings {
  bool confirm = false;     // on: typing past the end does not leave the field
  bool delimiters = false;  // on: the field is shown between the delimiters
  char delimiter_left = ':';
  char delimiter_right = ':';
  bool escape = true;      // on: Esc ends the read
  bool intensity = true;   // on: edited field enhanced, others unselected
  bool scoreboard = true;  // on: "<insert>" shown on row 0 from column 60
  // on: Up in the first field and Down in the last end the read (LASTKEY()
  // tells which), for forms that move between fields themselves.
  bool leave_at_ends = false;
};

struct GetOptions {
  // Every cell of the field is drawn as a blank; the cursor moves as usual.
  // For passwords: what is typed never reaches the screen.
  bool masked = false;
  // With `masked`: a star stands for each character up to the last one that
  // is not a blank, so the field shows that it holds something, not what.
  bool stars = false;
};

// How one READ treats its keys.
struct ReadOptions {
  // The terminal's Ctrl-C abandons the read as Esc would, whatever ESCAPE
  // says: the field being edited keeps its old value and the read ends.
  // Otherwise Ctrl-C is PgDn and ends the read keeping what was typed.
  bool ctrl_c_abandons = false;
  // Called for a typed character that has no form on the screen
  // (key::kForeignChar), after it has counted as the field's key (a first
  // key clears a K field); the edit goes on where it stood. Without it such
  // a character is ignored.
  std::function<void()> foreign_char = nullptr;
};

class Gets {
 public:
  Gets(Display& screen, Keyboard& keyboard);

  GetSettings settings;
  // SET DELIMITERS TO "xy": the left and right delimiter (a one-character
  // text uses it for both; "" keeps them).
  void set_delimiter_chars(std::string_view chars);
  // READINSERT(on): the field editor's insert mode.
  void set_insert(bool on) { keyboard_.set_insert_mode(on); }

  // @ row, col GET var [PICTURE picture]: places the field and shows it.
  // `var` must outlive the read; `name` is passed to hot-key procedures. A
  // variable that is not character throws a type mismatch.
  void get(int row, int col, Value& var, std::string_view name = "", std::string_view picture = "",
           GetOptions options = {});
  // @ row, col SAY text GET var: the field begins one column after the text.
  void say_get(int row, int col, std::string_view text, Value& var, std::string_view name = "",
               std::string_view picture = "", GetOptions options = {});
  // READ: edits the pending fields and drops them. It ends when Enter (or
  // typing past the end) leaves the last field, on Ctrl-W, PgUp or PgDn,
  // and on Esc when ESCAPE is on. Returns the key that ended it, which
  // LASTKEY() also gives; 0 when no field was pending.
  int read(ReadOptions options = {});
  // The last read was abandoned with the terminal's Ctrl-C.
  bool abandoned() const { return abandoned_; }
  // CLEAR GETS.
  void clear_gets() { fields_.clear(); }
  size_t pending() const { return fields_.size(); }

 private:
  struct Field {
    int row;
    int col;  // where the data begins (after the left delimiter)
    Value* var;
    std::string name;
    Picture picture;
    bool masked;
    bool stars;
    bool keyed = false;  // a key was typed into it in this READ (K clears once)
  };
  struct Edit;
  enum class Exit { kNext, kPrevious, kStay, kEnd };

  void draw(const Field& f, const std::string& buffer, size_t offset, uint8_t attr);
  void draw_idle(const Field& f);
  void show_insert_state();
  Exit edit(Field& f, bool first, bool last, const ReadOptions& options);
  std::optional<Exit> handle_key(Edit& e, int key, bool last);
  std::optional<Exit> leaving_key(Edit& e, int key, bool last) const;
  void refuse_foreign_char(Edit& e, uint8_t active, const ReadOptions& options);
  void toggle_insert();

  Display& screen_;
  Keyboard& keyboard_;
  std::vector<Field> fields_;
  bool abandoned_ = false;
};

}  // namespace qv
