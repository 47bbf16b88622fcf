#pragma once
// Every value of every series in long form, one CSV row per value:
//
//   file,series,id,region,latitude,longitude,year,value,depth
//
// `file` is the series file as named, `series` the number of the series in
// its file (ids repeat), `id` the series id without the blanks of its field,
// `region`, `latitude` and `longitude` those of the series' site (see
// site_header.hpp; empty for a series without one), `depth` the sample depth
// (empty for a measurement series and a headed block). Rows stand in file
// order, the files in the order given.
//
// Values are shown as they stand in the file: index records in thousandths
// ("1.028"), measurement records in hundredths or, when the series was
// closed by -9999, in thousandths; the values of a headed block (and of any
// measurement series whose values are not all whole hundredths or
// thousandths as read) in the fewest digits that give the value read again.
// A value that was not read (a headed block cut short) has no row; of a
// series too long for the arrays the stored values have rows.
//
// The rows are formatted into a large buffer and written in big blocks, so
// that a file of tens of millions of values is written at disk speed. The
// fields up to the year are the same for every value of a series: they are
// formatted once per series and copied into each of its rows.

#include <cstddef>
#include <iosfwd>
#include <memory>

#include "crnlist/listed_series.hpp"

namespace crnlist {

class ValuesCsv final : public SeriesOutput {
 public:
  explicit ValuesCsv(std::ostream& out);  // writes the heading row
  ~ValuesCsv() override;
  ValuesCsv(const ValuesCsv&) = delete;
  ValuesCsv& operator=(const ValuesCsv&) = delete;

  void add(const ListedSeries& s) override;
  // Writes the rows held in the buffer to the stream.
  void flush();

 private:
  std::ostream& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// How the values of a series are shown.
enum class ValueDigits { thousandths, hundredths, shortest };

ValueDigits value_digits(const ListedSeries& s);

}  // namespace crnlist
