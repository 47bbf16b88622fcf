#include "driver/series_id.hpp"

namespace driver {

namespace {

// Writes `number` over the end of `field`, right-aligned in as many digits
// as it has: "GP0000" with 12 becomes "GP0012". A number that does not fit,
// or is negative, fills the field with asterisks, as a number field too
// narrow for its number does.
std::array<char, 6> number_over(std::array<char, 6> field, std::int32_t number) {
  if (number < 0 || number > 999999) {
    field.fill('*');
    return field;
  }
  std::size_t at = field.size();
  do {
    field[--at] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  return field;
}

}  // namespace

std::array<char, 6> series_id(std::int32_t grid_point) {
  return number_over({'G', 'P', '0', '0', '0', '0'}, grid_point);
}

std::array<char, 6> grid_number(std::int32_t grid_point) {
  return number_over({'0', '0', '0', '0', '0', '0'}, grid_point);
}

}  // namespace driver
