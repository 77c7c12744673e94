// The input decoder: escape sequences, UTF-8, mouse reports and paste.
//
// A sequence is first read as a terminal-neutral key (which key, with which
// modifiers), then mapped to the runtime's key code as the PC keyboard gives
// it: Shift does not change a cursor key, Ctrl gives the Ctrl codes the PC
// has (Ctrl-Left, Ctrl-Home ...), Alt given as a modifier parameter gives
// only the Alt function keys. A key the PC has no code for is dropped. An
// Esc in front of a key (what a terminal sends for Alt or Meta) is the Esc
// key, then that key.
#include "platform/terminal/keys.h"

#include <array>
#include <optional>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace qv::term {
namespace {

constexpr char kEscByte = 0x1b;
// The longest sequence waited for; a longer one is dropped.
constexpr size_t kMaxSequence = 64;

enum Modifier { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

enum class Named {
  kNone,
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kFn,
  kChar
};

// A key as the terminal names it, before it becomes a runtime key code.
struct RawKey {
  Named name = Named::kNone;
  int number = 0;  // function key number, or character code for kChar
  int mods = 0;
};

// One step before the key is mapped: either a raw key or a mouse report.
struct Step {
  DecodeStatus status = DecodeStatus::kDropped;
  size_t length = 0;
  RawKey key;
  bool is_mouse = false;
  MouseReport mouse;
};

Step status_step(DecodeStatus status, size_t length) {
  Step s;
  s.status = status;
  s.length = length;
  return s;
}
Step dropped(size_t length) { return status_step(DecodeStatus::kDropped, length); }
Step need_more(std::string_view bytes, DecodeOptions o) {
  return o.final ? dropped(bytes.size()) : status_step(DecodeStatus::kNeedMore, 0);
}
Step raw_key(Named name, int number, int mods, size_t length) {
  Step s = status_step(DecodeStatus::kEvent, length);
  s.key = RawKey{name, number, mods};
  return s;
}
Step char_key(int code, size_t length) { return raw_key(Named::kChar, code, 0, length); }

// ---- From raw keys to runtime key codes ------------------------------------

int function_code(int n, int mods) {
  if (n < 1 || n > 12) return 0;
  if (mods & (kAlt | kMeta)) return n <= 10 ? key::alt_function_key(n) : 0;
  if (mods & kCtrl)
    return n <= 10 ? key::ctrl_function_key(n) : n == 11 ? key::kCtrlF11 : key::kCtrlF12;
  if (mods & kShift)
    return n <= 10 ? key::shift_function_key(n) : n == 11 ? key::kShiftF11 : key::kShiftF12;
  return n <= 10 ? key::function_key(n) : n == 11 ? key::kF11 : key::kF12;
}

int cursor_code(Named name, int mods) {
  if (mods & (kAlt | kMeta)) return 0;
  if (mods & kCtrl) {
    switch (name) {
      case Named::kLeft: return key::kCtrlLeft;
      case Named::kRight: return key::kCtrlRight;
      case Named::kHome: return key::kCtrlHome;
      case Named::kEnd: return key::kCtrlEnd;
      case Named::kPgUp: return key::kCtrlPgUp;
      case Named::kPgDn: return key::kCtrlPgDn;
      default: return 0;
    }
  }
  switch (name) {
    case Named::kUp: return key::kUp;
    case Named::kDown: return key::kDown;
    case Named::kRight: return key::kRight;
    case Named::kLeft: return key::kLeft;
    case Named::kHome: return key::kHome;
    case Named::kEnd: return key::kEnd;
    case Named::kPgUp: return key::kPgUp;
    case Named::kPgDn: return key::kPgDn;
    case Named::kIns: return key::kIns;
    case Named::kDel: return key::kDel;
    default: return 0;
  }
}

// The runtime key code of `k`, or 0 when the PC keyboard has none.
int key_code(const RawKey& k) {
  switch (k.name) {
    case Named::kNone: return 0;
    case Named::kFn: return function_code(k.number, k.mods);
    case Named::kChar: return (k.mods & (kAlt | kMeta)) ? 0 : k.number;
    default: return cursor_code(k.name, k.mods);
  }
}

// The key of a character typed as Unicode: its CP437 byte, when it has one
// above 127; otherwise kForeignChar, for the entries that refuse it with a
// word (a character whose CP437 byte is a control code would act as an
// editing key, so it counts as having no form).
Step unicode_key(char32_t u, size_t length) {
  auto b = cp437::from_unicode(u);
  if (!b || *b < 0x80) return char_key(key::kForeignChar, length);
  return char_key(*b, length);
}

// A byte of 128 or more at the front of `bytes`: UTF-8, or ISO 8859-1.
Step high_byte(std::string_view bytes, DecodeOptions o) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (!o.utf8) return b0 < 0xA0 ? dropped(1) : unicode_key(b0, 1);
  bool more = false;
  auto ch = cp437::decode_utf8(bytes, &more);
  if (ch) return unicode_key(ch->code, ch->length);
  if (more) return need_more(bytes, o);
  return dropped(1);
}

// ---- CSI parameters ----------------------------------------------------------

// Up to four numeric parameters; -1 where one is left out. Sub-parameters
// (after ':') are skipped.
struct Params {
  std::array<int, 4> v{-1, -1, -1, -1};
  int count = 0;
  int get(int i, int fallback) const {
    return i >= 0 && i < count && v[static_cast<size_t>(i)] >= 0 ? v[static_cast<size_t>(i)]
                                                                 : fallback;
  }
};

Params parse_params(std::string_view s) {
  Params p;
  if (s.empty()) return p;
  p.count = 1;
  bool skip = false;  // in a sub-parameter, or past the fourth parameter
  for (char c : s) {
    if (c == ';') {
      skip = p.count == 4;
      if (!skip) ++p.count;
    } else if (c == ':') {
      skip = true;
    } else if (!skip && c >= '0' && c <= '9') {
      int& v = p.v[static_cast<size_t>(p.count - 1)];
      v = v < 0 ? 0 : v;
      if (v < 100000) v = v * 10 + (c - '0');
    }
  }
  return p;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
int modifiers(int param) { return param >= 2 ? (param - 1) & 15 : 0; }

// CSI u (and xterm's CSI 27 ; m ; c ~): a character key with modifiers.
Step other_key(int code, int mods, size_t length) {
  if (mods & (kAlt | kMeta)) return dropped(length);
  switch (code) {
    case 13: return char_key(key::kEnter, length);
    case 9: return (mods & kShift) ? dropped(length) : char_key(key::kTab, length);
    case 27: return char_key(key::kEsc, length);
    case 8:
    case 127: return char_key(key::kBackspace, length);
    default: break;
  }
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if ((mods & kCtrl) && letter && (code & 0x1F) == 3) return char_key(key::kTerminalCtrlC, length);
  if (mods & kCtrl) return letter ? char_key(code & 0x1F, length) : dropped(length);
  if (letter && (mods & kShift) && code >= 'a') return char_key(code - 32, length);
  if (code >= 32 && code < 127) return char_key(code, length);
  if (code >= 128 && code <= 0x10FFFF) return unicode_key(static_cast<char32_t>(code), length);
  return dropped(length);
}

// ---- CSI sequences: ESC [ params intermediates final -------------------------

// "ESC [ n ~" and rxvt's "ESC [ n ^" (Ctrl), "$" (Shift), "@" (Ctrl-Shift).
Step tilde_key(const Params& p, char final, size_t length) {
  int mods = modifiers(p.get(1, 1));
  if (final == '^') mods |= kCtrl;
  if (final == '$') mods |= kShift;
  if (final == '@') mods |= kCtrl | kShift;
  const int n = p.get(0, -1);
  if (n == 200 && final == '~') return status_step(DecodeStatus::kPasteStart, length);
  if (n == 201 && final == '~') return status_step(DecodeStatus::kPasteEnd, length);
  if (n == 27 && final == '~') return other_key(p.get(2, -1), modifiers(p.get(1, 1)), length);
  switch (n) {
    case 1:
    case 7: return raw_key(Named::kHome, 0, mods, length);
    case 2: return raw_key(Named::kIns, 0, mods, length);
    case 3: return raw_key(Named::kDel, 0, mods, length);
    case 4:
    case 8: return raw_key(Named::kEnd, 0, mods, length);
    case 5: return raw_key(Named::kPgUp, 0, mods, length);
    case 6: return raw_key(Named::kPgDn, 0, mods, length);
    default: break;
  }
  // F1-F12 as VT220 numbers them (11-15, 17-21, 23-24), and the Linux
  // console's Shift-F1 to Shift-F8 (25-34, as F13-F20).
  static constexpr std::array<int, 35> kFunction = {0,  0,  0,  0, 0,  0,  0, 0,  0,  0,  0, 1,
                                                    2,  3,  4,  5, 0,  6,  7, 8,  9,  10, 0, 11,
                                                    12, 13, 14, 0, 15, 16, 0, 17, 18, 19, 20};
  const int f =
      n >= 0 && n < static_cast<int>(kFunction.size()) ? kFunction[static_cast<size_t>(n)] : 0;
  if (f == 0) return dropped(length);
  if (f > 12) return raw_key(Named::kFn, f - 12, mods | kShift, length);
  return raw_key(Named::kFn, f, mods, length);
}

// The finals that "ESC [" and "ESC O" share: arrows, Home, End and F1-F4.
// rxvt's lower-case arrows add `lower_mods` (Shift after "ESC [", Ctrl
// after "ESC O").
std::optional<Step> shared_final(char final, int mods, int lower_mods, size_t length) {
  static constexpr Named kArrows[] = {Named::kUp, Named::kDown, Named::kRight, Named::kLeft};
  if (final >= 'A' && final <= 'D') return raw_key(kArrows[final - 'A'], 0, mods, length);
  if (final >= 'a' && final <= 'd')
    return raw_key(kArrows[final - 'a'], 0, mods | lower_mods, length);
  if (final >= 'P' && final <= 'S') return raw_key(Named::kFn, final - 'P' + 1, mods, length);
  if (final == 'H') return raw_key(Named::kHome, 0, mods, length);
  if (final == 'F') return raw_key(Named::kEnd, 0, mods, length);
  return std::nullopt;
}

// "ESC [ A" and the other letter finals, "ESC [ 1 ; m A" with modifiers.
Step letter_key(const Params& p, char final, size_t length) {
  // With a modifier the first parameter is 1; anything else (a cursor
  // position report, say) is no key.
  if (p.count >= 2 && p.get(0, 1) != 1) return dropped(length);
  const int mods = p.count >= 2 ? modifiers(p.get(1, 1)) : modifiers(p.get(0, 1));
  if (const std::optional<Step> key = shared_final(final, mods, kShift, length)) return *key;
  return dropped(length);
}

// The parts of a CSI sequence that starts at `start` (just after "ESC [").
struct Csi {
  std::string_view params;
  bool intermediates = false;
  char final = 0;
  size_t length = 0;
};

Step scan_csi(std::string_view b, size_t start, DecodeOptions o, Csi& csi) {
  size_t i = start;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  const size_t params_end = i;
  // rxvt ends its Shift sequences with '$', which is otherwise an
  // intermediate byte.
  if (i < b.size() && b[i] == '$' && i > start) {
    csi = Csi{b.substr(start, params_end - start), false, '$', i + 1};
    return status_step(DecodeStatus::kEvent, i + 1);
  }
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  if (i >= b.size()) return i > kMaxSequence ? dropped(i) : need_more(b, o);
  const char c = b[i];
  // A byte that cannot end the sequence breaks it: drop what came before and
  // decode that byte afresh (it may start the next sequence).
  if (c < 0x40 || c > 0x7E) return dropped(i);
  if (i > kMaxSequence) return dropped(i + 1);
  csi = Csi{b.substr(start, params_end - start), i > params_end, c, i + 1};
  return status_step(DecodeStatus::kEvent, i + 1);
}

Step decode_csi(std::string_view b, size_t start, DecodeOptions o) {
  // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
  if (start < b.size() && b[start] == '[') {
    if (start + 1 >= b.size()) return need_more(b, o);
    const char c = b[start + 1];
    if (c >= 'A' && c <= 'E') return raw_key(Named::kFn, c - 'A' + 1, 0, start + 2);
    return dropped(start + 1);
  }
  Csi csi;
  Step s = scan_csi(b, start, o, csi);
  if (s.status != DecodeStatus::kEvent) return s;
  // Legacy mouse report: ESC [ M and three raw bytes.
  if (csi.final == 'M' && csi.params.empty() && !csi.intermediates) {
    if (b.size() < csi.length + 3) return need_more(b, o);
    Step m = status_step(DecodeStatus::kEvent, csi.length + 3);
    m.is_mouse = true;
    m.mouse = parse_x10_mouse(static_cast<unsigned char>(b[csi.length]),
                              static_cast<unsigned char>(b[csi.length + 1]),
                              static_cast<unsigned char>(b[csi.length + 2]));
    return m;
  }
  if (csi.intermediates) return dropped(csi.length);
  if (!csi.params.empty() && csi.params[0] == '<') {
    auto report = parse_sgr_mouse(csi.params.substr(1), csi.final);
    if (!report) return dropped(csi.length);
    Step m = status_step(DecodeStatus::kEvent, csi.length);
    m.is_mouse = true;
    m.mouse = *report;
    return m;
  }
  // Other private parameters are replies to queries, not keys.
  if (!csi.params.empty() && csi.params[0] >= 0x3C) return dropped(csi.length);
  const Params p = parse_params(csi.params);
  switch (csi.final) {
    case '~':
    case '^':
    case '$':
    case '@': return tilde_key(p, csi.final, csi.length);
    case 'u': return other_key(p.get(0, -1), modifiers(p.get(1, 1)), csi.length);
    default: return letter_key(p, csi.final, csi.length);
  }
}

// ---- SS3 sequences: ESC O [modifier] final -----------------------------------

Step keypad_key(char final, size_t length) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // j .. y
  if (final == 'M') return char_key(key::kEnter, length);
  if (final == 'X') return char_key('=', length);
  if (final >= 'j' && final <= 'y')
    return char_key(kKeypad[static_cast<size_t>(final - 'j')], length);
  return dropped(length);
}

Step decode_ss3(std::string_view b, size_t start, DecodeOptions o) {
  size_t i = start;
  while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';') && i - start < 8) ++i;
  if (i >= b.size()) return need_more(b, o);
  const char c = b[i];
  if (c < 0x40 || c > 0x7E) return dropped(i);
  const size_t length = i + 1;
  const Params p = parse_params(b.substr(start, i - start));
  const int mods = modifiers(p.get(p.count > 0 ? p.count - 1 : 0, 1));
  if (const std::optional<Step> key = shared_final(c, mods, kCtrl, length)) return *key;
  return keypad_key(c, length);
}

