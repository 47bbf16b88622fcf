#include "driver/output.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <string_view>
#include <utility>

#include "driver/error_line.hpp"
#include "driver/scaling.hpp"
#include "driver/series_checks.hpp"
#include "series/trrw.hpp"
#include "textio/blank.hpp"

namespace driver {

namespace {

using textio::Io;
using textio::Layout;

std::string_view text_of(std::span<const char> field) { return {field.data(), field.size()}; }

void build_header(Io& io, WorkingSet& ws) {
  static const Layout header =
      Layout::fixed("(A2,4X,A6,3X,'PDSI',I7,I6,I5,I3,I6,I3,3X,'Grid Point #: ',A6,1X,A30)");
  textio::BLANK(ws.HEADER, static_cast<int>(ws.HEADER.size()));
  textio::BLANK(ws.SERID, static_cast<int>(ws.SERID.size()));

  std::array<char, 6> id{'G', 'P', '0', '0', '0', '0'};
  write_number_over(io, id, ws.IGRID);
  ws.SERID = id;
  std::array<char, 6> grid_number{'0', '0', '0', '0', '0', '0'};
  write_number_over(io, grid_number, ws.IGRID);

  const std::size_t k = static_cast<std::size_t>(ws.IGRID) - 1;
  const DegreesMinutes lat = split_degrees(ws.LAT[k]);
  const DegreesMinutes lon = split_degrees(ws.LON[k]);
  io.write_internal(ws.HEADER, header,
                    {text_of(ws.REGION), text_of(ws.SERID), ws.SFIRSTYR, ws.SLASTYR, lat.degrees,
                     lat.minutes, lon.degrees, lon.minutes, text_of(grid_number), text_of(ws.FNAME)});
}

void write_grid_point(Io& io, WorkingSet& ws, std::span<const float> column, float mean, float sdev) {
  const bool gapped = gather_series(ws, column);
  scale_series(ws, mean, sdev);
  check_series(ws, column, gapped);
  build_header(io, ws);
  io.write_line(header_unit, text_of(ws.HEADER));
  io.write_line(chronology_unit, text_of(ws.HEADER));
  series::TRRW(io, ws.SERID, ws.SFIRSTYR, ws.NVALS, ws.SERIES, ws.DEPTH, ws.NSER, chronology_unit,
               ws.ILIST, "IW", ws.TITLE);
}

}  // namespace

DegreesMinutes split_degrees(float coordinate) {
  const float a = std::fabs(coordinate);
  if (!(a < 2147483648.0f)) return {INT32_MIN, INT32_MIN};
  const float whole = std::trunc(a);
  const auto degrees = static_cast<std::int32_t>(whole);
  const auto minutes = static_cast<std::int32_t>((a - whole) * 60.0f);
  return {coordinate < 0.0f ? -degrees : degrees, minutes};
}

void write_number_over(Io& io, std::span<char> field, std::int32_t number) {
  static const std::array<Layout, 7> layouts{Layout::fixed("(I1)"), Layout::fixed("(I2)"),
                                             Layout::fixed("(I3)"), Layout::fixed("(I4)"),
                                             Layout::fixed("(I5)"), Layout::fixed("(I6)"),
                                             Layout::fixed("(I7)")};
  std::size_t digits = 1;
  for (std::int32_t rest = number / 10; rest > 0; rest /= 10) ++digits;
  digits = std::min({digits, field.size(), layouts.size()});
  io.write_internal(field.last(digits), layouts[digits - 1], {number});
}

namespace {

// Opens an output file to be replaced whole. One that is a file this run
// has read, or the other output, under whatever name, ends the run before
// anything is written: it would be written over what it holds. Returns the
// path opened.
std::string open_output(Io& io, const Answers& answers, int unit, std::string_view name) {
  std::string path = answers.output_path(name);
  if (const Io::OpenedFile* other = io.opened_as(path); other != nullptr) {
    io.stop(other->output ? error_line("the output files '" + other->name + "' and '" + path + "' are one file")
                          : error_line("the output file '" + path + "' is the input file '" + other->name + "'"),
            exit_bad_input);
  }
  if (const int err = io.open_path(unit, path, textio::OpenStatus::replace); err != 0)
    io.fail_system(textio::Op::open, unit, err);
  return path;
}

}  // namespace

void open_outputs(Io& io, WorkingSet& ws, Answers& answers) {
  answers.region(io, ws.REGION);

  textio::BLANK(ws.OUTNAME, static_cast<int>(ws.OUTNAME.size()));
  std::copy(ws.REGION.begin(), ws.REGION.end(), ws.OUTNAME.begin());
  std::string_view("_Recon_Headers.txt").copy(ws.OUTNAME.data() + 2, 18);
  std::string headers = open_output(io, answers, header_unit, text_of(ws.OUTNAME));

  textio::BLANK(ws.OUTNAME, static_cast<int>(ws.OUTNAME.size()));
  ws.OUTNAME[0] = '!';
  std::copy(ws.REGION.begin(), ws.REGION.end(), ws.OUTNAME.begin() + 1);
  std::string_view(".CRN").copy(ws.OUTNAME.data() + 3, 4);
  std::string chronology = open_output(io, answers, chronology_unit, text_of(ws.OUTNAME));
  ws.checks.output_files(text_of(ws.REGION), std::move(headers), std::move(chronology));
}

void prepare_conversion(WorkingSet& ws) {
  const auto nyears = static_cast<std::size_t>(std::max(ws.NYEARS, 0));
  ws.GATHERED.assign(nyears, 0.0f);
  ws.SERIES.assign(nyears, 0.0f);
  ws.DEPTH.assign(nyears, 0);
  // The rows of RECON hold one year each. Grid points are taken in blocks of
  // neighbours whose values for one year lie together in a row: the block's
  // columns are copied out in one sweep over the years, reading each row's
  // stretch for the block in one piece. A block of 256 keeps the stretch at a
  // kilobyte and the columns being filled within the first-level cache; the
  // columns' buffer is bounded to a few megabytes for very long records.
  constexpr std::size_t buffer_values = std::size_t{2} << 20;
  ws.block_width = std::clamp<std::size_t>(buffer_values / std::max<std::size_t>(nyears, 1), 16, 256);
  // The columns are written across, one value per column and year: on huge
  // pages, where the system offers them, so that the columns of a block do
  // not each need a page table entry of their own.
  ws.block_columns = textio::PageMemory(ws.block_width * nyears * sizeof(float));
  ws.block_means.assign(ws.block_width, 0.0f);
  ws.block_sdevs.assign(ws.block_width, 0.0f);
}

void write_grid_points(Io& io, WorkingSet& ws) {
  const auto ngrid = static_cast<std::size_t>(std::max(ws.NGRID, 0));
  const auto nyears = static_cast<std::size_t>(std::max(ws.NYEARS, 0));
  const std::size_t block = ws.block_width;
  const std::span<float> columns(static_cast<float*>(ws.block_columns.get()), block * nyears);
  for (std::size_t first = 0; first < ngrid; first += block) {
    const std::size_t width = std::min(block, ngrid - first);
    ws.RECON.copy_columns(first, width, nyears, columns.data());
    MNSD_columns(columns.data(), nyears, width, ws.block_means.data(), ws.block_sdevs.data());
    for (std::size_t j = 0; j < width; ++j) {
      ws.IGRID = static_cast<std::int32_t>(first + j + 1);
      write_grid_point(io, ws, columns.subspan(j * nyears, nyears), ws.block_means[j],
                       ws.block_sdevs[j]);
    }
  }
}

}  // namespace driver
