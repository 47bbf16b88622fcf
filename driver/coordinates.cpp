#include "driver/coordinates.hpp"

#include <array>

#include "driver/channels.hpp"
#include "driver/dialogue.hpp"

namespace driver {

namespace {

using textio::Io;
using textio::Outcome;

// One record of two numbers into COORD1 and COORD2; a record that cannot be
// read is passed over and the read goes on with the following lines.
// Returns false at the end of the file.
// `checks` hears of every record passed over.
bool next_record(Io& io, WorkingSet& ws, DataChecks* checks = nullptr) {
  const std::array targets{textio::list_float(ws.COORD1), textio::list_float(ws.COORD2)};
  for (;;) {
    switch (io.read_list(input_unit, targets, textio::on_error | textio::on_end)) {
      case Outcome::done:
        return true;
      case Outcome::end:
        return false;
      case Outcome::error:
        if (checks != nullptr) checks->coordinate_line_passed_over(ws.NGRID, io.last_list().last_line);
        break;
    }
  }
}

void order_check(Io& io, WorkingSet& ws) {
  static const textio::Layout check_line = textio::Layout::fixed("(3X,'Line ',I1,2F10.3)");
  say(io, "Lat Lon order check:", true);
  for (ws.ILINE = 1; ws.ILINE <= 5; ++ws.ILINE) {
    if (!next_record(io, ws)) break;
    io.write(textio::console_unit, check_line, {ws.ILINE, ws.COORD1, ws.COORD2});
  }
}

}  // namespace

void read_coordinates(Io& io, WorkingSet& ws, Answers& answers) {
  answers.open_input(io, input_unit, coordinate_file, ws.FNAME);
  ws.checks.coordinate_file(answers.input_name(coordinate_file, ws.FNAME));

  order_check(io, ws);
  io.rewind(input_unit);
  ws.NGRID = 0;
  answers.order(io, ws.ORDER);

  const bool latitude_first = ws.ORDER[0] == '1';
  while (next_record(io, ws, &ws.checks)) {
    if (ws.NGRID == max_grid_points) {
      static const textio::Layout too_many = textio::Layout::fixed("(/,1X,A)");
      const textio::Value line[] = {
          "Corvane XY coordinate file holds more than 99999 grid points; at most 99999 can be converted."};
      answers.stop_on_bad_input(io, coordinate_file, too_many, line,
                                "more than 99999 grid points; at most 99999 can be converted");
    }
    ++ws.NGRID;
    ws.LAT.push_back(latitude_first ? ws.COORD1 : ws.COORD2);
    ws.LON.push_back(latitude_first ? ws.COORD2 : ws.COORD1);
    ws.checks.grid_point(ws.NGRID, ws.LAT.back(), ws.LON.back(), latitude_first, io.last_list());
  }
  ws.checks.coordinate_file_ended(io.last_list());

  static const textio::Layout count = textio::Layout::fixed("(/,1X,A,I5)");
  io.write(textio::console_unit, count, {"Number of grid points read in: ", ws.NGRID});
  io.close(input_unit);
}

}  // namespace driver