// ---- Escape ------------------------------------------------------------------

// No Alt key is bound, so an Esc is a sequence only when "[" or "O" follows
// it. Anything else after it in the same read (another Esc, Enter, a letter,
// a character in UTF-8) is a key of its own: the Esc stands alone and the
// next step decodes what follows, so a quick Esc and Down both act.
Step decode_escape(std::string_view b, DecodeOptions o) {
  if (b.size() == 1) return o.final ? char_key(key::kEsc, 1) : need_more(b, o);
  const auto c = static_cast<unsigned char>(b[1]);
  if (c == '[') return decode_csi(b, 2, o);
  if (c == 'O') return decode_ss3(b, 2, o);
  return char_key(key::kEsc, 1);
}

Step decode_step(std::string_view b, DecodeOptions o) {
  const auto b0 = static_cast<unsigned char>(b[0]);
  if (b0 == kEscByte) return decode_escape(b, o);
  // 8-bit CSI and SS3 exist only outside UTF-8.
  if (!o.utf8 && b0 == 0x9B) return decode_csi(b, 1, o);
  if (!o.utf8 && b0 == 0x8F) return decode_ss3(b, 1, o);
  if (b0 == 0) return dropped(1);
  if (b0 == 0x7F) return char_key(key::kBackspace, 1);
  if (b0 == 0x03) return char_key(key::kTerminalCtrlC, 1);
  if (b0 < 0x80) return char_key(b0, 1);
  return high_byte(b, o);
}

