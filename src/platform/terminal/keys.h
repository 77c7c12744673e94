// The input decoder: the bytes a terminal sends, turned into the runtime's
// key codes (platform/keys.h) and mouse reports.
//
// It knows the key sequences of xterm, VT220, the Linux console, rxvt, tmux
// and screen, SGR and legacy mouse reports, and bracketed paste. A character
// comes as its CP437 byte, or as key::kForeignChar when it has none.
//
// Contract of one decoding step (decode_input): looking at the front of the
// pending bytes, it finds exactly one of
//   - a complete key or mouse report, `length` bytes long;
//   - the start of a longer sequence: nothing is taken and the caller waits
//     for more bytes, starting the Esc timer;
//   - an unknown or invalid sequence, `length` bytes, dropped whole (never
//     taken apart into stray letters);
//   - a bracketed-paste marker.
// Once the Esc timer has run out, the step is told that no more bytes are
// coming: a lone Esc is then the Esc key, and a sequence cut short is dropped.
//
// Time is a parameter: the decoder never reads a clock. InputDecoder is told
// how long the input has been quiet, so a test pins the Esc timeout exactly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/mouse.h"

namespace qv::term {

inline constexpr int kEscTimeoutMs = 25;

struct InputEvent {
  enum class Kind { kKey, kMouse };
  Kind kind = Kind::kKey;
  int key = 0;        // a runtime key code, for kKey
  MouseReport mouse;  // for kMouse
  bool operator==(const InputEvent&) const = default;
};

enum class DecodeStatus {
  kEvent,       // `event` decoded from `length` bytes
  kNeedMore,    // a valid prefix of a longer sequence
  kDropped,     // `length` bytes that are no key: dropped whole
  kPasteStart,  // "ESC [ 200 ~": what follows is pasted text
  kPasteEnd,    // "ESC [ 201 ~"
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kNeedMore;
  size_t length = 0;
  InputEvent event;
};

struct DecodeOptions {
  bool utf8 = true;    // bytes above 127 are UTF-8 (otherwise ISO 8859-1)
  bool final = false;  // no more bytes are coming: resolve what waits
};

// One decoding step at the front of `bytes` (not empty), outside a paste.
DecodeResult decode_input(std::string_view bytes, DecodeOptions options);

// One decoding step inside a bracketed paste: text is taken as typed keys,
// line ends as Enter, other controls are dropped, until the end marker.
DecodeResult decode_paste(std::string_view bytes, DecodeOptions options);

// The stateful decoder: pending bytes, paste mode and the Esc timer.
class InputDecoder {
 public:
  explicit InputDecoder(bool utf8 = true, int esc_timeout_ms = kEscTimeoutMs);

  // Bytes as they were read from the terminal; the input is no longer quiet.
  void feed(std::string_view bytes);
  // The input has been quiet for `quiet_ms` milliseconds since the last bytes
  // arrived. At the Esc timeout, bytes that wait for the rest of a sequence
  // are taken as they stand.
  void timeout(int quiet_ms);
  // The next decoded event, or nullopt when none is complete.
  std::optional<InputEvent> next();
  // Bytes wait to be decoded: once next() has taken every complete event,
  // the rest of a sequence (the Esc timer runs).
  bool waiting() const;
  // The last next() stopped at the start of a sequence that wants the rest.
  bool stalled() const { return stalled_ && waiting(); }
  // Bytes fed and not yet decoded (a caller may stop asking for events while
  // it has no room for them, and read no more until they are taken).
  bool has_unread() const { return pos_ < pending_.size(); }
  int esc_timeout_ms() const { return esc_timeout_ms_; }
  bool in_paste() const { return in_paste_; }

 private:
  void compact();

  // An incomplete sequence is never longer than this; a paste that lost its
  // end marker ends after this much quiet.
  static constexpr int kPasteQuietMs = 500;

  bool utf8_;
  int esc_timeout_ms_;
  std::string pending_;
  size_t pos_ = 0;
  bool in_paste_ = false;
  bool expired_ = false;
  bool stalled_ = false;
};

}  // namespace qv::term
