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
// A name written in lower case, as new names are made, is first looked for
// as written. A directory that has settled (unchanged for a while, on a local
// file system) is read whole at the first name not found so and keeps its
// listing: every name there, in any case, is matched from it, one look at the
// directory's stamp showing that it is unchanged. Any other directory is
// probed name by name, in the spellings a name is likely to have, and read
// whole only for a name found in none of them.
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
  // The host path of the regular file (links followed) named by a DOS path.
  std::optional<std::string> find_file(std::string_view path) const;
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
    host::EntryKind last_kind = host::EntryKind::kUnknown;  // of an existing last
  };
  // Walks `path` over the host tree. Every component but the last must exist
  // as a directory; the last is looked up and reported.
  std::optional<Resolved> resolve(std::string_view path) const;
  std::optional<Resolved> resolve_dir(std::string_view path) const;
  static std::string host_path(const Drive& d, const std::vector<std::string>& parts);
  // Whether the drive's host directory is there (the host's root always is).
  static bool root_exists(const Drive& d);
  // Whether `host`, of kind `kind` as its lookup found it, is a directory.
  static bool is_dir_entry(const std::string& host, host::EntryKind kind);

  struct Entry {
    std::string name;
    host::EntryKind kind;
    bool operator<(const Entry& o) const { return name < o.name; }
  };
  struct Listing {
    host::DirStamp stamp;
    std::vector<Entry> entries;  // sorted by name
  };
  struct Found {
    std::optional<std::string> entry;  // the host name of the entry
    bool dir_read = false;             // the directory was read: it exists
    host::EntryKind kind = host::EntryKind::kUnknown;
  };
  // The entry of host directory `dir` that the DOS name `dos` denotes.
  Found match_entry(const std::string& dir, const std::string& dos) const;
  // The kept listing of `dir` when the directory is unchanged since; the
  // stamp taken to tell goes to `stamp`.
  const Listing* kept_listing(const std::string& dir, std::optional<host::DirStamp>* stamp) const;
  // Whether `dir`, of stamp `stamp`, has settled: its listing may be kept.
  bool settled(const std::string& dir, const host::DirStamp& stamp) const;
  // Whether `dir` may have settled by now (false: it had not, a moment ago).
  bool may_have_settled(const std::string& dir) const;
  // Reads `dir` whole, keeping the listing when the directory has settled;
  // `before` is its stamp taken before the reading (nullopt: taken here).
  std::optional<Listing> read_listing(const std::string& dir,
                                      std::optional<host::DirStamp> before) const;

  std::map<char, Drive> drives_;
  mutable std::map<std::string, Listing> listings_;
  // Directories found not settled, and the wall-clock time before which
  // they cannot be: until then their names are probed without a look at
  // their stamp.
  mutable std::map<std::string, int64_t> unsettled_until_;
  // Devices whose file system has fine times, as far as asked.
  mutable std::map<uint64_t, bool> fine_devices_;
  char current_ = 'C';
  bool start_on_drive_ = false;
};

}  // namespace qv