DecodeResult finish(const Step& s) {
  DecodeResult r;
  r.status = s.status;
  r.length = s.length;
  if (s.status != DecodeStatus::kEvent) return r;
  if (s.is_mouse) {
    r.event.kind = InputEvent::Kind::kMouse;
    r.event.mouse = s.mouse;
    return r;
  }
  const int code = key_code(s.key);
  if (code == 0) {
    r.status = DecodeStatus::kDropped;
    return r;
  }
  r.event.kind = InputEvent::Kind::kKey;
  r.event.key = code;
  return r;
}

constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace

DecodeResult decode_input(std::string_view bytes, DecodeOptions options) {
  if (bytes.empty()) return DecodeResult{};
  return finish(decode_step(bytes, options));
}

DecodeResult decode_paste(std::string_view bytes, DecodeOptions options) {
  if (bytes.empty()) return DecodeResult{};
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 == kEscByte) {
    if (bytes.starts_with(kPasteEnd))
      return finish(status_step(DecodeStatus::kPasteEnd, kPasteEnd.size()));
    if (kPasteEnd.starts_with(bytes)) return finish(need_more(bytes, options));
    return finish(dropped(1));
  }
  if (b0 == '\r') {
    if (bytes.size() == 1 && !options.final) return DecodeResult{};
    return finish(char_key(key::kEnter, bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1));
  }
  if (b0 == '\n') return finish(char_key(key::kEnter, 1));
  if (b0 == '\t') return finish(char_key(key::kTab, 1));
  if (b0 < 0x20 || b0 == 0x7F) return finish(dropped(1));
  if (b0 < 0x80) return finish(char_key(b0, 1));
  return finish(high_byte(bytes, options));
}

