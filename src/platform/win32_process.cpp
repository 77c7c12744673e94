// Starting programs on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/win32_process.h"

#include <windows.h>

#include <cerrno>
#include <cwctype>
#include <memory>

#include "platform/win32_text.h"

namespace qv::win32 {
namespace {

void append_word(std::wstring& out, const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    out += word;
    return;
  }
  out += L'"';
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out += L'"';
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

struct AttributeList {
  std::vector<char> bytes;
  LPPROC_THREAD_ATTRIBUTE_LIST get() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(bytes.data());
  }
};

}  // namespace

std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring out;
  for (const std::string& word : argv) {
    if (!out.empty()) out += L' ';
    append_word(out, widen(word));
  }
  return out;
}

std::wstring environment_block(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> wide;
  for (const auto& [name, value] : env)
    wide.emplace_back(widen(name),
                      value ? std::optional<std::wstring>(widen(*value)) : std::nullopt);
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = strings; *p; p += std::wcslen(p) + 1) {
      const std::wstring_view entry(p);
      // Names of the drives' directories ("=C:=C:\x") begin with "=".
      const size_t eq = entry.find(L'=', 1);
      const std::wstring_view name = entry.substr(0, eq);
      bool replaced = false;
      for (const auto& w : wide) replaced = replaced || same_name(name, w.first);
      if (replaced) continue;
      block.append(entry);
      block += L'\0';
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : wide) {
    if (!value) continue;
    block += name + L"=" + *value;
    block += L'\0';
  }
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

std::optional<ChildId> start_process(const ProcessStart& start) {
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  std::vector<HANDLE> handles;
  const bool own_std = start.std_in || start.std_out || start.std_err;
  if (own_std) {
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = start.std_in ? start.std_in : ::GetStdHandle(STD_INPUT_HANDLE);
    info.StartupInfo.hStdOutput = start.std_out ? start.std_out : ::GetStdHandle(STD_OUTPUT_HANDLE);
    info.StartupInfo.hStdError = start.std_err ? start.std_err : ::GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h :
         {info.StartupInfo.hStdInput, info.StartupInfo.hStdOutput, info.StartupInfo.hStdError})
      if (h && h != INVALID_HANDLE_VALUE) handles.push_back(h);
  }
  for (void* h : start.inherit) handles.push_back(h);
  // Only the handles named pass to the child, not every inheritable one.
  AttributeList attributes;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (!handles.empty()) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.bytes.resize(size);
    if (::InitializeProcThreadAttributeList(attributes.get(), 1, 0, &size) &&
        ::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                    nullptr)) {
      info.lpAttributeList = attributes.get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
  }
  std::wstring block = environment_block(start.env);
  std::wstring line = start.command_line;
  const std::wstring dir = widen(start.dir);
  PROCESS_INFORMATION pi{};
  BOOL ok = ::CreateProcessW(start.program.c_str(), line.data(), nullptr, nullptr,
                             handles.empty() ? FALSE : TRUE, flags, block.data(),
                             start.dir.empty() ? nullptr : dir.c_str(), &info.StartupInfo, &pi);
  if (info.lpAttributeList) ::DeleteProcThreadAttributeList(info.lpAttributeList);
  if (!ok && info.lpAttributeList && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // A standard handle of the console that cannot be listed: the handles
    // made for the child are inheritable, the program's own are not, so
    // plain inheritance passes the same ones.
    ok = ::CreateProcessW(start.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT, block.data(),
                          start.dir.empty() ? nullptr : dir.c_str(), &info.StartupInfo, &pi);
  }
  if (!ok) {
    failed();
    return std::nullopt;
  }
  ::CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace qv::win32
