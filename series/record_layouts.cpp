/*
 * Keeps each layout as a function-local static, built on the first call of its function, so the
 * references handed out stay valid between calls.
 */
#include "series/record_layouts.hpp"

namespace series {

using textio::Layout;

// Id and year together take 10 columns in each variant (6+4, 5+5, 4+6), so the pairs start at the
// same column.
const Layout& index_record_layout(YearWidth width) {
  static const Layout four = Layout::fixed("(A6,I4,10(I4,I3))");
  static const Layout five = Layout::fixed("(A5,I5,10(I4,I3))");
  static const Layout six = Layout::fixed("(A4,I6,10(I4,I3))");
  switch (width) {
    case YearWidth::four: return four;
    case YearWidth::five: return five;
    case YearWidth::six: break;
  }
  return six;
}

// Here id and year share 12 columns: 8+4, 7+5 or 6+6.
const Layout& measurement_record_layout(YearWidth width) {
  static const Layout four = Layout::fixed("(A8,I4,10I6)");
  static const Layout five = Layout::fixed("(A7,I5,10I6)");
  static const Layout six = Layout::fixed("(A6,I6,10I6)");
  switch (width) {
    case YearWidth::four: return four;
    case YearWidth::five: return five;
    case YearWidth::six: break;
  }
  return six;
}

const Layout& range_record_layout(bool wide) {
  static const Layout narrow = Layout::fixed("(A6,2I4)");
  static const Layout broad = Layout::fixed("(A6,2I5)");
  return wide ? broad : narrow;
}

}  // namespace series
