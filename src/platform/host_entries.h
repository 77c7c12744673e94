// A few more questions and requests of the host's directories that the
// layers above ask on both systems (host_entries_posix.cpp,
// host_entries_win32.cpp): a path with its links resolved, an entry's
// identity, a private
// temporary directory, removing a directory, and the characters a file
// name cannot hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::host {

// `path` absolute with every link resolved and "/" between its components;
// nullopt when it cannot be resolved (it is missing, or a directory on the
// way cannot be searched).
std::optional<std::string> resolved(const std::string& path);

// What tells one directory from another while both exist (POSIX: device and
// inode; Windows: volume serial number and file index), links followed;
// nullopt when `path` cannot be looked at.
std::optional<std::pair<uint64_t, uint64_t>> identity(const std::string& path);

// Makes a new directory that only this user can reach, named `prefix`
// followed by "-" and six letters or digits: in memory (/dev/shm) where the
// host has it, else in the temporary directory. "" when none can be made.
std::string make_private_temp_dir(std::string_view prefix);

// Removes the empty directory `path`; false with errno set when it cannot.
bool remove_directory(const std::string& path);

// Whether `c` cannot stand in a file name on this host ("/" on POSIX;
// on Windows also "\", ":", "*", "?", '"', "<", ">", "|" and the control
// characters).
bool kept_out_of_names(char c);

}  // namespace qv::host
