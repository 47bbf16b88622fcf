#include "driver/output.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "driver/error_line.hpp"
#include "driver/series_id.hpp"
#include "series/trrw.hpp"
#include "textio/blank.hpp"
#include "textio/file_system.hpp"

namespace driver {

namespace {

using textio::Io;
using textio::Layout;

std::string_view text_of(std::span<const char> field) { return {field.data(), field.size()}; }

TextField<120> header_line(Io& io, const HeaderFields& f, const TextField<6>& SERID) {
  static const Layout header =
      Layout::fixed("(A2,4X,A6,3X,'PDSI',I7,I6,I5,I3,I6,I3,3X,'Grid Point #: ',A6,1X,A30)");
  const TextField<6> grid = grid_number(f.IGRID);
  const DegreesMinutes lat = split_degrees(f.LAT);
  const DegreesMinutes lon = split_degrees(f.LON);
  TextField<120> HEADER = blank_field<120>();
  io.write_internal(HEADER, header,
                    {text_of(f.REGION), text_of(SERID), f.SFIRSTYR, f.SLASTYR, lat.degrees, lat.minutes,
                     lon.degrees, lon.minutes, text_of(grid), text_of(f.FNAME)});
  return HEADER;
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

void show_control_characters(Io& io, std::span<char> FNAME) {
  bool shown = false;
  for (char& c : FNAME) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      c = '?';
      shown = true;
    }
  }
  if (shown) {
    io.note("fauxcrn: warning: the input file's name holds control characters, written as \"?\" in the header "
            "lines: '" + std::string(textio::file_name_of(text_of(FNAME))) + "'");
  }
}

namespace {

// Opens an output file to be replaced whole. One that is a file this run
// has read, or the other output, under whatever name, ends the run before
// anything is written: it would be written over what it holds. Returns the
// path opened.
std::string open_output(Io& io, const Answers& answers, int unit, std::string_view name) {
  std::string path = answers.output_path(name);
  // A link that another user planted in a shared folder (as /tmp is) would
  // make the run write over a file of the user's own: it is not followed.
  if (textio::ForeignLink link; textio::foreign_link(path, link)) {
    const std::string what = link.path == path ? "the output file is" : "the output file leads through '" + link.path + "',";
    io.stop(error_line(what + " a symbolic link of the user '" + link.owner +
                           "' in a folder that every user may write into; it is not followed",
                       path),
            exit_bad_input);
  }
  if (const Io::OpenedFile* other = io.opened_as(path); other != nullptr) {
    io.stop(other->output ? error_line("the output files '" + other->name + "' and '" + path + "' are one file")
                          : error_line("the output file '" + path + "' is the input file '" + other->name + "'"),
            exit_bad_input);
  }
  if (const int err = io.open_path(unit, path, textio::OpenStatus::replace); err != 0)
    io.fail_system(textio::Op::open, unit, err);
  if (io.replaced_without_acl(unit))
    io.note("fauxcrn: warning: " + path + ": its access control list could not be kept, only its permission bits");
  return path;
}

}  // namespace

TextField<2> open_outputs(Io& io, Answers& answers, DataChecks& checks) {
  TextField<2> REGION = blank_field<2>();
  answers.region(io, REGION);

  TextField<40> OUTNAME = blank_field<40>();
  std::copy(REGION.begin(), REGION.end(), OUTNAME.begin());
  std::string_view("_Recon_Headers.txt").copy(OUTNAME.data() + 2, 18);
  std::string headers = open_output(io, answers, header_unit, text_of(OUTNAME));

  textio::BLANK(OUTNAME, static_cast<int>(OUTNAME.size()));
  OUTNAME[0] = '!';
  std::copy(REGION.begin(), REGION.end(), OUTNAME.begin() + 1);
  std::string_view(".CRN").copy(OUTNAME.data() + 3, 4);
  std::string chronology = open_output(io, answers, chronology_unit, text_of(OUTNAME));
  checks.output_files(text_of(REGION), std::move(headers), std::move(chronology));
  return REGION;
}

void write_grid_point(Io& io, const HeaderFields& fields, std::int32_t NVALS, std::span<float> SERIES,
                      std::span<std::int32_t> DEPTH) {
  TextField<6> SERID = series_id(fields.IGRID);
  const TextField<120> HEADER = header_line(io, fields, SERID);
  io.write_line(header_unit, text_of(HEADER));
  io.write_line(chronology_unit, text_of(HEADER));
  // TRRW's arguments of its read modes, which writing leaves alone, and the
  // title, which it blanks.
  std::int32_t IFIRST = fields.SFIRSTYR, NSER = 0;
  const std::int32_t ILIST = 0;
  TextField<80> TITLE = blank_field<80>();
  series::TRRW(io, SERID, IFIRST, NVALS, SERIES, DEPTH, NSER, chronology_unit, ILIST, "IW", TITLE);
}

}  // namespace driver
