// Entry fields and the field editor.
#include "ui/gets.h"

#include <algorithm>

#include "platform/keys.h"
#include "runtime/failure.h"

namespace qv {
namespace {

constexpr std::string_view kInsertWord = "<insert>";
constexpr int kScoreboardCol = 60;

bool is_data_key(int key) { return key >= 32 && key <= 255; }

int shown_width(const Picture& p, size_t full) {
  const int w = static_cast<int>(std::min<size_t>(full, 4096));
  return p.scroll_width > 0 ? std::min(p.scroll_width, w) : w;
}

}  // namespace

Picture parse_picture(std::string_view picture) {
  Picture p;
  if (picture.empty() || picture[0] != '@') return p;
  for (size_t i = 1; i < picture.size() && picture[i] != ' '; ++i) {
    const char c = picture[i];
    if (c == 'K' || c == 'k') {
      p.clear_on_first_key = true;
    } else if (c == 'S' || c == 's') {
      int n = 0;
      while (i + 1 < picture.size() && picture[i + 1] >= '0' && picture[i + 1] <= '9') {
        n = std::min(n * 10 + (picture[i + 1] - '0'), 9999);
        ++i;
      }
      p.scroll_width = n;
    }
    // Any other function letter, and a second "@", changes nothing here.
  }
  return p;
}

// One field being edited: its buffer, the cursor and the visible part.
struct Gets::Edit {
  Field& field;
  std::string buffer;
  size_t pos = 0;
  size_t offset = 0;
  bool first_key = true;
  bool discard = false;

