#include "driver/run.hpp"

#include <memory>
#include <new>

#include "driver/coordinates.hpp"
#include "driver/dialogue.hpp"
#include "driver/output.hpp"
#include "driver/reconstruction.hpp"
#include "driver/working_set.hpp"

namespace driver {

namespace {

using textio::Io;

void introduction(Io& io) {
  static const textio::Layout intro = textio::Layout::fixed("(/,1X,A,3(/,1X,A))");
  io.write(textio::console_unit, intro,
           {"This program scales and saves drought reconstructions as faux tree",
            "ring chronologies with Ostrel headers for use again in Ostrel. It assumes",
            "that the same XY coordinate file originally used in Ostrel is available",
            "and the reconstructions produced by Ostrel are in column ASCII format."});
}

[[noreturn]] void end_of_run(Io& io, const WorkingSet& ws) {
  static const textio::Layout single_blank = textio::Layout::fixed("(' ')");
  io.close(header_unit);
  io.close(chronology_unit);
  // What the data look like, once more where the user looks last.
  ws.checks.report(io, ws.NYEARS);
  io.write(textio::console_unit, single_blank);
  // Both files are complete and closed by now, so the end of the console
  // input at the closing pause ends the run as normally as a Return does.
  (void)io.pause("|=== Okay, you are finished! ===|", textio::on_end);
  io.stop();
}

[[noreturn]] void main_program(Io& io, WorkingSet& ws) {
  introduction(io);
  read_coordinates(io, ws);
  read_reconstruction(io, ws);
  prepare_conversion(ws);
  open_outputs(io, ws);
  write_grid_points(io, ws);
  end_of_run(io, ws);
}

}  // namespace

int run_fauxcrn(std::istream& in, std::ostream& out, std::ostream& err, textio::IoSettings settings) {
  Io io(in, out, err, settings);
  try {
    auto ws = std::make_unique<WorkingSet>();
    main_program(io, *ws);
  } catch (const textio::RunEnd& end) {
    return end.status;
  } catch (const std::bad_alloc&) {
    // Storage grows with the data; a file too large for the machine's memory
    // ends the run with a report, not a crash.
    try {
      io.fail_out_of_memory();
    } catch (const textio::RunEnd& end) {
      return end.status;
    }
  }
}

}  // namespace driver
