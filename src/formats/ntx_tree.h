// The B-tree of an index file: search, in-order steps, insertion with page
// splits, removal with borrowing and merging, and the bottom-up bulk build.
//
// The tree works on pages through a PageStore (a file, or memory in tests
// and the fuzzer) and keeps decoded pages in a bounded cache. Every key
// occurs once, with its record number; the child of key i holds the keys
// before key i, the last child the keys after the last key. Descents are
// bounded: a path longer than any real tree, or one that meets a page twice,
// is a loop in the tree and is reported as damage. Every page reached on a
// path is checked against it: its keys lie between the separators of its
// ancestors, and every leaf lies at the same depth. Given the table's record
// count, every entry of a page read names a record the table has.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/ntx.h"

namespace qv::ntx {

class PageStore {
 public:
  virtual ~PageStore() = default;
  // The 1024 bytes at `offset` (a checked page offset).
  virtual std::string read_page(uint64_t offset) = 0;
  virtual void write_page(uint64_t offset, std::string_view bytes) = 0;
  // Writes the first 12 bytes of the header.
  virtual void write_head(std::string_view head) = 0;
  // The file's size as last known: it may lag behind pages that another
  // opener appended since (current_size() asks anew).
  virtual uint64_t size() = 0;
  virtual uint64_t current_size() { return size(); }
};

// An index file held in memory.
class MemoryPageStore : public PageStore {
 public:
  explicit MemoryPageStore(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string read_page(uint64_t offset) override;
  void write_page(uint64_t offset, std::string_view bytes) override;
  void write_head(std::string_view head) override;
  uint64_t size() override { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The records an index's entries may name: the table's record count as last
// known, and as it stands now (another opener may have appended since).
class RecordCount {
 public:
  virtual ~RecordCount() = default;
  virtual uint32_t known() = 0;
  virtual uint32_t current() { return known(); }
};

struct Entry {
  std::string key;
  uint32_t recno = 0;
};

class Tree {
 public:
  Tree(PageStore& store, Header header);
  // Reads and checks the header of `store`.
  static Header read_header(PageStore& store);

  const Header& header() const { return header_; }
  // From now on every page read has each of its entries checked against
  // `count`: an entry for a record the table does not have is damage,
  // found when its page is read. Unset, record numbers are not checked.
  void bound_records(RecordCount* count) { records_ = count; }
  // Re-reads the first 12 bytes; when the change counter differs from the
  // one last seen, every cached page is dropped. Returns whether it did.
  bool refresh(std::string_view head12);
  void drop_cache();

  // Cursor. Each returns whether the cursor now stands on an entry.
  bool first();
  bool last();
  bool next();
  bool prev();
  // The first entry whose key begins with `value` (compared over the value's
  // length); false with the cursor past the end when there is none.
  bool seek(std::string_view value);
  // The entry with exactly this key and record number.
  bool locate(std::string_view key, uint32_t recno);
  const std::optional<Entry>& current() const { return current_; }

  // `key` has the key size. Equal keys go after those already there.
  void insert(std::string_view key, uint32_t recno);
  // Removes the entry with exactly this key and record number; false when
  // the tree has none.
  bool remove(std::string_view key, uint32_t recno);

  // Most pages a correct tree in this file could have: a bound for walks.
  uint64_t page_bound() { return store_.size() / kPageSize; }

 private:
  using PagePtr = std::shared_ptr<const Page>;
  struct Step {
    uint64_t page;
    size_t index;
  };

  // A key on its way up out of a split page, with the new page on its
  // right (0 while it is the key being inserted).
  struct Carry {
    std::string key;
    uint32_t recno = 0;
    uint32_t right = 0;
  };

  PagePtr page(uint64_t offset);
  void put(uint64_t offset, Page p);
  void remember(uint64_t offset, PagePtr p);
  void forget(uint64_t offset);
  void check_depth(uint64_t offset) const;
  void check_records(uint64_t offset, const Page& p, std::string_view bytes);
  void check_below_path(uint64_t offset, const Page& p);
  template <typename Pick>
  void descend(uint64_t offset, Pick pick);
  bool descend_left(uint64_t offset);
  void descend_right(uint64_t offset);
  bool settle_forward();
  bool settle_backward();
  bool set_current();
  uint64_t allocate();
  void release(uint64_t offset);
  void after_update();
  bool insert_into(const Step& at, Carry& carry);
  void grow_root(const Carry& carry);
  void remove_entry(std::vector<Step>& path);
  void fix_underflow(std::vector<Step>& path);
  bool borrow_from_left(const Step& up, Page& p, uint64_t x_at, Page& x);
  bool borrow_from_right(const Step& up, Page& p, uint64_t x_at, Page& x);
  void join_siblings(const Step& up, Page& p, uint64_t x_at, const Page& x);

  PageStore& store_;
  Header header_;
  // Decoded pages by page number, and the order they came in, so that the
  // oldest makes room when the cache is full.
  std::vector<PagePtr> cache_;
  std::deque<size_t> cache_order_;
  std::vector<Step> path_;  // ancestors ("in child index"), then the entry
  std::optional<Entry> current_;
  size_t leaf_depth_ = 0;  // pages on a path to a leaf; 0 while not known
  RecordCount* records_ = nullptr;
};

// Keys for a bulk build, in their final order: key(i) and recno(i).
class SortedKeys {
 public:
  virtual ~SortedKeys() = default;
  virtual size_t count() const = 0;
  virtual std::string_view key(size_t i) const = 0;
  virtual uint32_t recno(size_t i) const = 0;
};

// Writes pages one after another (from offset 1024 on).
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void append(std::string_view page) = 0;
};

// Builds the tree bottom-up: leaves filled evenly from the sorted keys, each
// key between two pages moving up a level, until one page holds the rest.
// Writes every tree page to `sink` and returns the root's offset.
uint32_t build(const Header& h, const SortedKeys& keys, PageSink& sink);

}  // namespace qv::ntx
