// libFuzzer target for the terminal input decoder: any bytes, split into
// reads at any points, with the Esc timer running out at any point, must
// decode without a crash, always make progress, and leave nothing waiting
// once the timer has run out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the locale and how the rest is cut into reads.
  const bool utf8 = (data[0] & 1) != 0;
  const size_t chunk = 1 + (data[0] >> 1) % 16;
  qv::term::InputDecoder decoder(utf8, 25);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t events = 0;
  for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
    decoder.feed(bytes.substr(pos, chunk));
    while (auto ev = decoder.next()) {
      if (ev->kind == qv::term::InputEvent::Kind::kKey && ev->key == 0) __builtin_trap();
      ++events;
    }
    if ((bytes[pos] & 0x0F) == 0) decoder.timeout(25);
  }
  decoder.timeout(1000);
  while (decoder.next()) ++events;
  if (decoder.waiting()) __builtin_trap();
  if (events > bytes.size()) __builtin_trap();  // every event takes at least one byte
  // The one-step contract on the whole input at once.
  for (size_t pos = 0; pos < bytes.size();) {
    const auto r = qv::term::decode_input(bytes.substr(pos), {utf8, true});
    if (r.status == qv::term::DecodeStatus::kNeedMore || r.length == 0) __builtin_trap();
    pos += r.length;
  }
  return 0;
}
