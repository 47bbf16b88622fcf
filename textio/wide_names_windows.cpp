/*
 * Converts names between UTF-8 and UTF-16, giving an empty text when a conversion fails.
 */
#include <windows.h>

#include <climits>

#include "textio/wide_names.hpp"

namespace textio {

namespace {

std::wstring wide_in(UINT code_page, DWORD flags, std::string_view name) {
  // The system takes the length as an int and refuses a length of 0.
  if (name.empty() || name.size() > INT_MAX) return {};
  const int size = static_cast<int>(name.size());
  // With no buffer given, the call only returns the length needed; passing the size explicitly
  // keeps a terminating null out of the count.
  const int n = ::MultiByteToWideChar(code_page, flags, name.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, flags, name.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

std::wstring wide_of(std::string_view name) {
  std::wstring wide = wide_in(CP_UTF8, MB_ERR_INVALID_CHARS, name);
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail, so an empty result for a non-empty name leads
  // to the local code page.
  if (wide.empty() && !name.empty()) wide = wide_in(CP_ACP, 0, name);
  return wide;
}

std::string utf8_of(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace textio
