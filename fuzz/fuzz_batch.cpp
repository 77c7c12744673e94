// Fuzz target: the driver's batch interpreter. The input is a batch text, a
// NUL, then the argument text a user typed. Every line runs against a host
// whose shell and script runner only check; the checks are that each
// parameter reaches the shell as exactly one quoted word that reads back as
// the parameter (in UTF-8, as the terminal shows it), that every shell line
// has the pause and cls functions in front, and that a script gets the
// parameters, unchanged, as its arguments and its text with each stored
// line break a line feed and without the end byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "tools/menu/batch.h"

namespace {

// Reads one word of /bin/sh's single-quote form ('..' runs joined by \').
// Returns false when `s` is anything else.
bool unquote(std::string_view s, std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\'') {
      out->push_back('\'');
      i += 2;
      continue;
    }
    if (s[i] != '\'') return false;
    const size_t end = s.find('\'', i + 1);
    if (end == std::string_view::npos) return false;
    out->append(s.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return !s.empty();
}

qv::DosFs& scratch_fs() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_batch.XXXXXX";
    const char* made = mkdtemp(tmpl);
    return std::string(made ? made : "/tmp");
  }();
  static qv::DosFs fs({{'C', dir}}, dir);
  return fs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  const std::string_view args =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const std::vector<std::string> params = qv::batch::parameters_of(args);
  if (params.size() > 9) __builtin_trap();
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string line = "%" + std::to_string(i + 1);
    std::string back;
    if (!unquote(qv::batch::expand(line, params), &back) || back != qv::cp437::to_utf8(params[i]))
      __builtin_trap();
  }

  qv::batch::Host host;
  host.fs = &scratch_fs();
  host.print = [](std::string_view) {};
  int nested = 0;
  host.tools = "/t";
  const std::string prelude = "pause() { '/t/pause'; }; cls() { '/t/cls'; }; ";
  host.shell = [&](const std::string& command, const std::string&) {
    if (command.compare(0, prelude.size(), prelude) != 0) __builtin_trap();
    return 0;
  };
  std::vector<std::string> words;
  for (const std::string& p : params) words.push_back(qv::cp437::to_utf8(p));
  host.script = [&](const std::string& script, const std::vector<std::string>& got,
                    const std::string&) {
    // Each stored line break (CR LF) is a line feed again; every other
    // CR and LF stays, and the end byte is gone.
    const std::string_view stored = text.substr(0, text.find('\x1a'));
    const auto count = [](std::string_view t, std::string_view what) {
      size_t n = 0;
      for (size_t at = t.find(what); at != std::string_view::npos; at = t.find(what, at + 1)) ++n;
      return n;
    };
    if (script.find('\x1a') != std::string::npos || script.compare(0, 2, "#!") != 0 ||
        count(script, "\n") != count(stored, "\n") ||
        count(script, "\r") != count(stored, "\r") - count(stored, "\r\n"))
      __builtin_trap();
    // At the top the words are the fuzzer's; in choice2.bat those of its line.
    if (nested == 0 && got != words) __builtin_trap();
    if (nested > 0 && got.size() > 9) __builtin_trap();
    return 0;
  };
  host.read_batch = [&](std::string_view) -> std::optional<std::string> {
    // choice2 inside choice2 would recurse for ever on a real host too; one
    // level is what the runner writes.
    if (nested++ > 0) return std::nullopt;
    return std::string(text);
  };
  qv::batch::run(host, text, params);
  return 0;
}
