// The few questions the DOS path layer asks of the host's directories, one
// form per system (host_paths_posix.cpp, host_paths_win32.cpp). Host paths
// are UTF-8 with "/" between components on both; Windows takes "/" as well
// as "\", and its paths begin with a drive ("C:/").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv::host {

// Whether `path` is an absolute host path ("/srv", and on Windows "C:/srv",
// "C:\srv" or "\\server\share").
bool is_absolute(std::string_view path);
// Whether `path` is a directory (links followed).
bool is_directory(const std::string& path);
// Whether there is an entry at `path` (a link itself counts).
bool exists(const std::string& path);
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
