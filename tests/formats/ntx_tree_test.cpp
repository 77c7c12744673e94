// The index B-tree: order, equal keys, prefix search, updates, bulk build,
// free pages, and damaged trees that must not hang or crash.
#include "formats/ntx_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "formats/bytes.h"
#include "formats/corrupt.h"
#include "formats/number_text.h"

namespace qv {
namespace {

constexpr uint16_t kKeySize = 10;

std::string empty_index(uint16_t key_size = kKeySize) {
  ntx::Header h = ntx::make_header("K", key_size, 0);
  std::string file = ntx::encode_header(h);
  file += ntx::encode_page(ntx::Page{{0}, {}, {}}, h);
  return file;
}

std::string key(int n, uint16_t size = kKeySize) {
  std::string k = std::to_string(n);
  return std::string(size - k.size(), ' ') + k;
}

using Entries = std::vector<std::pair<std::string, uint32_t>>;

Entries walk_forward(ntx::Tree& t) {
  Entries out;
  for (bool ok = t.first(); ok; ok = t.next())
    out.emplace_back(t.current()->key, t.current()->recno);
  return out;
}

Entries walk_backward(ntx::Tree& t) {
  Entries out;
  for (bool ok = t.last(); ok; ok = t.prev())
    out.emplace_back(t.current()->key, t.current()->recno);
  std::reverse(out.begin(), out.end());
  return out;
}

// Page bounds and fill of every page, and that every leaf is equally deep.
void check_shape(ntx::MemoryPageStore& store) {
  const ntx::Header h = ntx::Tree::read_header(store);
  int leaf_depth = -1;
  std::function<void(uint64_t, int, bool)> visit = [&](uint64_t at, int depth, bool root) {
    const ntx::Page p = ntx::decode_page(store.read_page(at), h, at, store.size());
    ASSERT_LE(p.n(), h.max_keys);
    if (!root) {
      ASSERT_GE(p.n(), h.half) << "page " << at;
    }
    if (p.leaf()) {
      if (leaf_depth < 0) leaf_depth = depth;
      ASSERT_EQ(depth, leaf_depth);
      return;
    }
    for (uint32_t c : p.child) visit(c, depth + 1, false);
  };
  visit(h.root, 0, true);
}

Entries reference(const Entries& inserted) {
  Entries sorted = inserted;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return sorted;
}

TEST(NtxTree, InsertKeepsOrderAndEqualKeysInInsertionOrder) {
  ntx::MemoryPageStore store(empty_index());
  ntx::Tree tree(store, ntx::Tree::read_header(store));
  std::mt19937 rng(7);
  Entries inserted;
  for (uint32_t r = 1; r <= 3000; ++r) {
    const std::string k = key(static_cast<int>(rng() % 700));  // many equal keys
    tree.insert(k, r);
    inserted.emplace_back(k, r);
  }
  const Entries want = reference(inserted);
  EXPECT_EQ(walk_forward(tree), want);
  EXPECT_EQ(walk_backward(tree), want);
  check_shape(store);
  EXPECT_EQ(ntx::Tree::read_header(store).counter, 1 + 3000);
}

TEST(NtxTree, SeekComparesOverTheSearchValueOnly) {
  ntx::MemoryPageStore store(empty_index());
  ntx::Tree tree(store, ntx::Tree::read_header(store));
  // Item keys: menu in 6, item in 4 with one decimal.
  uint32_t r = 0;
  for (int menu : {1, 2, 7, 12})
    for (int item = 1; item <= 60; ++item) tree.insert(key(menu, 6) + fixed_text(item, 4, 1), ++r);
  struct Case {
    std::string value;
    bool found;
    uint32_t recno;
  };
  const Case cases[] = {
      {key(7, 6), true, 121},  // first item of menu 7
      {key(7, 6) + " 2.0", true, 122},
      {key(3, 6), false, 0},  // menu 3 has no items
      {key(12, 6) + "60.0", true, 240},
      {key(13, 6), false, 0},                   // past the last key
      {"", true, 1},                            // an empty value matches the first key
      {key(1, 6) + " 1.0 and more", false, 0},  // longer than the key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree.seek(c.value), c.found) << "[" << c.value << "]";
    if (c.found) {
      EXPECT_EQ(tree.current()->recno, c.recno) << "[" << c.value << "]";
    } else {
      EXPECT_FALSE(tree.current());
    }
  }
}

TEST(NtxTree, RemoveBorrowsAndMergesAndKeepsTheRest) {
  ntx::MemoryPageStore store(empty_index());
  ntx::Tree tree(store, ntx::Tree::read_header(store));
  Entries live;
  for (uint32_t r = 1; r <= 2500; ++r) {
    tree.insert(key(static_cast<int>(r * 7919 % 2500)), r);
    live.emplace_back(key(static_cast<int>(r * 7919 % 2500)), r);
  }
  std::mt19937 rng(3);
  std::shuffle(live.begin(), live.end(), rng);
  while (live.size() > 40) {
    const auto e = live.back();
    live.pop_back();
    ASSERT_TRUE(tree.remove(e.first, e.second));
    if (live.size() % 500 == 0) {
      check_shape(store);
      EXPECT_EQ(walk_forward(tree), reference([&] {
                  Entries s = live;
                  std::sort(s.begin(), s.end(),
                            [](auto& a, auto& b) { return a.second < b.second; });
                  return s;
                }()));
    }
  }
  EXPECT_FALSE(tree.remove(key(99999), 1));
  const uint64_t size_before = store.size();
  // Freed pages are reused before the file grows.
  for (uint32_t r = 3000; r < 3400; ++r) tree.insert(key(static_cast<int>(r)), r);
  EXPECT_EQ(store.size(), size_before);
  check_shape(store);
}

class VectorKeys : public ntx::SortedKeys {
 public:
  explicit VectorKeys(Entries e) : e_(std::move(e)) {}
  size_t count() const override { return e_.size(); }
  std::string_view key(size_t i) const override { return e_[i].first; }
  uint32_t recno(size_t i) const override { return e_[i].second; }

