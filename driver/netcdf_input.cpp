#include "driver/netcdf_input.hpp"

#include <algorithm>
#include <string>

#include "driver/command_line.hpp"
#include "driver/console_lines.hpp"
#include "driver/error_line.hpp"
#include "driver/netcdf_grid.hpp"

namespace driver {

void read_netcdf_input(textio::Io& io, const NetcdfChoice& choice, DataChecks& checks, GridPoints& grid,
                       Reconstruction& recon) {
  // No output may be the file read, under whatever name.
  io.count_as_input(choice.file);
  NetcdfSummary summary;
  const NetcdfRead read = read_netcdf_grid({choice.file, {}}, choice.variable, grid, recon, summary);
  switch (read.status) {
    case NetcdfRead::Status::done:
      break;
    case NetcdfRead::Status::bad_file:
      io.stop(error_line(read.message, choice.file), exit_bad_input);
    case NetcdfRead::Status::no_variable_chosen:
      io.stop(error_line("more than one variable could be read; choose one with --variable: " + read.message,
                         choice.file),
              exit_usage_error);
  }
  // The header lines' file name field takes the first characters of the
  // path, as it does those of a reconstruction file's.
  std::copy_n(choice.file.begin(), std::min(choice.file.size(), recon.FNAME.size()), recon.FNAME.begin());

  // The lines of the text path's steps, with what the file held.
  static const textio::Layout opened = textio::Layout::fixed("(1X,A,A)");
  std::string shown = choice.file;
  if (shown.size() < recon.FNAME.size()) shown.append(recon.FNAME.size() - shown.size(), ' ');
  io.write(textio::console_unit, opened, {"NetCDF file opened: ", shown});
  say(io, "Variable read: " + summary.variable);
  static const textio::Layout count = textio::Layout::fixed("(/,1X,A,I5,A)");
  io.write(textio::console_unit, count,
           {"Number of grid points read in: ", grid.NGRID,
            "   cells without a value left out: " + std::to_string(summary.left_out)});
  static const textio::Layout report = textio::Layout::fixed("(/,1X,A,3I6)");
  io.write(textio::console_unit, report, {"NetCDF reconstructions read: ", recon.FIRSTYR, recon.LASTYR, recon.NYEARS});

  checks.netcdf_file(choice.file, grid.NGRID);
  const textio::ListPlace no_lines;
  for (std::int32_t k = 0; k < grid.NGRID; ++k) {
    checks.grid_point(k + 1, grid.LAT[static_cast<std::size_t>(k)], grid.LON[static_cast<std::size_t>(k)], true,
                      no_lines);
  }
  checks.report(io, recon.NYEARS);
}

}  // namespace driver
