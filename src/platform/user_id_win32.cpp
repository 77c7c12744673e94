// The user as the security identifier of the process token's user.
#include <windows.h>

#include "platform/user_id.h"
// sddl.h needs windows.h first.
#include <sddl.h>

#include <vector>

#include "platform/win32_text.h"

namespace qv {

namespace {

std::string token_user_sid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::string text;
  if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* sid_text = nullptr;
    if (::ConvertSidToStringSidW(user->User.Sid, &sid_text)) {
      text = win32::narrow(sid_text);
      ::LocalFree(sid_text);
    }
  }
  ::CloseHandle(token);
  return text;
}

}  // namespace

UserId current_user() {
  static const UserId user{token_user_sid()};
  return user;
}

std::string user_text(const UserId& user) { return user.sid; }

std::string user_label() {
  const std::string sid = user_text(current_user());
  wchar_t name[257];
  DWORD size = 257;
  if (::GetUserNameW(name, &size) && size > 1)
    return win32::narrow(std::wstring_view(name, size - 1)) + "(" + sid + ")";
  return sid;
}

}  // namespace qv
