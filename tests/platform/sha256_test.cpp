// SHA-256 against the published test vectors, and fed in pieces.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Sha256, ThePublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha256_hex(c.message), c.digest) << c.message.size();
}

TEST(Sha256, APaddingBoundaryGivesTheSameDigestInPieces) {
  // 55, 56 and 64 bytes sit on the edges of the padding block.
  for (size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    const std::string m(n, 'q');
    Sha256 h;
    for (char c : m) h.update(std::string_view(&c, 1));
    EXPECT_EQ(h.hex(), sha256_hex(m)) << n;
    EXPECT_EQ(sha256_hex(m).size(), 64u);
  }
}

}  // namespace
}  // namespace qv
