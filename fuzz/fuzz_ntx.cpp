// Fuzz target: the index reader and B-tree over any bytes: walks in both
// directions, searches, and updates, which must end in a result or a
// damage report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/corrupt.h"
#include "formats/ntx_tree.h"

namespace {

void exercise(qv::ntx::MemoryPageStore& store) {
  qv::ntx::Tree tree(store, qv::ntx::Tree::read_header(store));
  const size_t ks = tree.header().key_size;
  // A damaged file may share pages between parents; bound the walk.
  size_t steps = 0;
  for (bool ok = tree.first(); ok && steps < 20000; ok = tree.next()) ++steps;
  steps = 0;
  for (bool ok = tree.last(); ok && steps < 20000; ok = tree.prev()) ++steps;
  tree.seek(std::string(ks / 2, ' '));
  tree.seek(std::string(ks + 1, 'z'));
  for (uint32_t r = 1; r <= 8; ++r) tree.insert(std::string(ks, static_cast<char>('a' + r)), r);
  for (uint32_t r = 1; r <= 8; ++r) tree.remove(std::string(ks, static_cast<char>('a' + r)), r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  qv::ntx::MemoryPageStore store(std::string(reinterpret_cast<const char*>(data), size));
  try {
    exercise(store);
  } catch (const qv::formats::Corrupt&) {
  }
  return 0;
}