 private:
  Entries e_;
};

class StringSink : public ntx::PageSink {
 public:
  void append(std::string_view page) override { bytes += page; }
  std::string bytes;
};

TEST(NtxTree, BulkBuildGivesTheSameOrderAsInserts) {
  for (size_t n : {0u, 1u, 50u, 51u, 52u, 2600u, 130000u}) {
    Entries entries;
    for (uint32_t r = 1; r <= n; ++r) entries.emplace_back(key(static_cast<int>(r % 977)), r);
    const Entries sorted = reference(entries);
    ntx::Header h = ntx::make_header("K", kKeySize, 0);
    StringSink sink;
    VectorKeys keys(sorted);
    h.root = ntx::build(h, keys, sink);
    ntx::MemoryPageStore store(ntx::encode_header(h) + sink.bytes);
    check_shape(store);
    ntx::Tree tree(store, ntx::Tree::read_header(store));
    ASSERT_EQ(walk_forward(tree), sorted) << n;
    if (n == 2600) {
      // Updates on a built tree keep it sound.
      tree.insert(key(5), 9999);
      ASSERT_TRUE(tree.remove(sorted[100].first, sorted[100].second));
      check_shape(store);
    }
  }
}

TEST(NtxTree, LoopsInTheTreeAreDamageNotHangs) {
  // Build a two-level tree, then point a leaf's child reference back at the
  // root, as a torn write of another program could leave it.
  ntx::MemoryPageStore store(empty_index());
  ntx::Tree tree(store, ntx::Tree::read_header(store));
  for (uint32_t r = 1; r <= 200; ++r) tree.insert(key(static_cast<int>(r)), r);
  ntx::Header h = ntx::Tree::read_header(store);
  const ntx::Page root = ntx::decode_page(store.read_page(h.root), h, h.root, store.size());
  ASSERT_FALSE(root.leaf());
  std::string leaf = store.read_page(root.child[0]);
  const ntx::Page lp = ntx::decode_page(leaf, h, root.child[0], store.size());
  for (size_t i = 0; i <= lp.n(); ++i) bytes::set_u32(leaf, bytes::u16(leaf, 2 + 2 * i), h.root);
  store.write_page(root.child[0], leaf);
  ntx::Tree damaged(store, h);
  EXPECT_THROW(
      {
        for (bool ok = damaged.first(); ok; ok = damaged.next()) {
        }
      },
      formats::Corrupt);
}

TEST(NtxTree, InnerPageWithoutKeysIsDamageWhenRemoving) {
  // Found by fuzzing: a root holding no key but one child, as a writer that
  // emptied the root without replacing it would leave it. Removing the
  // child's only key must report damage, not read past the root's children.
  ntx::Header h = ntx::make_header("K", kKeySize, 0);
  ntx::Page root{{2048}, {}, {}};
  ntx::Page leaf{{0, 0}, {1}, key(1)};
  ntx::MemoryPageStore store(ntx::encode_header(h) + ntx::encode_page(root, h) +
                             ntx::encode_page(leaf, h));
  ntx::Tree tree(store, h);
  ASSERT_TRUE(tree.first());
  EXPECT_THROW(tree.remove(key(1), 1), formats::Corrupt);
}

TEST(NtxTree, FreeListLoopIsCaughtBeforeAPageIsHandedOutTwice) {
  // Pages 2048 and 3072 are free and name each other: a list that loops.
  ntx::Header h = ntx::make_header("K", kKeySize, 0);
  h.free_list = 2048;
  ntx::MemoryPageStore store(ntx::encode_header(h) + ntx::encode_page(ntx::Page{{0}, {}, {}}, h) +
                             ntx::encode_page(ntx::Page{{3072}, {}, {}}, h) +
                             ntx::encode_page(ntx::Page{{2048}, {}, {}}, h));
  ntx::Tree tree(store, h);
  EXPECT_THROW(
      {
        for (uint32_t r = 1; r <= 500; ++r) tree.insert(key(static_cast<int>(r)), r);
      },
      formats::Corrupt);
}

TEST(NtxTree, RootOutsideTheFileIsDamage) {
  std::string file = empty_index();
  ntx::MemoryPageStore store(file);
  ntx::Header h = ntx::Tree::read_header(store);
  h.root = 8192;
  ntx::Tree tree(store, h);
  EXPECT_THROW(tree.first(), formats::Corrupt);
  EXPECT_THROW(tree.seek("x"), formats::Corrupt);
}

// A root with separator 5 over leaves that each hold a key on the wrong
// side of it: every walk down, whatever it is for, meets a misplaced key.
TEST(NtxTree, EveryDescentChecksEachPageAgainstThePathAboveIt) {
  ntx::Header h = ntx::make_header("K", kKeySize, 0);
  const ntx::Page root{{2048, 3072}, {5}, key(5)};
  const ntx::Page left{{0, 0, 0}, {1, 7}, key(1) + key(7)};
  const ntx::Page right{{0, 0, 0}, {3, 9}, key(3) + key(9)};
  const std::string file = ntx::encode_header(h) + ntx::encode_page(root, h) +
                           ntx::encode_page(left, h) + ntx::encode_page(right, h);
  struct Case {
    const char* what;
    std::function<void(ntx::Tree&)> walk;
  };
  const Case cases[] = {
      {"first", [](ntx::Tree& t) { t.first(); }},
      {"last", [](ntx::Tree& t) { t.last(); }},
      {"seek into the left leaf", [](ntx::Tree& t) { t.seek(key(1)); }},
      {"seek into the right leaf", [](ntx::Tree& t) { t.seek(key(9)); }},
      {"insert into the left leaf", [](ntx::Tree& t) { t.insert(key(2), 10); }},
      {"insert into the right leaf", [](ntx::Tree& t) { t.insert(key(6), 10); }},
      {"remove", [](ntx::Tree& t) { t.remove(key(9), 9); }},
  };
  for (const Case& c : cases) {
    ntx::MemoryPageStore store(file);
    ntx::Tree tree(store, h);
    EXPECT_THROW(c.walk(tree), formats::Corrupt) << c.what;
    EXPECT_EQ(store.bytes(), file) << c.what << ": nothing is written";
  }
}

TEST(NtxTree, RefreshDropsPagesOnlyWhenTheCounterMoved) {
  ntx::MemoryPageStore store(empty_index());
  ntx::Tree reader(store, ntx::Tree::read_header(store));
  ntx::Tree writer(store, ntx::Tree::read_header(store));
  EXPECT_FALSE(reader.first());
  writer.insert(key(1), 1);
  EXPECT_FALSE(reader.first());  // its cached root page is still the empty one
  EXPECT_TRUE(reader.refresh(store.bytes().substr(0, 12)));
  EXPECT_TRUE(reader.first());
  EXPECT_FALSE(reader.refresh(store.bytes().substr(0, 12)));
}

}  // namespace
}  // namespace qv
