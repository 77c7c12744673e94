// The few questions the DOS path layer asks of the host's directories, one
// form per system (host_paths_posix.cpp, host_paths_win32.cpp). Host paths
// are UTF-8 with "/" between components on both; Windows takes "/" as well
// as "\", and its paths begin with a drive ("C:/").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::host {

// The drives the host itself has, as (letter, root directory): on POSIX
// drive C at "/"; on Windows every drive letter the system has, at "X:/".
std::vector<std::pair<char, std::string>> native_drives();
// Whether `path` is an absolute host path ("/srv", and on Windows "C:/srv",
// "C:\srv" or "\\server\share").
bool is_absolute(std::string_view path);
// Whether `path` is a directory (links followed).
bool is_directory(const std::string& path);
// Whether there is an entry at `path` (a link itself counts).
bool exists(const std::string& path);
// The name as the directory `dir` holds it of an entry called `name`
// there: `name` itself on a file system that tells case apart; on one that
// does not (Windows), the entry's own spelling. nullopt: no such entry.
std::optional<std::string> entry_name(const std::string& dir, const std::string& name);
// What shows that a directory's entries are still those of a listing taken
// earlier: the directory's identity and the times of its last changes.
struct DirStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool same_as(const DirStamp& o) const {
    return device == o.device && inode == o.inode && modified_ns == o.modified_ns &&
           changed_ns == o.changed_ns;
  }
};
// The stamp of directory `path`; nullopt when it is none, or where the host
// gives no stamp to trust (Windows: its lookups ignore case themselves).
std::optional<DirStamp> dir_stamp(const std::string& path);
// Whether directory `path`, of stamp `stamp`, last changed far enough in the
// past, on a file system whose times are fine enough, that any change made
// now gives it another stamp (file times move in steps).
bool settled(const std::string& path, const DirStamp& stamp);
// Whether the directory `path` may be entered.
bool searchable(const std::string& path);
// `path` absolute, with links resolved where the system can, "/" between
// its components; `path` itself when it cannot be resolved.
std::string canonical(const std::string& path);
// Makes the directory `path`; false when it cannot.
bool make_directory(const std::string& path);
// Calls `each` with the name of every entry of directory `dir` except "."
// and ".."; false when the directory cannot be read.
bool list_directory(const std::string& dir, const std::function<void(const std::string&)>& each);

}  // namespace qv::host
