#pragma once
// Windows names: UTF-8 in the programs, UTF-16 ("wide") for the system.

#include <string>
#include <string_view>

namespace textio {

// The wide form of a name. A name that is not UTF-8 (a file name piped in
// from a text in the local code page) is read in that code page instead.
std::wstring wide_of(std::string_view name);

// The UTF-8 form of a wide text.
std::string utf8_of(std::wstring_view text);

}  // namespace textio
