// The index file: header and page codecs with every field checked, key text.
#include "formats/ntx.h"

#include "formats/bytes.h"
#include "formats/corrupt.h"
#include "formats/number_text.h"

namespace qv::ntx {
namespace {

// Translates the header page and the key pages of an index between bytes and structures, and makes
// the key text for numbers. parse_header must come first, because decode_page and encode_page take
// the key size, item size and page capacity from its Header and rely on the limits it checked.
// parse_head and encode_head deal with just the leading fields of the header. A decoded page lists
// its items in key order, whatever slots they had, and encode_page lays them out afresh. Damage
// leaves through damaged(), which throws.
[[noreturn]] void damaged(uint64_t offset, std::string_view why) {
  formats::corrupt(formats::FileKind::kIndex, offset, why);
}

// Two bytes of key count, then max + 1 two-byte offset entries: 2 + 2 x (max + 1).
uint64_t slots_start(uint16_t max_keys) { return 2u * max_keys + 4; }

}  // namespace

Geometry geometry(uint16_t key_size) {
  // Each item costs its key, 8 bytes of references and a 2-byte offset entry. One item is set
  // aside for the rightmost child, and the maximum is rounded down to an even number. Key size 10
  // gives e = 51, max 50 and half 25; key size 256 gives e = 3, max 2 and half 1, the least
  // parse_header accepts.
  const int e = static_cast<int>((kPageSize - 4) / (key_size + 10u));
  Geometry g;
  g.max_keys = static_cast<uint16_t>((e - 1) & ~1);
  g.half = static_cast<uint16_t>((e - 1) / 2);
  return g;
}

Header make_header(std::string_view expression, uint16_t key_size, uint16_t decimals) {
  Header h;
  h.key_size = key_size;
  h.item_size = static_cast<uint16_t>(key_size + 8);
  h.decimals = decimals;
  const Geometry g = geometry(key_size);
  h.max_keys = g.max_keys;
  h.half = g.half;
  h.expression = std::string(expression.substr(0, kExpressionSize - 1));
  return h;
}

// Offsets below one page are refused because the header lies there, which also rules out 0, the
// mark for no page. The whole page must lie within the file.
bool valid_page_offset(uint64_t offset, uint64_t file_size) {
  return offset >= kPageSize && offset % kPageSize == 0 && offset + kPageSize <= file_size;
}

Header parse_header(std::string_view page0, uint64_t file_size) {
  // The header page is 1024 bytes; a shorter file holds no index.
  if (page0.size() < kPageSize) damaged(0, "shorter than the 1024-byte header");
  Header h;
  h.signature = bytes::u16(page0, 0);
  if (h.signature != kSignature) damaged(0, "signature is not 6");
  h.counter = bytes::u16(page0, 2);
  h.root = bytes::u32(page0, 4);
  h.free_list = bytes::u32(page0, 8);
  h.item_size = bytes::u16(page0, 12);
  h.key_size = bytes::u16(page0, 14);
  h.decimals = bytes::u16(page0, 16);
  h.max_keys = bytes::u16(page0, 18);
  h.half = bytes::u16(page0, 20);
  // Key size between 1 and 256, and the item is the key with its two refs.
  if (h.key_size < 1 || h.key_size > kMaxKeySize) damaged(14, "key size outside 1 to 256");
  // decode_page steps through the slots by item_size and copies key_size bytes from each, so the
  // two must agree.
  if (h.item_size != h.key_size + 8) damaged(12, "item size is not key size + 8");
  // The offsets and slots of max + 1 items must fit in a page.
  if (h.max_keys < 2 ||
      slots_start(h.max_keys) + (uint64_t{h.max_keys} + 1) * h.item_size > kPageSize)
    damaged(18, "max keys per page do not fit in a page");
  if (h.half < 1 || h.half > h.max_keys / 2) damaged(20, "half is not between 1 and max / 2");
  if (!valid_page_offset(h.root, file_size)) damaged(4, "root page outside the file");
  if (h.free_list != 0 && !valid_page_offset(h.free_list, file_size))
    damaged(8, "free list page outside the file");
  const std::string_view expr = page0.substr(22, kExpressionSize);
  const size_t nul = expr.find('\0');
  if (nul == std::string_view::npos) damaged(22, "key expression not ended by NUL");
  h.expression = std::string(expr.substr(0, nul));
  h.unique = static_cast<uint8_t>(page0[278]);
  return h;
}

std::string encode_header(const Header& h) {
  // The head fills bytes 0 to 11, so the item size lands at offset 12, where parse_header reads
  // it.
  std::string out = encode_head(h);
  bytes::put_u16(out, h.item_size);
  bytes::put_u16(out, h.key_size);
  bytes::put_u16(out, h.decimals);
  bytes::put_u16(out, h.max_keys);
  bytes::put_u16(out, h.half);
  std::string expr = h.expression.substr(0, kExpressionSize - 1);
  // The fixed size keeps the unique byte at its place, and the cut above leaves room for the NUL
  // that parse_header insists on.
  expr.resize(kExpressionSize, '\0');
  out += expr;
  out.push_back(static_cast<char>(h.unique));
  out.resize(kPageSize, '\0');
  return out;
}

// Reads the counter, root and free list alone, with the same checks parse_header makes on them,
// against the file size given now. The Header passed in has no effect on the result.
Head parse_head(std::string_view first12, const Header& h, uint64_t file_size) {
  if (first12.size() < kHeadSize) damaged(0, "header cut short");
  if (bytes::u16(first12, 0) != kSignature) damaged(0, "signature is not 6");
  Head head{bytes::u16(first12, 2), bytes::u32(first12, 4), bytes::u32(first12, 8)};
  (void)h;
  if (!valid_page_offset(head.root, file_size)) damaged(4, "root page outside the file");
  if (head.free_list != 0 && !valid_page_offset(head.free_list, file_size))
    damaged(8, "free list page outside the file");
  return head;
}

std::string encode_head(const Header& h) {
  std::string out;
  bytes::put_u16(out, h.signature);
  bytes::put_u16(out, h.counter);
  bytes::put_u32(out, h.root);
  bytes::put_u32(out, h.free_list);
  return out;
}

Page decode_page(std::string_view b, const Header& h, uint64_t page_offset, uint64_t file_size) {
  if (b.size() < kPageSize) damaged(page_offset, "page cut short by the end of the file");
  const uint16_t n = bytes::u16(b, 0);
  // A page holds at most max keys.
  if (n > h.max_keys) damaged(page_offset, "page holds more keys than max");
  Page p;
  // There is one child more than there are keys, so even an empty page has one entry.
  p.child.resize(n + 1u);
  p.recno.resize(n);
  p.keys.resize(static_cast<size_t>(n) * h.key_size);
  const uint64_t lowest = slots_start(h.max_keys);
  // The offset entries in use (the n keys and the rightmost child) name
  // item slots, each once: inserting and removing keys only reorder them.
  // A slot named twice would show one key twice and lose another. (Entries
  // past n address the free slots; some writers leave them 0.)
  std::vector<bool> named(h.max_keys + 1u, false);
  for (size_t i = 0; i <= n; ++i) {
    // With key size 10 and max 50 the slots start at 104 and are 18 bytes apart: 122 names slot 1,
    // while 123 is damage. The last slot, 50, ends at byte 1022.
    const uint16_t slot = bytes::u16(b, 2 + 2 * i);
    if (slot < lowest || (slot - lowest) % h.item_size != 0 ||
        (slot - lowest) / h.item_size > h.max_keys)
      damaged(page_offset + 2 + 2 * i, "offset entry names no item slot");
    const size_t k = (slot - lowest) / h.item_size;
    if (named[k]) damaged(page_offset + 2 + 2 * i, "offset entries name one item slot twice");
    named[k] = true;
  }
  for (size_t i = 0; i <= n; ++i) {
    // The loop above has checked every offset in use, and parse_header made sure that max + 1
    // slots fit in a page, so the reads here stay within it.
    const uint16_t slot = bytes::u16(b, 2 + 2 * i);
    const uint32_t child = bytes::u32(b, slot);
    // A page that names itself as its child would make a walk down the tree go round without end.
    if (child != 0 && (!valid_page_offset(child, file_size) || child == page_offset))
      damaged(page_offset + slot, "child page outside the file");
    p.child[i] = child;
    // The last item carries only the rightmost child; its record number and key mean nothing and
    // are not checked.
    if (i == n) break;
    p.recno[i] = bytes::u32(b, slot + 4u);
    if (p.recno[i] == 0) damaged(page_offset + slot + 4, "record number 0");
    p.keys.replace(i * h.key_size, h.key_size, b.substr(slot + 8u, h.key_size));
  }
  // A page is a leaf (no children) or an inner page (a child everywhere).
  const bool leaf = p.child[0] == 0;
  for (uint32_t c : p.child)
    if ((c == 0) != leaf) damaged(page_offset, "page mixes leaf and inner references");
  // Its keys stand in order (equal keys side by side).
  for (size_t i = 1; i < n; ++i)
    if (p.key(i - 1, h.key_size) > p.key(i, h.key_size))
      damaged(page_offset, "keys of the page out of order");
  return p;
}

std::string encode_page(const Page& p, const Header& h) {
  std::string out(kPageSize, '\0');
  const size_t n = p.n();
  bytes::set_u16(out, 0, static_cast<uint16_t>(n));
  const uint64_t lowest = slots_start(h.max_keys);
  // All max + 1 entries are written, those past n too, so that the free slots are also named, each
  // once. The page must hold no more than max_keys keys, since the loop writes no item beyond
  // that.
  for (size_t i = 0; i <= h.max_keys; ++i) {
    const size_t slot = lowest + i * h.item_size;
    bytes::set_u16(out, 2 + 2 * i, static_cast<uint16_t>(slot));
    if (i > n) continue;
    // A page whose child list is shorter than its items gets 0 there, the mark of a leaf.
    bytes::set_u32(out, slot, i < p.child.size() ? p.child[i] : 0);
    if (i == n) continue;
    bytes::set_u32(out, slot + 4, p.recno[i]);
    out.replace(slot + 8, h.key_size, p.keys, i * h.key_size, h.key_size);
  }
  return out;
}

// Gives text whose byte order is the order of the numbers. Blanks before a positive number become
// zeros. For a negative one each digit c becomes 92 - c, so that a larger magnitude sorts lower,
// and blanks and the sign become a comma, the image of 0. In width 5, -12 gives ",,,+*" and -5
// gives ",,,,'", which sorts after it; both sort before "00012". The point maps to itself, as 92 -
// 46 is 46.
std::string numeric_key(double value, uint16_t key_size, uint16_t decimals) {
  std::string text = fixed_text(value, key_size, decimals);
  const bool negative = text.find('-') != std::string::npos;
  for (char& c : text) {
    if (negative) {
      if ((c >= '0' && c <= '9') || c == '.')
        c = static_cast<char>(92 - c);
      else if (c == ' ' || c == '-')
        c = ',';
    } else if (c == ' ') {
      c = '0';
    }
  }
  return text;
}

}  // namespace qv::ntx
