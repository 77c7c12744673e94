// The owner and the write access of a security descriptor's DACL.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/win32_security.h"

#include <windows.h>
// sddl.h and aclapi.h need windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <cerrno>

#include "platform/win32_text.h"

namespace qv::win32 {
namespace {

constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD |
                                     DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

constexpr const char* kSystem = "S-1-5-18";
constexpr const char* kAdministrators = "S-1-5-32-544";
constexpr const char* kCreatorOwner = "S-1-3-0";

std::string sid_text(PSID sid) {
  if (!sid || !::IsValidSid(sid)) return {};
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return {};
  std::string out = narrow(text);
  ::LocalFree(text);
  return out;
}

bool trusted(const std::string& sid, const UserId& user) {
  return (!user.sid.empty() && sid == user.sid) || sid == kSystem || sid == kAdministrators;
}

// Whether one ACE lets someone other than the trusted ones write.
bool grants_others_write(const ACE_HEADER* ace, const UserId& user) {
  switch (ace->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      // Both have the mask and then the SID.
      const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace);
      if ((allowed->Mask & kWriteRights) == 0) return false;
      const std::string sid =
          sid_text(const_cast<PSID>(static_cast<const void*>(&allowed->SidStart)));
      return !(trusted(sid, user) || sid == kCreatorOwner);
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
      // Whose they are takes more reading than files ever need: any write
      // they allow counts.
      return (reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(ace)->Mask & kWriteRights) != 0;
    default: return false;  // denying and auditing entries grant nothing
  }
}

bool dacl_lets_others_write(PACL dacl, const UserId& user) {
  if (!dacl) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return true;
    if (grants_others_write(static_cast<const ACE_HEADER*>(ace), user)) return true;
  }
  return false;
}

}  // namespace

AccessFacts access_facts(const void* descriptor, const UserId& user) {
  auto* sd = const_cast<PSECURITY_DESCRIPTOR>(descriptor);
  AccessFacts f;
  PSID owner = nullptr;
  BOOL owner_defaulted = FALSE;
  if (::GetSecurityDescriptorOwner(sd, &owner, &owner_defaulted) && owner) {
    const std::string sid = sid_text(owner);
    f.owner_is_user = !user.sid.empty() && sid == user.sid;
    f.owner_trusted = trusted(sid, user);
  }
  BOOL present = FALSE;
  BOOL dacl_defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(sd, &present, &dacl, &dacl_defaulted)) {
    f.others_can_write = true;
  } else {
    // No DACL at all, like a NULL one, leaves the entry open to everyone.
    f.others_can_write = !present || dacl_lets_others_write(dacl, user);
  }
  return f;
}

std::optional<AccessFacts> path_access_facts(const std::string& path, const UserId& user,
                                             bool follow_links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE h = ::CreateFileW(widen(path).c_str(), READ_CONTROL,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failed();
    return std::nullopt;
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD rc =
      ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, nullptr, nullptr, &sd);
  ::CloseHandle(h);
  if (rc != ERROR_SUCCESS) {
    errno = errno_from(rc);
    return std::nullopt;
  }
  const AccessFacts f = access_facts(sd, user);
  ::LocalFree(sd);
  return f;
}

std::string private_sddl(const UserId& user) {
  return "O:" + user.sid + "D:P(A;OICI;FA;;;" + user.sid + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

bool create_private_directory(const std::string& path, const UserId& user) {
  if (user.sid.empty()) {
    errno = EACCES;
    return false;
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(widen(private_sddl(user)).c_str(),
                                                              SDDL_REVISION_1, &sd, nullptr))
    return failed();
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = sd;
  sa.bInheritHandle = FALSE;
  const bool made = ::CreateDirectoryW(widen(path).c_str(), &sa) != 0 || failed();
  ::LocalFree(sd);
  return made;
}

}  // namespace qv::win32
