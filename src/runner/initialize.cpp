// INITIALIZE, step by step in the order the later steps rely on.
#include "runner/initialize.h"

#include "routines/strings.h"
#include "routines/system.h"
#include "runtime/failure.h"
#include "runtime/files.h"
#include "store/settings.h"

namespace qv {
namespace {

const std::string kFrame1 = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const std::string kFrame2 = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

void set_defaults(Publics& p) {
  p.RELATIVEPO = 0;
  p.XUSERHELP = "";
  p.XDISPDATE = true;
  p.XDISPTIME = true;
  p.XWRAPPING = whole_number(2);
  p.XSHADOWING = true;
  p.XALLOWESC = true;
  p.XITEMHIST = "";
  p.XMENUHIST = "";
  p.XSCRIMAGE = "";
}

// The display name: the last component of the current directory, trimmed,
// upper case.
std::string display_name(const DosFs& fs) {
  const std::string dir = curdir_routine(fs, "");
  const int slash = atlast('\\', dir);
  return upper_ascii(alltrim(std::string_view(dir).substr(static_cast<size_t>(slash))));
}

}  // namespace

bool INITIALIZE(Session& s, std::string_view directory, int fromeditor, const RunOptions& opts) {
  ProcFrame frame("INITIALIZE");
  Publics& p = s.pub;
  p.MONOCHROME = false;
  p.NETWORKRUN = opts.network && fromeditor == kRunMode;
  p.XBATCHDRIV = "";
  p.CRLF = "\r\n";
  p.XCURRSET = std::string(directory);
  if (!chdir_routine(s.rt.fs, p.XCURRSET)) return false;
  set_defaults(p);
  p.XINACTMINS = whole_number(5);
  p.FRAME1 = kFrame1;
  p.FRAME2 = kFrame2;
  if (!file_exists(s.rt.fs, "vrx.dbf")) return false;
  if (!file_exists(s.rt.fs, "vrxtitle.dbf")) return false;
  p.XCURRMENU = whole_number(1);
  p.XCURRITEM = whole_number(1);
  p.XCURRCOUNT = whole_number(0);
  restore_settings(s);
  p.XCURRSET = display_name(s.rt.fs);
  for (Value& slot : p.HELPARRAY) slot = Value("");
  s.rt.keyboard.set_typeahead(100);
  return true;
}

}  // namespace qv
