// Places of the user's own: the batch directory and the state directory, the
// private directories made for them, and the checks that make a directory or
// a batch file safe to run hand-off batches from.
//
//   batch directory (outside LAN batch mode, QUORVANE_BATCHDIR unset):
//     the start directory when the user owns it and nobody else can write it,
//     else $XDG_RUNTIME_DIR/quorvane when $XDG_RUNTIME_DIR is a private
//     directory of the user's (not missing, not another user's), else
//     ~/.local/state/quorvane/batch
//   state directory: $XDG_STATE_HOME/quorvane, else ~/.local/state/quorvane
//
// Directories made here get mode 0700.
//
// On Windows (user_dirs_win32.cpp) both live under %LOCALAPPDATA%:
//
//   batch directory (QUORVANE_BATCHDIR unset, outside LAN batch mode):
//     %LOCALAPPDATA%\Quorvane\batch
//   state directory: %LOCALAPPDATA%\Quorvane
//
// There "nobody else can write" is read from the directory's DACL: write
// access for none but the user, SYSTEM and Administrators; directories made
// here get a protected DACL of exactly those three.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/user_id.h"

namespace qv {

struct UserEnv {
  std::string runtime_dir;     // $XDG_RUNTIME_DIR ("" when unset or not absolute)
  std::string state_home;      // $XDG_STATE_HOME (likewise)
  std::string home;            // $HOME ("" likewise: no directory of the user's is known)
  std::string local_app_data;  // Windows: %LOCALAPPDATA% with "/" ("" when unset or relative)
  UserId uid{};
  static UserEnv from_environment();
};

// Why `path` is no place to run batches from: not a directory, a symlink,
// owned by someone other than `uid` and root, or writable by group or
// others. nullopt when it is safe.
std::optional<std::string> unsafe_dir_reason(const std::string& path, const UserId& uid);
// Why the batch file `path` must not run: missing, a symlink or no regular
// file, or owned by someone other than `uid`. nullopt when it may run.
std::optional<std::string> unsafe_batch_reason(const std::string& path, const UserId& uid);
// Whether `path` is a directory of `uid`'s own that nobody else can write.
bool is_private_dir(const std::string& path, const UserId& uid);

// The bytes of the regular file `path` of `uid`'s that only they can reach
// (POSIX: mode 0600), not followed through a link, at most `max_size`
// bytes; nullopt for anything else.
std::optional<std::string> read_private_file(const std::string& path, const UserId& uid,
                                             size_t max_size);

// Creates `path` with its missing parents, each with mode 0700, and checks
// that it is then a private directory of the user's. False with `error`.
bool make_private_dir(const std::string& path, const UserId& uid, std::string* error);

// "" when the environment names no home.
std::string private_batch_dir(const UserEnv& env);
std::string state_dir(const UserEnv& env);

// The batch directory when neither QUORVANE_BATCHDIR nor LAN batch mode
// chooses one: the start directory when it is private, else the private
// batch directory, created when missing. nullopt with `error` when that
// cannot be made.
std::optional<std::string> default_batch_dir(const std::string& start, const UserEnv& env,
                                             std::string* error);

}  // namespace qv
