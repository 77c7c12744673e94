// The index B-tree: cursor steps over a path of pages, updates, bulk build.
//
// The cursor is a path from the root: each ancestor step (page, i) means
// "inside child i of that page"; the last step is the entry itself. Going
// forward out of child i meets key i; going back out of it meets key i - 1.
// Every walk down (first, last, a step into a subtree, seek, insert) goes
// through descend(), which checks each page against the path above it.
#include "formats/ntx_tree.h"

#include <algorithm>
#include <cstring>

#include "formats/bytes.h"
#include "formats/corrupt.h"

namespace qv::ntx {
namespace {

// Deeper than any index of four billion records with two keys a page: a
// path this long is a loop in the tree.
constexpr size_t kMaxDepth = 40;
// Enough for every page of a million-key index (about 20,000 pages); past
// it one page at a time makes room.
constexpr size_t kMaxCachedPages = 32768;

[[noreturn]] void damaged(uint64_t offset, std::string_view why) {
  formats::corrupt(formats::FileKind::kIndex, offset, why);
}

void insert_key(Page& p, size_t i, std::string_view key, uint32_t recno, size_t ks) {
  p.keys.insert(i * ks, key.data(), ks);
  p.recno.insert(p.recno.begin() + static_cast<long>(i), recno);
}

void erase_key(Page& p, size_t i, size_t ks) {
  p.keys.erase(i * ks, ks);
  p.recno.erase(p.recno.begin() + static_cast<long>(i));
}

void set_key(Page& p, size_t i, std::string_view key, uint32_t recno, size_t ks) {
  p.keys.replace(i * ks, ks, key.data(), ks);
  p.recno[i] = recno;
}

// The key as exactly `ks` bytes.
std::string sized(std::string_view key, size_t ks) {
  std::string k(key.substr(0, ks));
  k.resize(ks, ' ');
  return k;
}

// `key` against `value` over the value's length; a value longer than the
// key sorts after it.
int compare_prefix(std::string_view key, std::string_view value) {
  const size_t n = std::min(key.size(), value.size());
  const int c = n ? std::memcmp(key.data(), value.data(), n) : 0;
  if (c != 0) return c;
  return value.size() > key.size() ? -1 : 0;
}

// The first position in `p` whose key is not `before` the one sought (the
// keys that are stand first, as a page's keys are in order).
template <typename Before>
size_t first_not_before(const Page& p, size_t ks, Before before) {
  size_t lo = 0, hi = p.n();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (before(p.key(mid, ks)))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The first key that begins with `value` or sorts after it: where a seek
// looks.
size_t seek_position(const Page& p, size_t ks, std::string_view value) {
  return first_not_before(p, ks, [&](std::string_view k) { return compare_prefix(k, value) < 0; });
}

// Past every key up to and equal to `key`: where a new entry goes, after
// the equal keys already there.
size_t insert_position(const Page& p, size_t ks, std::string_view key) {
  return first_not_before(
      p, ks, [&](std::string_view k) { return std::memcmp(k.data(), key.data(), ks) <= 0; });
}

// A page one key too full, cut at its middle key: the keys before it stay
// in the page, the middle key moves up, the keys after it go to a new page
// on its right.
struct Halves {
  Page right;
  std::string middle_key;
  uint32_t middle_recno = 0;
};

Halves split_page(Page& p, size_t ks) {
  const size_t m = p.n() / 2;
  Halves h;
  h.right.keys = p.keys.substr((m + 1) * ks);
  h.right.recno.assign(p.recno.begin() + static_cast<long>(m) + 1, p.recno.end());
  h.right.child.assign(p.child.begin() + static_cast<long>(m) + 1, p.child.end());
  h.middle_key = std::string(p.key(m, ks));
  h.middle_recno = p.recno[m];
  p.keys.resize(m * ks);
  p.recno.resize(m);
  p.child.resize(m + 1);
  return h;
}

}  // namespace

std::string MemoryPageStore::read_page(uint64_t offset) {
  if (offset >= bytes_.size()) return {};
  return bytes_.substr(offset, kPageSize);
}

void MemoryPageStore::write_page(uint64_t offset, std::string_view b) {
  if (bytes_.size() < offset + b.size()) bytes_.resize(offset + b.size(), '\0');
  bytes_.replace(offset, b.size(), b);
}

void MemoryPageStore::write_head(std::string_view head) { write_page(0, head); }

Tree::Tree(PageStore& store, Header header) : store_(store), header_(std::move(header)) {}

Header Tree::read_header(PageStore& store) {
  return parse_header(store.read_page(0), store.size());
}

bool Tree::refresh(std::string_view head12) {
  const Head head = parse_head(head12, header_, store_.current_size());
  if (head.counter == header_.counter) return false;
  header_.counter = head.counter;
  header_.root = head.root;
  header_.free_list = head.free_list;
  drop_cache();
  return true;
}

void Tree::drop_cache() {
  cache_.clear();
  cache_order_.clear();
  path_.clear();
  leaf_depth_ = 0;
}

void Tree::remember(uint64_t offset, PagePtr p) {
  const size_t n = offset / kPageSize;
  if (n >= cache_.size()) cache_.resize(n + 1);
  if (!cache_[n]) {
    cache_order_.push_back(n);
    if (cache_order_.size() > kMaxCachedPages) {
      cache_[cache_order_.front()].reset();
      cache_order_.pop_front();
    }
  }
  cache_[n] = std::move(p);
}

void Tree::forget(uint64_t offset) {
  const size_t n = offset / kPageSize;
  if (n < cache_.size()) cache_[n].reset();
}

Tree::PagePtr Tree::page(uint64_t offset) {
  const size_t n = offset / kPageSize;
  if (offset % kPageSize == 0 && n < cache_.size() && cache_[n]) return cache_[n];
  uint64_t size = store_.size();
  // A page beyond the size last known may have been appended by another
  // opener since; only the size asked anew tells damage.
  if (!valid_page_offset(offset, size)) size = store_.current_size();
  if (!valid_page_offset(offset, size)) damaged(offset, "page outside the file");
  const std::string bytes = store_.read_page(offset);
  auto p = std::make_shared<const Page>(decode_page(bytes, header_, offset, size));
  check_records(offset, *p, bytes);
  remember(offset, p);
  return p;
}

void Tree::check_records(uint64_t offset, const Page& p, std::string_view bytes) {
  if (!records_ || p.recno.empty()) return;
  const uint32_t highest = *std::max_element(p.recno.begin(), p.recno.end());
  if (highest <= records_->known() || highest <= records_->current()) return;
  for (size_t i = 0; i < p.n(); ++i)
    if (p.recno[i] == highest)
      damaged(offset + bytes::u16(bytes, 2 + 2 * i) + 4,
              "entry for record " + std::to_string(highest) + " of a table with " +
                  std::to_string(records_->known()));
}

void Tree::put(uint64_t offset, Page p) {
  store_.write_page(offset, encode_page(p, header_));
  remember(offset, std::make_shared<const Page>(std::move(p)));
}

void Tree::check_depth(uint64_t offset) const {
  // A page met twice on one path, or a path deeper than any real tree, is
  // a loop: walking on would never end.
  if (path_.size() >= kMaxDepth) damaged(offset, "tree deeper than any index: a loop");
  for (const Step& s : path_)
    if (s.page == offset) damaged(offset, "page reached twice on one path: a loop");
}

// `p` at `offset` is about to join path_ below its ancestors: its keys must
// lie between the nearest separators around it (the child of key i holds
// the keys before key i and after key i - 1), and a leaf must lie as deep as
// every other leaf.
void Tree::check_below_path(uint64_t offset, const Page& p) {
  const size_t ks = header_.key_size;
  if (p.n() > 0) {
    bool have_low = false, have_high = false;
    for (size_t a = path_.size(); a-- > 0 && !(have_low && have_high);) {
      const Step& s = path_[a];
      const PagePtr up = page(s.page);
      if (!have_low && s.index > 0) {
        have_low = true;
        if (p.key(0, ks) < up->key(s.index - 1, ks))
          damaged(offset, "key sorts before its parent's separator");
      }
      if (!have_high && s.index < up->n()) {
        have_high = true;
        if (p.key(p.n() - 1, ks) > up->key(s.index, ks))
          damaged(offset, "key sorts after its parent's separator");
      }
    }
  }
  if (!p.leaf()) return;
  const size_t depth = path_.size() + 1;
  if (leaf_depth_ == 0)
    leaf_depth_ = depth;
  else if (depth != leaf_depth_)
    damaged(offset, "leaf pages at different depths");
}

bool Tree::set_current() {
  const Step& top = path_.back();
  PagePtr p = page(top.page);
  current_ = Entry{std::string(p->key(top.index, header_.key_size)), p->recno[top.index]};
  return true;
}

// Walks down from `offset` to a leaf: each page is checked against the
// path above it, and `pick` chooses the position in it that goes on the
// path (the child followed, or in the leaf the entry).
template <typename Pick>
void Tree::descend(uint64_t offset, Pick pick) {
  for (;;) {
    check_depth(offset);
    PagePtr p = page(offset);
    check_below_path(offset, *p);
    const size_t i = pick(*p);
    path_.push_back({offset, i});
    if (p->leaf()) return;
    offset = p->child[i];
  }
}

bool Tree::descend_left(uint64_t offset) {
  descend(offset, [](const Page&) { return size_t{0}; });
  return settle_forward();
}

void Tree::descend_right(uint64_t offset) {
  descend(offset, [](const Page& p) { return p.n(); });
}

bool Tree::settle_forward() {
  while (!path_.empty()) {
    const Step& top = path_.back();
    PagePtr p = page(top.page);
    if (top.index < p->n()) {
      current_ = Entry{std::string(p->key(top.index, header_.key_size)), p->recno[top.index]};
      return true;
    }
    path_.pop_back();
  }
  current_.reset();
  return false;
}

bool Tree::settle_backward() {
  while (!path_.empty()) {
    Step& top = path_.back();
    if (top.index > 0) {
      --top.index;
      return set_current();
    }
    path_.pop_back();
  }
  current_.reset();
  return false;
}

bool Tree::first() {
  path_.clear();
  return descend_left(header_.root);
}

bool Tree::last() {
  path_.clear();
  descend_right(header_.root);
  return settle_backward();
}

bool Tree::next() {
  if (!current_) return false;
  if (path_.empty() && !locate(current_->key, current_->recno)) return current_.has_value();
  Step& top = path_.back();
  PagePtr p = page(top.page);
  ++top.index;
  if (p->leaf()) return settle_forward();
  return descend_left(p->child[top.index]);
}

bool Tree::prev() {
  if (!current_) return false;
  if (path_.empty() && !locate(current_->key, current_->recno)) return current_.has_value();
  const Step top = path_.back();
  PagePtr p = page(top.page);
  if (p->leaf()) return settle_backward();
  descend_right(p->child[top.index]);
  return settle_backward();
}

bool Tree::seek(std::string_view value) {
  path_.clear();
  const size_t ks = header_.key_size;
  descend(header_.root, [&](const Page& p) { return seek_position(p, ks, value); });
  if (settle_forward() && compare_prefix(current_->key, value) == 0) return true;
  path_.clear();
  current_.reset();
  return false;
}

bool Tree::locate(std::string_view key, uint32_t recno) {
  const std::string k = sized(key, header_.key_size);
  if (!seek(k)) return false;
  // Equal keys are few; walking them is bounded by the tree's size.
  for (uint64_t steps = 0; current_ && current_->key == k; ++steps) {
    if (current_->recno == recno) return true;
    if (steps > page_bound() * header_.max_keys) damaged(0, "equal keys without end: a loop");
    next();
  }
  return false;
}

uint64_t Tree::allocate() {
  if (header_.free_list != 0) {
    const uint64_t offset = header_.free_list;
    const PagePtr free_page = page(offset);
    // A free page holds no keys; one that does is in use, reached through a
    // loop in the free list, and must not be handed out twice.
    if (free_page->n() != 0) damaged(offset, "free page list names a page in use");
    const uint32_t next = free_page->child[0];
    if (next == offset) damaged(offset, "free page list points at itself");
    header_.free_list = next;
    forget(offset);
    return offset;
  }
  const uint64_t size = store_.current_size();
  return (size + kPageSize - 1) / kPageSize * kPageSize;
}

void Tree::release(uint64_t offset) {
  Page free_page;
  free_page.child = {header_.free_list};
  put(offset, free_page);
  header_.free_list = static_cast<uint32_t>(offset);
}

void Tree::after_update() {
  ++header_.counter;
  store_.write_head(encode_head(header_));
  path_.clear();
  leaf_depth_ = 0;  // a split or join of the root changes it
}

void Tree::insert(std::string_view key_in, uint32_t recno) {
  const size_t ks = header_.key_size;
  Carry carry{sized(key_in, ks), recno, 0};
  path_.clear();
  descend(header_.root, [&](const Page& p) { return insert_position(p, ks, carry.key); });
  const std::vector<Step> path = std::move(path_);
  for (size_t level = path.size(); level-- > 0;) {
    if (!insert_into(path[level], carry)) {
      after_update();
      return;
    }
  }
  grow_root(carry);
  after_update();
}

// Puts `carry` into the page of `at` at its position. A page that then
// holds more than max keys splits: `carry` becomes its middle key, on its
// way up with the new right page. Returns whether it split.
bool Tree::insert_into(const Step& at, Carry& carry) {
  const size_t ks = header_.key_size;
  Page p = *page(at.page);
  insert_key(p, at.index, carry.key, carry.recno, ks);
  p.child.insert(p.child.begin() + static_cast<long>(at.index) + 1, carry.right);
  if (p.n() <= header_.max_keys) {
    put(at.page, std::move(p));
    return false;
  }
  Halves halves = split_page(p, ks);
  put(at.page, std::move(p));
  const uint64_t right_at = allocate();
  put(right_at, std::move(halves.right));
  carry = Carry{std::move(halves.middle_key), halves.middle_recno, static_cast<uint32_t>(right_at)};
  return true;
}

// The root split: a new root holds the middle key between the two halves.
void Tree::grow_root(const Carry& carry) {
  Page root;
  root.keys = carry.key;
  root.recno = {carry.recno};
  root.child = {header_.root, carry.right};
  const uint64_t root_at = allocate();
  put(root_at, std::move(root));
  header_.root = static_cast<uint32_t>(root_at);
}

bool Tree::remove(std::string_view key, uint32_t recno) {
  if (!locate(key, recno)) return false;
  std::vector<Step> path = path_;
  remove_entry(path);
  fix_underflow(path);
  after_update();
  current_.reset();
  return true;
}

// Takes out the entry that `path` ends on. An inner key is replaced by the
// last key of its left subtree, and `path` then ends on that key's leaf.
void Tree::remove_entry(std::vector<Step>& path) {
  const size_t ks = header_.key_size;
  const uint64_t at = path.back().page;
  const size_t i = path.back().index;
  Page p = *page(at);
  if (p.leaf()) {
    erase_key(p, i, ks);
    p.child.pop_back();
    put(at, std::move(p));
    return;
  }
  path_ = path;
  descend_right(p.child[i]);
  path = path_;
  const uint64_t leaf_at = path.back().page;
  Page leaf = *page(leaf_at);
  if (!leaf.leaf() || leaf.n() == 0) damaged(leaf_at, "empty page below the root");
  set_key(p, i, leaf.key(leaf.n() - 1, ks), leaf.recno.back(), ks);
  erase_key(leaf, leaf.n() - 1, ks);
  leaf.child.pop_back();
  put(at, std::move(p));
  put(leaf_at, std::move(leaf));
}

// From the leaf that `path` ends on upwards: a page left with fewer than
// half keys borrows one from a sibling through their parent, or else joins
// a sibling; a root left without keys gives way to its only child.
void Tree::fix_underflow(std::vector<Step>& path) {
  while (path.size() > 1) {
    const uint64_t x_at = path.back().page;
    Page x = *page(x_at);
    if (x.n() >= header_.half) return;
    const Step up = path[path.size() - 2];
    Page p = *page(up.page);
    if (up.index > p.n()) damaged(up.page, "path index beyond the page");
    // An inner page has a key between every two children.
    if (p.n() == 0) damaged(up.page, "inner page without keys");
    if (borrow_from_left(up, p, x_at, x) || borrow_from_right(up, p, x_at, x)) return;
    join_siblings(up, p, x_at, x);
    path.pop_back();
    if (path.size() == 1 && p.n() == 0) {
      header_.root = p.child[0];
      release(up.page);
      return;
    }
    put(up.page, std::move(p));
  }
}

// The left sibling's last key moves up into the parent `p`, and the
// parent's separator down to the front of `x`: when the sibling can spare
// one.
bool Tree::borrow_from_left(const Step& up, Page& p, uint64_t x_at, Page& x) {
  const size_t ks = header_.key_size;
  const size_t j = up.index;
  if (j == 0) return false;
  const uint64_t l_at = p.child[j - 1];
  Page l = *page(l_at);
  if (l.n() <= header_.half) return false;
  insert_key(x, 0, p.key(j - 1, ks), p.recno[j - 1], ks);
  x.child.insert(x.child.begin(), l.child.back());
  l.child.pop_back();
  set_key(p, j - 1, l.key(l.n() - 1, ks), l.recno.back(), ks);
  erase_key(l, l.n() - 1, ks);
  put(l_at, std::move(l));
  put(x_at, std::move(x));
  put(up.page, std::move(p));
  return true;
}

// The mirror image: the right sibling's first key moves up, the separator
// down to the end of `x`.
bool Tree::borrow_from_right(const Step& up, Page& p, uint64_t x_at, Page& x) {
  const size_t ks = header_.key_size;
  const size_t j = up.index;
  if (j >= p.n()) return false;
  const uint64_t r_at = p.child[j + 1];
  Page r = *page(r_at);
  if (r.n() <= header_.half) return false;
  insert_key(x, x.n(), p.key(j, ks), p.recno[j], ks);
  x.child.push_back(r.child.front());
  r.child.erase(r.child.begin());
  set_key(p, j, r.key(0, ks), r.recno[0], ks);
  erase_key(r, 0, ks);
  put(r_at, std::move(r));
  put(x_at, std::move(x));
  put(up.page, std::move(p));
  return true;
}

// Neither sibling can lend: `x` and one of them become one page around
// the key between them, which leaves the parent `p` (written by the
// caller); the right page of the two is freed.
void Tree::join_siblings(const Step& up, Page& p, uint64_t x_at, const Page& x) {
  const size_t ks = header_.key_size;
  const size_t sep = up.index > 0 ? up.index - 1 : 0;
  const uint64_t left_at = p.child[sep];
  const uint64_t right_at = p.child[sep + 1];
  Page left = left_at == x_at ? x : *page(left_at);
  Page right = right_at == x_at ? x : *page(right_at);
  insert_key(left, left.n(), p.key(sep, ks), p.recno[sep], ks);
  left.keys += right.keys;
  left.recno.insert(left.recno.end(), right.recno.begin(), right.recno.end());
  left.child.insert(left.child.end(), right.child.begin(), right.child.end());
  if (left.n() > header_.max_keys) damaged(up.page, "sibling pages too full to join");
  erase_key(p, sep, ks);
  p.child.erase(p.child.begin() + static_cast<long>(sep) + 1);
  put(left_at, std::move(left));
  release(right_at);
}

uint32_t build(const Header& h, const SortedKeys& keys, PageSink& sink) {
  const size_t ks = h.key_size;
  uint64_t next_offset = kPageSize;
  auto write = [&](const Page& p) {
    sink.append(encode_page(p, h));
    const uint64_t at = next_offset;
    next_offset += kPageSize;
    return static_cast<uint32_t>(at);
  };
  std::vector<uint32_t> ids;       // entries of this level (above the leaves)
  std::vector<uint32_t> children;  // their children (above the leaves)
  bool leaves = true;
  size_t m = keys.count();
  auto id_at = [&](size_t pos) { return leaves ? pos : ids[pos]; };
  auto make_page = [&](size_t from, size_t count) {
    Page p;
    p.keys.reserve(count * ks);
    for (size_t k = from; k < from + count; ++k) {
      p.keys += keys.key(id_at(k));
      p.recno.push_back(keys.recno(id_at(k)));
    }
    if (leaves)
      p.child.assign(count + 1, 0);
    else
      p.child.assign(children.begin() + static_cast<long>(from),
                     children.begin() + static_cast<long>(from + count + 1));
    return p;
  };
  const size_t max = h.max_keys;
  while (m > max) {
    const size_t pages = (m + 1 + max) / (max + 1);
    const size_t in_pages = m - (pages - 1);
    const size_t base = in_pages / pages, extra = in_pages % pages;
    std::vector<uint32_t> up_ids, up_children;
    up_ids.reserve(pages);
    up_children.reserve(pages);
    size_t pos = 0;
    for (size_t j = 0; j < pages; ++j) {
      const size_t count = base + (j < extra ? 1 : 0);
      up_children.push_back(write(make_page(pos, count)));
      pos += count;
      if (j + 1 < pages) up_ids.push_back(static_cast<uint32_t>(id_at(pos++)));
    }
    ids = std::move(up_ids);
    children = std::move(up_children);
    leaves = false;
    m = ids.size();
  }
  return write(make_page(0, m));
}

}  // namespace qv::ntx
