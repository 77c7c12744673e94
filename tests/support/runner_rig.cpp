// Scenario tests of the whole runner in-process.
#include "support/runner_rig.h"

#include <filesystem>

#include "errors/errorsys.h"
#include "runner/program.h"

namespace qv::test {

ItemRecord command_item(double menu, double item, std::string name, std::string command,
                        std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kCommandItem;
  r.DOSCOMMAND = std::move(command);
  return r;
}

ItemRecord submenu_item(double menu, double item, std::string name, double submenu,
                        std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kSubmenuItem;
  r.SUBMENUNUM = submenu;
  return r;
}

ItemRecord text_item(double menu, double item, std::string name, std::string text, double width,
                     double lines, std::string help) {
  ItemRecord r;
  r.MENUNUMBER = menu;
  r.ITEMNUMBER = item;
  r.NAME = std::move(name);
  r.HELPMSG = std::move(help);
  r.ITEMTYPE = kTextItem;
  r.DISPLAYTEX = std::move(text);
  r.DTWIDTH = width;
  r.DTLINES = lines;
  return r;
}

TitleRecord menu_title(double menu, std::string title) {
  TitleRecord t;
  t.MENUNUMBER = menu;
  t.TITLE = std::move(title);
  t.FMFRAMECLR = 63;
  t.FMTITLECLR = 62;
  t.FMSTDCLR = 63;
  t.FMENHCLR = 224;
  t.FMMFRAMECL = 79;
  t.FMMSTDCLR = 78;
  t.FMMENHCLR = 78;
  return t;
}

RunnerRig::RunnerRig(const std::string& set_name, const std::string& start_dir,
                     DosFs::DriveMap extra_drives)
    : f(start_dir, std::move(extra_drives)), set(set_name), start(start_dir) {
  f.platform.set_date(CivilDate{1991, 3, 7});
}

void RunnerRig::build(const MenuSetDescription& spec) {
  std::filesystem::create_directories(set_path());
  build_menu_set(set_path(), spec);
}

int RunnerRig::run(const std::vector<std::string>& words, RunOptions opts) {
  return run_program(*f.session, words, opts, contact_lines(nullptr));
}

std::string RunnerRig::start_path(const std::string& rel) const {
  return rel.empty() ? f.tmp.at(start) : f.tmp.at(start + "/" + rel);
}

std::string RunnerRig::set_path(const std::string& rel) const {
  return start_path(rel.empty() ? set : set + "/" + rel);
}

std::optional<std::string> RunnerRig::start_file(const std::string& name) const {
  if (!f.tmp.exists(start + "/" + name)) return std::nullopt;
  return f.tmp.read(start + "/" + name);
}

std::optional<std::string> RunnerRig::set_file(const std::string& name) const {
  return start_file(set + "/" + name);
}

std::string RunnerRig::row(int r) const { return f.platform.shown_row(r); }
std::string RunnerRig::text(int r, int c, int len) const { return f.platform.shown_text(r, c, len); }
uint8_t RunnerRig::attr(int r, int c) const { return f.platform.shown_attr(r, c); }

}  // namespace qv::test