  size_t width() const { return buffer.size(); }
  // The last position the cursor may take.
  size_t last_pos() const { return width() == 0 ? 0 : width() - 1; }
  int shown() const { return shown_width(field.picture, buffer.size()); }
  void keep_cursor_visible() {
    const size_t w = static_cast<size_t>(std::max(shown(), 1));
    if (pos < offset) offset = pos;
    if (pos >= offset + w) offset = pos - w + 1;
  }
  bool move(int key);
  bool erase(int key);
  void clear_for_first_key(bool first);
  bool type(char ch, bool insert, bool first);
};

// The cursor keys inside the field; false for any other key.
bool Gets::Edit::move(int key) {
  switch (key) {
    case key::kLeft:
      if (pos > 0) --pos;
      return true;
    case key::kRight:
      if (pos < last_pos()) ++pos;
      return true;
    case key::kHome: pos = 0; return true;
    case key::kEnd: {
      const size_t used = buffer.find_last_not_of(' ');
      pos = used == std::string::npos ? 0 : std::min(used + 1, last_pos());
      return true;
    }
    default: return false;
  }
}

// Backspace and Del: the rest of the buffer moves left and a blank comes in
// at the end; Ctrl-Y empties the field; false for any other key.
bool Gets::Edit::erase(int key) {
  switch (key) {
    case key::kBackspace:
      if (pos > 0) {
        --pos;
        buffer.erase(pos, 1);
        buffer.push_back(' ');
      }
      return true;
    case key::kDel:
      if (pos < width()) {
        buffer.erase(pos, 1);
        buffer.push_back(' ');
      }
      return true;
    case key::kCtrlY:
      buffer.assign(width(), ' ');
      pos = 0;
      return true;
    default: return false;
  }
}

// `first`, the read's first key into the field, clears a K field.
void Gets::Edit::clear_for_first_key(bool first) {
  if (!first || !field.picture.clear_on_first_key) return;
  buffer.assign(width(), ' ');
  pos = 0;
}

// Puts a typed character at the cursor (inserting or overwriting) and moves
// on, clearing a K field first (see above). True when it went into the last
// position, where the cursor stays.
bool Gets::Edit::type(char ch, bool insert, bool first) {
  clear_for_first_key(first);
  if (insert) {
    buffer.insert(pos, 1, ch);
    buffer.pop_back();
  } else {
    buffer[pos] = ch;
  }
  if (pos < last_pos()) {
    ++pos;
    return false;
  }
  return true;
}

Gets::Gets(Display& screen, Keyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}

void Gets::set_delimiter_chars(std::string_view chars) {
  if (chars.empty()) return;
  settings.delimiter_left = chars[0];
  settings.delimiter_right = chars.size() > 1 ? chars[1] : chars[0];
}

void Gets::get(int row, int col, Value& var, std::string_view name, std::string_view picture,
               GetOptions options) {
  if (!var.is_char()) throw Failure(FailureKind::kTypeMismatch, "GET", {var}).without_value();
  Field f{row, col, &var, std::string(name), parse_picture(picture), options.masked, options.stars};
  if (settings.delimiters) {
    const int w = shown_width(f.picture, var.chr().size());
    screen_.say(row, col, std::string_view(&settings.delimiter_left, 1));
    screen_.say(row, col + 1 + w, std::string_view(&settings.delimiter_right, 1));
    f.col = col + 1;
  }
  draw_idle(f);
  fields_.push_back(std::move(f));
}

void Gets::say_get(int row, int col, std::string_view text, Value& var, std::string_view name,
                   std::string_view picture, GetOptions options) {
  screen_.say(row, col, text);
  get(row, col + static_cast<int>(text.size()) + 1, var, name, picture, options);
}

void Gets::draw(const Field& f, const std::string& buffer, size_t offset, uint8_t attr) {
  const size_t w = static_cast<size_t>(shown_width(f.picture, buffer.size()));
  std::string shown =
      f.masked || offset >= buffer.size() ? std::string() : buffer.substr(offset, w);
  if (f.masked && f.stars) {
    const size_t used = buffer.find_last_not_of(' ') + 1;  // 0 for a blank field
    shown.assign(used > offset ? std::min(used - offset, w) : 0, '*');
  }
  shown.resize(w, ' ');
  screen_.put_cells(f.row, f.col, shown, attr);
}

void Gets::draw_idle(const Field& f) {
  const uint8_t attr = settings.intensity ? screen_.unselected() : screen_.standard();
  draw(f, f.var->chr(), 0, attr);
}

void Gets::show_insert_state() {
  if (!settings.scoreboard) return;
  screen_.say(0, kScoreboardCol, keyboard_.insert_mode() ? kInsertWord : "        ");
}

int Gets::read(ReadOptions options) {
  abandoned_ = false;
  if (fields_.empty()) return 0;
  // The read owns its fields: a hot-key procedure may place and read fields
  // of its own meanwhile.
  std::vector<Field> fields = std::move(fields_);
  fields_.clear();
  show_insert_state();
  size_t i = 0;
  for (;;) {
    const bool last = i + 1 == fields.size();
    const Exit exit = edit(fields[i], i == 0, last, options);
    if (exit == Exit::kEnd || (exit == Exit::kNext && last)) break;
    if (exit == Exit::kNext) ++i;
    if (exit == Exit::kPrevious && i == 0 && settings.leave_at_ends) break;
    if (exit == Exit::kPrevious && i > 0) --i;
  }
  return keyboard_.lastkey();
}

Gets::Exit Gets::edit(Field& f, bool first, bool last, const ReadOptions& options) {
  Edit e{f, f.var->chr()};
  e.first_key = !f.keyed;
  const uint8_t active = settings.intensity ? screen_.enhanced() : screen_.standard();
  Exit exit = Exit::kStay;
  for (;;) {
    e.keep_cursor_visible();
    draw(f, e.buffer, e.offset, active);
    screen_.move_cursor(f.row, f.col + static_cast<int>(e.pos - e.offset));
    const int key = keyboard_.read(KeyWait{true, f.name, bool(options.foreign_char)});
    if (options.ctrl_c_abandons && keyboard_.last_was_ctrl_c()) {
      abandoned_ = true;
      e.discard = true;
      exit = Exit::kEnd;
      break;
    }
    f.keyed = true;
    if (key == key::kForeignChar) {
      refuse_foreign_char(e, active, options);
      continue;
    }
    // Up in the first field and Down in the last have no field to go to
    // (unless the form leaves at its ends): the edit goes on where it
    // stands, cursor and all.
    const std::optional<Exit> leave = handle_key(e, key, last);
    if (!leave) continue;
    exit = *leave;
    const bool nowhere =
        exit == Exit::kStay || (exit == Exit::kPrevious && first && !settings.leave_at_ends);
    if (!nowhere) break;
  }
  if (!e.discard) *f.var = Value(e.buffer);
  draw_idle(f);
  return exit;
}

// The keys that leave the field, and where to; nothing for any other key.
std::optional<Gets::Exit> Gets::leaving_key(Edit& e, int key, bool last) const {
  switch (key) {
    case key::kEnter: return Exit::kNext;
    case key::kUp: return Exit::kPrevious;
    case key::kDown: return !last ? Exit::kNext : settings.leave_at_ends ? Exit::kEnd : Exit::kStay;
    case key::kCtrlW:
    case key::kPgUp:
    case key::kPgDn: return Exit::kEnd;
    case key::kEsc:
      if (!settings.escape) return std::nullopt;  // ignored; LASTKEY() still says 27
      e.discard = true;
      return Exit::kEnd;
    default: return std::nullopt;
  }
}

// A character with no form on the screen counts as a typed key (a first one
// clears a K field, shown before the read's word of refusal), but nothing
// goes into the field.
void Gets::refuse_foreign_char(Edit& e, uint8_t active, const ReadOptions& options) {
  e.clear_for_first_key(e.first_key);
  e.first_key = false;
  e.keep_cursor_visible();
  draw(e.field, e.buffer, e.offset, active);
  screen_.move_cursor(e.field.row, e.field.col + static_cast<int>(e.pos - e.offset));
  if (options.foreign_char) options.foreign_char();
}

void Gets::toggle_insert() {
  keyboard_.set_insert_mode(!keyboard_.insert_mode());
  show_insert_state();
}

// Acts on one key; where the field is left to when the key leaves it.
std::optional<Gets::Exit> Gets::handle_key(Edit& e, int key, bool last) {
  const bool first = e.first_key;
  e.first_key = false;
  if (const std::optional<Exit> exit = leaving_key(e, key, last)) return exit;
  if (key == key::kIns) {
    toggle_insert();
    return std::nullopt;
  }
  if (e.move(key) || e.erase(key) || !is_data_key(key) || e.width() == 0) return std::nullopt;
  // Typed into the last position: the field is left unless CONFIRM is on.
  if (e.type(static_cast<char>(key), keyboard_.insert_mode(), first) && !settings.confirm)
    return Exit::kNext;
  return std::nullopt;
}

}  // namespace qv
