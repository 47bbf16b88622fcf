#pragma once
// The values of many series gathered into a grid of bounded size for a heat
// map: a row per series, a column per year, each cell the mean of the values
// that fall in it.
//
// The grid never holds more cells than the picture has pixels. Where there
// are more series than `max_rows`, neighbouring series share a row: rows of
// 2, 4, 8, ... series, the fewest that fit. Where the years span more than
// `max_columns`, neighbouring years share a column: columns of 2, 4, 8, ...
// years, aligned on multiples of their width, again the fewest that fit.
// Since neither the number of series of a file nor the span of its years
// is known before its end, the grid starts at a series and a year per cell
// and, whenever it outgrows a bound, merges its cells two by two: a cell
// keeps the sum and the number of its values, so that every mean is exact
// whatever the order of the merges. Memory stays below max_rows + 1 rows of
// max_columns + 1 cells of 8 bytes (2.5 MB for a picture of 430 by 730
// pixels), whatever the size of the file; adding a series costs a pass over
// its values.
//
// The grid also keeps the ids that may label the rows: those of every
// `name_stride()`-th series, the stride growing by the steps of
// next_label_stride as the series come, so that at most max_names ids are
// kept.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crnlist {

// The strides at which rows are labelled: 1, 5, 10, 50, 100, 500, ...; each
// a multiple of the one before.
std::size_t next_label_stride(std::size_t stride);

// What a heat map draws: the mean of each cell, row by row, NaN where a cell
// has no value.
struct HeatCells {
  std::size_t series = 0;           // rows of series, the first `series` of them drawn
  std::size_t series_per_row = 1;   // a power of two
  std::size_t rows = 0;             // ceil(series / series_per_row)
  std::int64_t years_per_column = 1;  // a power of two
  std::int64_t first_year = 0;        // the first year of the first column
  std::size_t columns = 0;
  std::vector<float> means;  // rows * columns
};

class HeatGrid {
 public:
  static constexpr std::size_t max_names = 256;

  // A grid of at most `max_rows` by `max_columns` cells: at least 1 row and
  // 2 columns (columns merged from year 0 on never join year -1 to year 0).
  // `series`: the number of rows of series when it is known at the start
  // (the ids asked for), 0 when they come as they are added.
  HeatGrid(std::size_t max_rows, std::size_t max_columns, std::size_t series = 0);

  // The values of the series of row `series_row` (at least 1 more than any
  // before it, when the number was not known), value i in the year first+i;
  // values that are NaN or infinite are no values.
  void add(std::size_t series_row, std::int32_t first, std::span<const float> values);

  // Names row `series_row` with `id`, kept when the row is one of every
  // name_stride()-th.
  void name(std::size_t series_row, std::string_view id);

  std::size_t name_stride() const { return name_stride_; }
  // The kept ids with their rows, in the order of the rows.
  const std::vector<std::pair<std::size_t, std::string>>& names() const { return names_; }

  HeatCells cells() const;

 private:
  struct Cell {
    float sum = 0;
    std::uint32_t count = 0;
  };
  // The cells of one row from the column `first` on (columns counted from
  // year 0, in units of the current column width).
  struct Row {
    std::int64_t first = 0;
    std::vector<Cell> cells;
  };

  void merge_rows();
  void merge_columns();
  void cover(Row& row, std::int64_t lo, std::int64_t hi);

  std::size_t max_rows_;
  std::size_t max_columns_;
  std::size_t series_ = 0;
  int row_shift_ = 0;     // series_per_row = 2^row_shift_
  int column_shift_ = 0;  // years_per_column = 2^column_shift_
  std::int64_t column_lo_ = 0;  // the columns with values, when any_
  std::int64_t column_hi_ = 0;
  bool any_ = false;
  std::vector<Row> rows_;
  std::size_t name_stride_ = 1;
  std::vector<std::pair<std::size_t, std::string>> names_;
};

}  // namespace crnlist
