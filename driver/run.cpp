#include "driver/run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <span>
#include <sstream>

#include "driver/conversion_buffers.hpp"
#include "driver/coordinates.hpp"
#include "driver/data_checks.hpp"
#include "driver/dialogue.hpp"
#include "driver/error_line.hpp"
#include "driver/netcdf_input.hpp"
#include "driver/output.hpp"
#include "driver/reconstruction.hpp"
#include "driver/scaling.hpp"
#include "driver/series_checks.hpp"
#include "textio/discard_stream.hpp"
#include "textio/held_output.hpp"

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

// Converts every grid point, block by block: its column of values is
// gathered into a series, scaled, checked, and written with its header line.
void convert_grid_points(Io& io, const GridPoints& grid, const Reconstruction& recon, const TextField<2>& REGION,
                         ConversionBuffers& buffers, DataChecks& checks) {
  const auto ngrid = static_cast<std::size_t>(std::max(grid.NGRID, 0));
  const auto nyears = static_cast<std::size_t>(std::max(recon.NYEARS, 0));
  for (std::size_t first = 0; first < ngrid; first += buffers.block_width) {
    const std::size_t width = std::min(buffers.block_width, ngrid - first);
    const ColumnBlock block = copy_block(recon.RECON, first, width, nyears, buffers);
    for (std::size_t j = 0; j < width; ++j) {
      const std::size_t k = first + j;
      const auto IGRID = static_cast<std::int32_t>(k + 1);
      const std::span<const float> column = block.column(j);
      const GatheredSeries gathered = gather_series(column, recon.FIRSTYR, buffers.GATHERED, block.none_dropped[j]);
      const ScaledSeries scaled =
          scale_series(gathered.values, block.means[j], block.sdevs[j], buffers.SERIES, &block.extremes[j]);
      check_series(checks, IGRID, column, recon.FIRSTYR, gathered, scaled);
      write_grid_point(io, {REGION, IGRID, gathered.SFIRSTYR, gathered.SLASTYR, grid.LAT[k], grid.LON[k], recon.FNAME},
                       static_cast<std::int32_t>(gathered.values.size()), buffers.SERIES, buffers.DEPTH);
    }
  }
}

[[noreturn]] void end_of_run(Io& io, const DataChecks& checks, std::int32_t nyears, const Answers& answers) {
  static const textio::Layout single_blank = textio::Layout::fixed("(' ')");
  io.close(header_unit);
  io.close(chronology_unit);
  // Both files take their places together, before the closing pause: a
  // console window closed at the pause loses nothing.
  textio::PlacementWait wait;
  wait.waiting = [&io, &wait] {
    io.note("fauxcrn: waiting for another run that is putting files into the folder of the output files (" +
            std::to_string(wait.seconds) + " s at most)");
  };
  io.put_outputs_in_place(wait);
  // What the data look like, once more where the user looks last.
  checks.report(io, nyears);
  if (answers.is_dialogue()) {
    io.write(textio::console_unit, single_blank);
    // Both files are complete and in place by now, so the end of the console
    // input at the closing pause ends the run as normally as a Return does.
    (void)io.pause("|=== Okay, you are finished! ===|", textio::on_end);
  }
  io.stop();
}

// The run's steps in the order the user meets them, each taking what it
// reads and returning what it makes; `checks` hears of the data all along.
[[noreturn]] void main_program(Io& io, Answers& answers) {
  DataChecks checks;
  if (answers.is_dialogue()) introduction(io);
  GridPoints grid;
  Reconstruction recon;
  if (const NetcdfChoice* netcdf = answers.netcdf()) {
    read_netcdf_input(io, *netcdf, checks, grid, recon);
  } else {
    grid = read_coordinates(io, answers, checks);
    recon = read_reconstruction(io, answers, grid.NGRID, checks);
  }
  show_control_characters(io, recon.FNAME);
  ConversionBuffers buffers = prepare_conversion(recon.NYEARS);
  const TextField<2> REGION = open_outputs(io, answers, checks);
  convert_grid_points(io, grid, recon, REGION, buffers, checks);
  end_of_run(io, checks, recon.NYEARS, answers);
}

int run(Io& io, Answers& answers) {
  try {
    main_program(io, answers);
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

}  // namespace

int run_fauxcrn(std::istream& in, std::ostream& out, std::ostream& err, textio::IoSettings settings) {
  // Standard output redirected into a file: what the dialogue shows is held
  // until its input files are open, so that none of it is written into an
  // input that is that file.
  textio::HeldOutput held(out, settings.console_file != textio::FileIdentity{});
  int status = 0;
  {
    Io io(in, held, err, settings);
    DialogueAnswers answers(&held.buffer());
    status = run(io, answers);
  }
  // A run that ended before its inputs were open shows what it said.
  (void)held.buffer().release();
  return status;
}

int run_fauxcrn(const BatchOptions& options, std::ostream& out, std::ostream& err,
                textio::IoSettings settings) {
  // Checked first, so that a long reading is not wasted on a run that could
  // not write its files.
  if (!options.out_dir.empty()) {
    textio::FileFacts facts;
    int error = textio::file_facts(options.out_dir, facts);
    if (error == 0 && facts.kind == textio::FileKind::missing) error = ENOENT;
    if (error != 0 || facts.kind != textio::FileKind::directory) {
      err << error_line("cannot be the output directory: " +
                            (error != 0 ? textio::system_error_text(error) : std::string("Not a directory")),
                        options.out_dir)
          << '\n';
      return exit_bad_input;
    }
  }
  // Standard output redirected into an input would be written into it, and
  // read back as data: refused before a byte is written.
  for (const std::string* input : {&options.coordinates, &options.reconstruction, &options.netcdf.file}) {
    if (!input->empty() && textio::leads_to(*input, settings.console_file)) {
      err << error_line(standard_output_is_input, *input) << '\n';
      return exit_bad_input;
    }
  }
  std::istringstream no_input;
  textio::DiscardStream discard;
  settings.report_waits = false;
  Io io(no_input, options.quiet ? discard : out, err, settings);
  BatchAnswers answers(options);
  return run(io, answers);
}

}  // namespace driver
