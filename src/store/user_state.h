// Each user's own place in a shared menu set: the state file.
//
// In network-run mode nothing is written into the set; the user's position
// and remembered arguments go to a file of the user's own in the state
// directory (platform/user_dirs.h), named after the canonical absolute path
// of the set directory: "/srv/quorvane/sales" gives "%2Fsrv%2Fquorvane%2Fsales.dat"
// ("%" itself is "%25", and so, as "%" and two hex digits, is every other
// character the host keeps out of file names: "C:/menus" on Windows gives
// "C%3A%2Fmenus.dat"). The file is a memory-variable file (the layout of
// formats/memvar.h) holding only these records:
//
//   XCURRMENU  N   the current menu
//   XCURRITEM  N   the current item
//   XMENUHIST  C   menu history, six characters a level
//   XITEMHIST  C   item history, four characters a level
//   ARGSn      C   remembered arguments of one item, n = 1, 2, ...:
//                  "menu:item" NUL fingerprint NUL typed text, where the
//                  fingerprint (16 hex digits) is taken over the item's
//                  argument prompt and command, so that arguments typed for
//                  an item that has changed since are not offered again
//
// The file has mode 0600 (on Windows: only the user, SYSTEM and
// Administrators may write it) and is replaced atomically. A file that is
// damaged, cut short, of another user, not a regular file or of another mode
// is not used: the user starts at the top menu.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/user_id.h"

namespace qv {

struct UserPosition {
  double menu = 1;
  double item = 1;
  std::string menu_hist;
  std::string item_hist;
};

class UserState {
 public:
  // The file name for a set directory's canonical absolute path.
  static std::string file_name_for(std::string_view canonical_set_dir);

  UserState(std::string path, UserId uid) : path_(std::move(path)), uid_(std::move(uid)) {}

  const std::string& path() const { return path_; }
  // Reads the file; false (and nothing kept) when it is missing or unusable.
  bool load();
  // Writes the file atomically with mode 0600, making the state directory
  // (mode 0700) when it is missing. False when it could not be written.
  bool save() const;

  const std::optional<UserPosition>& position() const { return position_; }
  void set_position(UserPosition p) { position_ = std::move(p); }

  // What the user typed last for the item, while its prompt and command are
  // the ones it was typed for.
  std::optional<std::string> args_for(double menu, double item, std::string_view prompt,
                                      std::string_view command) const;
  void remember(double menu, double item, std::string_view prompt, std::string_view command,
                std::string_view args);

 private:
  struct Remembered {
    std::string fingerprint;
    std::string args;
  };
  std::string path_;
  UserId uid_;
  std::optional<UserPosition> position_;
  std::map<std::string, Remembered> args_;  // by "menu:item"
};

}  // namespace qv
