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
// The rows are formatted straight into the blocks of the file stream that
// writes them (into a large buffer of their own for any other stream), so
// that a file of tens of millions of values is written at disk speed. The
// fields up to the year are the same for every value of a series: they are
// formatted once per series and copied into each of its rows.

#include <cstddef>
#include <iosfwd>
#include <memory>

#include "crnlist/listed_series.hpp"

namespace textio {
class FileStreamBuffer;
}  // namespace textio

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
  // Room for at least `n` characters where the next rows go, and the end of
  // the rows written there.
  char* room(std::size_t n);
  void commit(const char* from, const char* end);

  std::ostream& out_;
  textio::FileStreamBuffer* file_;  // the stream's own blocks, when it has them
  std::unique_ptr<char[]> buffer_;  // otherwise
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// How the values of a series are shown.
enum class ValueDigits { thousandths, hundredths, shortest };

ValueDigits value_digits(const ListedSeries& s);

}  // namespace crnlist
