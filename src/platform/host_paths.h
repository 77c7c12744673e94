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
// Whether `path` is a regular file (links followed).
bool is_regular_file(const std::string& path);
// Whether there is an entry at `path` (a link itself counts).
bool exists(const std::string& path);
// What an entry of a directory is, as the look that found it tells (a link
// is kUnknown: what it points to takes another look).
enum class EntryKind : uint8_t { kUnknown, kFile, kDirectory, kOther };
// The name as the directory `dir` holds it of an entry called `name`
// there: `name` itself on a file system that tells case apart; on one that
// does not (Windows), the entry's own spelling. nullopt: no such entry.
// `kind`, when given, learns what the entry is.
std::optional<std::string> entry_name(const std::string& dir, const std::string& name,
                                      EntryKind* kind = nullptr);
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
// A directory's stamp shows every change made to it once the directory has
// been left unchanged this long (file times move in steps), on a file system
// whose times are fine enough (fine_times).
inline constexpr int64_t kSettleNs = 1'000'000'000;
// Whether the file system that holds `path` gives directories times of its
// own kernel's clock, fine enough for kSettleNs (local file systems; never a
// network file system, whose times come from another clock).
bool fine_times(const std::string& path);
// The wall clock, in nanoseconds since 1970 (the time of DirStamp's times).
int64_t wall_clock_ns();
// Whether the directory `path` may be entered.
bool searchable(const std::string& path);
// `path` absolute, with links resolved where the system can, "/" between
// its components; `path` itself when it cannot be resolved.
std::string canonical(const std::string& path);
// Makes the directory `path`; false when it cannot.
bool make_directory(const std::string& path);
// Calls `each` with the name and kind of every entry of directory `dir`
// except "." and ".." (kUnknown where the system does not say); false when
// the directory cannot be read.
bool list_directory(const std::string& dir,
                    const std::function<void(const std::string&, EntryKind)>& each);

}  // namespace qv::host
