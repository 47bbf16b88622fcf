#pragma once
// The fixed-length text fields of a conversion run (file names, answers,
// region id, title): each starts as blanks and is filled in place.

#include <array>
#include <cstddef>

namespace driver {

template <std::size_t N>
using TextField = std::array<char, N>;

template <std::size_t N>
constexpr TextField<N> blank_field() {
  TextField<N> a{};
  a.fill(' ');
  return a;
}

}  // namespace driver
