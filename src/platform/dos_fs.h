// DOS drives and paths over the host file system (POSIX or Windows).
//
// Each drive letter maps to a host directory (QUORVANE_DRIVES, for example
// "D=/srv/quorvane;E=/mnt/share"; drive C is "/" unless mapped; on Windows every
// drive the system has is itself unless mapped, "D=E:/menus"). The layer keeps
// a current directory for every drive and a current drive, accepts "\" and
// "/" as separators, and matches every path component without regard to
// case, as DOS does. A path can never leave its drive's host directory: ".."
// at a drive's root stays there.
//
// Names are CP437 bytes on the DOS side and UTF-8 on the host side; the layer
// converts between them. An existing entry is found in any case; a new entry
// is created with its name in lower case, the usual form on the host.
// A directory that once had to be read whole (a name not found as written)
// keeps its listing: later names there are matched from it, one look at the
// directory's stamp showing that it is unchanged.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_paths.h"

namespace qv {

class DosFs {
 public:
  using DriveMap = std::map<char, std::string>;

  // `drives` maps upper-case letters to absolute host directories. The start
  // directory becomes the current directory of the drive whose host directory
  // holds it (the longest match), and that drive becomes current.
  DosFs(DriveMap drives, const std::string& host_start_dir);

  // Parses "D=/srv/quorvane;E=/mnt/share" (an empty text: no drive mapped).
  // Returns nullopt and sets `error` on a malformed entry: not "X=/path"
  // with X a letter, a host path that is not absolute (it would depend on
  // where a program was started), a letter given twice, an empty entry, or
  // a control character anywhere.
  static std::optional<DriveMap> parse_drives(std::string_view spec, std::string* error);

  // Whether the host start directory lay on a drive (false: no mapped drive
  // holds it, and the current directory is the root of drive C).
  bool start_on_drive() const { return start_on_drive_; }

  char current_drive() const { return current_; }
  bool drive_exists(char letter) const;
  // Makes `letter` (A-Z) the current drive; false when it names no drive.
  bool set_current_drive(char letter);
  // The directory part of a drive's current directory, without a leading
  // "\": "" at the root, "MENUS\DEFAULT" below it. nullopt: no such drive.
  std::optional<std::string> current_dir(char letter) const;

  bool change_dir(std::string_view path);
  bool make_dir(std::string_view path);
  bool is_dir(std::string_view path) const;

  // The host path of an existing entry named by a DOS path.
  std::optional<std::string> find(std::string_view path) const;
  // The host path at which to create or replace the file `path`: its
  // directory must exist; an existing entry of any case is reused.
  std::optional<std::string> place(std::string_view path) const;
  // The host path of the current directory of the current drive.
  std::string host_cwd() const;

 private:
  struct Drive {
    std::string root;              // host directory
    std::vector<std::string> cwd;  // host names of the components below it
  };
  struct Resolved {
    char letter;
    std::vector<std::string> parts;  // host names; the last may be missing
    bool last_exists;
  };
  // Walks `path` over the host tree. Every component but the last must exist
  // as a directory; the last is looked up and reported.
  std::optional<Resolved> resolve(std::string_view path) const;
  std::optional<Resolved> resolve_dir(std::string_view path) const;
  static std::string host_path(const Drive& d, const std::vector<std::string>& parts);

  struct Listing {
    host::DirStamp stamp;
    std::vector<std::string> names;  // sorted
  };
  struct Found {
    std::optional<std::string> entry;  // the host name of the entry
    bool dir_read = false;             // the directory was read: it exists
  };
  // The entry of host directory `dir` that the DOS name `dos` denotes.
  Found match_entry(const std::string& dir, const std::string& dos) const;
  // The kept listing of `dir` when the directory is unchanged since.
  const Listing* kept_listing(const std::string& dir) const;
  // Reads `dir` whole, keeping the listing when the directory has settled.
  std::optional<Listing> read_listing(const std::string& dir) const;

  std::map<char, Drive> drives_;
  mutable std::map<std::string, Listing> listings_;
  char current_ = 'C';
  bool start_on_drive_ = false;
};

}  // namespace qv
