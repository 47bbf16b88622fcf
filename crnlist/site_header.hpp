#pragma once
// The header line that fauxcrn writes before each grid point's records in a
// chronology file, read back for the grid point's site: its region id, its
// coordinates and the other fields of the line.
//
// The line is 120 columns of fixed fields:
//
//   columns  1-2    region id, as typed
//            3-6    blanks
//            7-12   series id: "GP0000" with the grid point number written
//                   over its end (GP0001, GP1234, G10000)
//           13-15   blanks
//           16-19   "PDSI"
//           20-26   first year      (integer fields, right-justified, or
//           27-32   last year        asterisks across a number too wide)
//           33-37   latitude, whole degrees, signed
//           38-40   latitude, minutes, 0 to 59
//           41-46   longitude, whole degrees, signed
//           47-49   longitude, minutes, 0 to 59
//           50-52   blanks
//           53-66   "Grid Point #: "
//           67-72   grid point number, six digits with leading zeros
//           73      blank
//           74-103  reconstruction file name (its first 30 characters)
//          104-120  blanks
//
// A line is taken for such a header only when every one of these columns
// holds what fauxcrn writes there, and the series id is the one that the
// grid point number makes: a title, a comment or the header line of another
// program does not pass. Trailing blanks may have been cut off, down to
// column 72; a line longer than 120 columns is no such header.
//
// fauxcrn cuts a coordinate to whole minutes and writes the sign on the
// degrees only, so a coordinate between -1 and 0 stands without its sign
// ("0 30" for -0.5): it reads back as positive, since the line does not
// show the sign.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crnlist {

// A coordinate as the header line shows it.
struct DegreesMinutes {
  std::int32_t degrees = 0;  // signed
  std::int32_t minutes = 0;  // 0 to 59
};

// sign(degrees) * (|degrees| + minutes / 60): "-112 30" is -112.5, not
// -111.5. The double nearest to that value.
double decimal_degrees(DegreesMinutes c);

// The decimal degrees as the shortest text that reads back as the same
// double ("-112.5", "35", "33.283333333333331" for 33 17): a reader gets the
// double nearest to the coordinate, and 60 times its fraction rounds to the
// minutes of the line.
std::string decimal_degrees_text(DegreesMinutes c);

struct SiteHeader {
  std::string region;      // columns 1-2, without blanks; empty for a blank id
  std::string id;          // columns 7-12
  std::string variable;    // columns 16-19
  // Empty when the degrees are asterisks (a coordinate too wide for its
  // field).
  std::optional<DegreesMinutes> latitude;
  std::optional<DegreesMinutes> longitude;
  std::int32_t grid_point = 0;
  std::string recon_file;  // columns 74-103, without blanks around the name
};

// The fields of a header line as fauxcrn writes it; none for any other
// line.
std::optional<SiteHeader> site_header(std::string_view line);

// The site's region, latitude and longitude as the CSV exports show them:
// empty texts for a series without a site, and for a coordinate whose
// degrees are asterisks.
struct SiteText {
  std::string region;
  std::string latitude;
  std::string longitude;
};

SiteText site_text(const SiteHeader* site);

}  // namespace crnlist
