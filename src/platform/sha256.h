// SHA-256 (FIPS 180-4) over bytes: the driver checks with it that the batch
// it runs is the one the runner wrote.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest as 64 lower-case hex digits; ends the hashing.
  std::string hex();

 private:
  void block(const unsigned char* p);
  std::array<uint32_t, 8> h_;
  std::array<unsigned char, 64> buf_{};
  size_t used_ = 0;
  uint64_t length_ = 0;  // in bytes
};

std::string sha256_hex(std::string_view bytes);

}  // namespace qv
