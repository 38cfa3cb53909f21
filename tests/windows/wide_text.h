// UTF-8 to the UTF-16 that the system's W functions take, for the Windows suite's own calls.
#pragma once

#include <windows.h>

#include <string>

namespace wine_checks {

// `text` as UTF-16; empty when it is not UTF-8, so that the call it is handed to fails and
// says so.
inline std::wstring wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
  result.pop_back();  // the terminator that the count included
  return result;
}

}  // namespace wine_checks