// ---- InputDecoder --------------------------------------------------------------

InputDecoder::InputDecoder(bool utf8, int esc_timeout_ms)
    : utf8_(utf8), esc_timeout_ms_(esc_timeout_ms) {}

void InputDecoder::compact() {
  if (pos_ == 0) return;
  pending_.erase(0, pos_);
  pos_ = 0;
}

void InputDecoder::feed(std::string_view bytes) {
  compact();
  pending_.append(bytes);
  expired_ = false;
  stalled_ = false;
}

void InputDecoder::timeout(int quiet_ms) {
  if (in_paste_ && quiet_ms >= kPasteQuietMs) in_paste_ = false;
  if (quiet_ms >= esc_timeout_ms_ && waiting()) expired_ = true;
}

bool InputDecoder::waiting() const { return has_unread(); }

std::optional<InputEvent> InputDecoder::next() {
  while (pos_ < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(pos_);
    const DecodeOptions o{utf8_, expired_};
    DecodeResult r = in_paste_ ? decode_paste(rest, o) : decode_input(rest, o);
    if (r.status == DecodeStatus::kNeedMore) {
      stalled_ = !expired_;
      if (!expired_) return std::nullopt;
      r.status = DecodeStatus::kDropped;  // cannot happen once expired; stay safe
      r.length = rest.size();
    }
    if (r.length == 0) r.length = 1;  // every step takes at least one byte
    pos_ += r.length;
    switch (r.status) {
      case DecodeStatus::kPasteStart: in_paste_ = true; break;
      case DecodeStatus::kPasteEnd: in_paste_ = false; break;
      case DecodeStatus::kEvent: return r.event;
      default: break;
    }
  }
  expired_ = false;
  stalled_ = false;
  return std::nullopt;
}

}  // namespace qv::term
