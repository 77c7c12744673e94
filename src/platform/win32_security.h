// Who may change a file or directory on Windows, read from its security
// descriptor: the owner, and whether the DACL lets anyone but the user,
// SYSTEM and Administrators write it. Built for Windows only.
//
// A write is any of: write data (add a file), append data (add a
// subdirectory), delete a child, delete, write the DACL, take ownership,
// generic write, generic all. An ACE grants it to someone else when it is an
// allowing ACE for a SID other than the user, S-1-5-18 (SYSTEM),
// S-1-5-32-544 (Administrators) and S-1-3-0 (the creator-owner, which a new
// child gives to whoever made it). Inherit-only ACEs count too: they are the
// access the files made inside will have. A NULL DACL lets everyone write;
// denying ACEs grant nothing.
#pragma once

#include <optional>
#include <string>

#include "platform/user_id.h"

namespace qv::win32 {

struct AccessFacts {
  bool owner_is_user = false;     // the owner is the user
  bool owner_trusted = false;     // the user, SYSTEM or Administrators
  bool others_can_write = false;  // the DACL lets someone else write
};

// The facts of a security descriptor (a SECURITY_DESCRIPTOR in either form)
// that holds the owner and the DACL, for `user`.
AccessFacts access_facts(const void* descriptor, const UserId& user);

// The facts of the entry at `path`: of a link itself unless `follow_links`;
// nullopt with errno set when its descriptor cannot be read.
std::optional<AccessFacts> path_access_facts(const std::string& path, const UserId& user,
                                             bool follow_links = false);

// The descriptor given to what is made private for `user`, in SDDL: owned
// by the user, a protected DACL (nothing inherited from the parent) giving
// full access to the user, SYSTEM and Administrators, inherited by what is
// made inside.
std::string private_sddl(const UserId& user);

// Makes the directory `path` with the private descriptor; false with errno
// set when it cannot (EEXIST when there is an entry of that name).
bool create_private_directory(const std::string& path, const UserId& user);

}  // namespace qv::win32
