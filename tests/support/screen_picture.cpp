// A whole screen compared with a picture of it.
#include "support/screen_picture.h"

#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace qv::test {
namespace {

// The rows of a picture: the line break right after R"( and the one right
// before )" are not rows.
std::vector<std::string_view> picture_lines(std::string_view picture) {
  if (picture.starts_with('\n')) picture.remove_prefix(1);
  if (picture.ends_with('\n')) picture.remove_suffix(1);
  std::vector<std::string_view> lines;
  for (size_t from = 0;;) {
    const size_t end = picture.find('\n', from);
    lines.push_back(picture.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) return lines;
    from = end + 1;
  }
}

// One row of the expected text as code points, blank to the full width;
// false (with `why` set) when the line is not UTF-8 or too long.
bool expected_row(std::string_view line, int cols, std::vector<char32_t>& row, std::string& why) {
  row.clear();
  while (!line.empty()) {
    const auto ch = cp437::decode_utf8(line);
    if (!ch) {
      why = "is not UTF-8";
      return false;
    }
    row.push_back(ch->code);
    line.remove_prefix(ch->length);
  }
  if (static_cast<int>(row.size()) > cols) {
    why = "has " + std::to_string(row.size()) + " cells, the screen " + std::to_string(cols);
    return false;
  }
  row.resize(static_cast<size_t>(cols), U' ');
  return true;
}

std::string utf8(const std::vector<char32_t>& row) {
  std::string out;
  for (char32_t c : row) cp437::append_utf8(out, c);
  return out;
}

// One row of the picture and of the screen, as text or as map characters.
struct RowPair {
  std::string expected;
  std::string actual;
  std::vector<int> differ;  // the columns that differ
};

// Row `r` of the screen beside the row the picture expects.
RowPair text_row(const ScreenBuffer& screen, int r, const std::vector<char32_t>& want) {
  std::vector<char32_t> got;
  RowPair p;
  for (int c = 0; c < screen.cols(); ++c) {
    got.push_back(cp437::to_unicode(screen.at(r, c).ch));
    if (got.back() != want[static_cast<size_t>(c)]) p.differ.push_back(c);
  }
  p.expected = utf8(want);
  p.actual = utf8(got);
  return p;
}

// The two screens side by side, each row framed by bars so that blanks show,
// a differing row marked with '*' and its differing cells pointed at below.
std::string side_by_side(const std::vector<RowPair>& rows, int cols) {
  // Each row: its number and mark in six columns, then the two panes.
  const size_t width = static_cast<size_t>(cols);
  const std::string gap(4, ' ');
  std::ostringstream out;
  out << std::string(6, ' ') << "expected" << std::string(width > 7 ? width - 7 : 1, ' ') << gap
      << " actual\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    const RowPair& p = rows[r];
    out << (r < 10 ? " " : "") << r << (p.differ.empty() ? "  " : " *") << " |" << p.expected << "|"
        << gap << "|" << p.actual << "|\n";
    if (p.differ.empty()) continue;
    std::string marks(width, ' ');
    for (int c : p.differ) marks[static_cast<size_t>(c)] = '^';
    out << std::string(6, ' ') << marks << " " << gap << " " << marks << "\n";
  }
  return out.str();
}

// The rows of a screen's attributes read against an attribute map.
class AttrRows {
 public:
  AttrRows(const ScreenBuffer& screen, const AttrLegend& legend)
      : screen_(screen), legend_(legend) {
    for (const auto& [ch, attr] : legend) letter_.emplace(attr, ch);
  }

  // Row `r` beside the map's `line`, the actual attributes spelled with the
  // legend's letters ('?' for one it has none for); the first differing
  // cell appended to `cells` in numbers. The reason when the line is
  // malformed, "" otherwise.
  std::string row(int r, std::string_view line, RowPair& p, std::string& cells) const {
    const std::string where = " (attribute map row " + std::to_string(r) + ")";
    if (static_cast<int>(line.size()) != screen_.cols())
      return "a row of " + std::to_string(line.size()) + " cells, the screen " +
             std::to_string(screen_.cols()) + where;
    p.expected = std::string(line);
    for (int c = 0; c < screen_.cols(); ++c) {
      const auto want = legend_.find(line[static_cast<size_t>(c)]);
      if (want == legend_.end())
        return "the legend has no '" + std::string(1, line[static_cast<size_t>(c)]) + "'" + where;
      const uint8_t got = screen_.attr(r, c);
      const auto named = letter_.find(got);
      p.actual += named == letter_.end() ? '?' : named->second;
      if (got == want->second) continue;
      if (p.differ.empty())
        cells += "  row " + std::to_string(r) + " column " + std::to_string(c) + ": attribute " +
                 std::to_string(got) + ", not " + std::to_string(want->second) + " ('" +
                 want->first + "')\n";
      p.differ.push_back(c);
    }
    return "";
  }

 private:
  const ScreenBuffer& screen_;
  const AttrLegend& legend_;
  std::map<uint8_t, char> letter_;  // the first letter the legend gives each attribute
};

// Rows of a picture, checked against the screen's height.
::testing::AssertionResult split_rows(const ScreenBuffer& screen, std::string_view text,
                                      const char* what, std::vector<std::string_view>& lines) {
  lines = picture_lines(text);
  if (static_cast<int>(lines.size()) == screen.rows()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the " << what << " has " << lines.size() << " rows, the screen " << screen.rows();
}

}  // namespace

::testing::AssertionResult shows_picture(const ScreenBuffer& screen, std::string_view picture) {
  std::vector<std::string_view> lines;
  if (auto split = split_rows(screen, picture, "picture", lines); !split) return split;
  std::vector<RowPair> rows;
  bool same = true;
  for (int r = 0; r < screen.rows(); ++r) {
    std::vector<char32_t> want;
    std::string why;
    if (!expected_row(lines[static_cast<size_t>(r)], screen.cols(), want, why))
      return ::testing::AssertionFailure() << "row " << r << " of the picture " << why;
    rows.push_back(text_row(screen, r, want));
    same = same && rows.back().differ.empty();
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen's text differs from the picture:\n"
                                       << side_by_side(rows, screen.cols());
}

::testing::AssertionResult shows_attrs(const ScreenBuffer& screen, std::string_view attrs,
                                       const AttrLegend& legend) {
  std::vector<std::string_view> lines;
  if (auto split = split_rows(screen, attrs, "attribute map", lines); !split) return split;
  const AttrRows reader(screen, legend);
  std::vector<RowPair> rows;
  std::string cells;
  for (int r = 0; r < screen.rows(); ++r) {
    rows.emplace_back();
    if (std::string why = reader.row(r, lines[static_cast<size_t>(r)], rows.back(), cells);
        !why.empty())
      return ::testing::AssertionFailure() << why;
  }
  if (cells.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen's attributes differ from the map ('?': none in the legend):\n"
         << side_by_side(rows, screen.cols()) << "first differing cell of each row:\n"
         << cells;
}

::testing::AssertionResult shows_picture(const ScreenBuffer& screen, std::string_view picture,
                                         std::string_view attrs, const AttrLegend& legend) {
  ::testing::AssertionResult text = shows_picture(screen, picture);
  ::testing::AssertionResult colours = shows_attrs(screen, attrs, legend);
  if (text && colours) return ::testing::AssertionSuccess();
  ::testing::AssertionResult both = ::testing::AssertionFailure();
  if (!text) both << text.message() << "\n";
  if (!colours) both << colours.message();
  return both;
}

}  // namespace qv::test
