#include "driver/coordinates.hpp"

#include <array>

#include "driver/channels.hpp"
#include "driver/console_lines.hpp"
#include "driver/text_field.hpp"

namespace driver {

namespace {

using textio::Io;
using textio::Outcome;

// The two numbers of a coordinate record.
struct CoordinateRecord {
  float COORD1 = 0, COORD2 = 0;
};

// The next record of two numbers into `record`; a record that cannot be read
// is passed over and the read goes on with the following lines. An empty
// entry keeps the number read before it. Returns false at the end of the
// file. `checks` hears of every record passed over after `records_so_far`
// grid points.
bool next_record(Io& io, CoordinateRecord& record, DataChecks* checks = nullptr, std::int32_t records_so_far = 0) {
  const std::array targets{textio::list_float(record.COORD1), textio::list_float(record.COORD2)};
  for (;;) {
    switch (io.read_list(input_unit, targets, textio::on_error | textio::on_end)) {
      case Outcome::done:
        return true;
      case Outcome::end:
        return false;
      case Outcome::error:
        if (checks != nullptr) checks->coordinate_line_passed_over(records_so_far, io.last_list().last_line);
        break;
    }
  }
}

// Shows the first five readable records as they are read; the last one
// shown stays in `record`.
void order_check(Io& io, CoordinateRecord& record) {
  static const textio::Layout check_line = textio::Layout::fixed("(3X,'Line ',I1,2F10.3)");
  say(io, "Lat Lon order check:", true);
  for (std::int32_t ILINE = 1; ILINE <= 5; ++ILINE) {
    if (!next_record(io, record)) break;
    io.write(textio::console_unit, check_line, {ILINE, record.COORD1, record.COORD2});
  }
}

}  // namespace

GridPoints read_coordinates(Io& io, Answers& answers, DataChecks& checks) {
  TextField<40> FNAME = blank_field<40>();
  answers.open_input(io, input_unit, coordinate_file, FNAME);
  checks.coordinate_file(answers.input_name(coordinate_file, FNAME));

  CoordinateRecord record;
  order_check(io, record);
  io.rewind(input_unit);
  TextField<1> ORDER = blank_field<1>();
  answers.order(io, ORDER);

  GridPoints grid;
  const bool latitude_first = ORDER[0] == '1';
  while (next_record(io, record, &checks, grid.NGRID)) {
    if (grid.NGRID == max_grid_points) {
      static const textio::Layout too_many = textio::Layout::fixed("(/,1X,A)");
      const textio::Value line[] = {
          "Corvane XY coordinate file holds more than 99999 grid points; at most 99999 can be converted."};
      answers.stop_on_bad_input(io, coordinate_file, too_many, line,
                                "more than 99999 grid points; at most 99999 can be converted");
    }
    ++grid.NGRID;
    grid.LAT.push_back(latitude_first ? record.COORD1 : record.COORD2);
    grid.LON.push_back(latitude_first ? record.COORD2 : record.COORD1);
    checks.grid_point(grid.NGRID, grid.LAT.back(), grid.LON.back(), latitude_first, io.last_list());
  }
  checks.coordinate_file_ended(io.last_list());

  static const textio::Layout count = textio::Layout::fixed("(/,1X,A,I5)");
  io.write(textio::console_unit, count, {"Number of grid points read in: ", grid.NGRID});
  io.close(input_unit);
  return grid;
}

}  // namespace driver
