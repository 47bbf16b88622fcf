#include "driver/netcdf_grid.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "driver/cf_time.hpp"
#include "driver/missing_value.hpp"
#include "driver/netcdf_classic_extent.hpp"
#include "driver/netcdf_isolated_read.hpp"
#include "driver/netcdf_library.hpp"
#include "driver/years.hpp"
#include "textio/file_system.hpp"
#include "textio/sse2.hpp"

namespace driver {

bool netcdf_supported() { return true; }

namespace {

inline const NetcdfLibrary& lib() { return loaded_netcdf_library(); }

// Holds an open file and closes it with its end.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (id >= 0) (void)lib().close(id);
  }
  int id = -1;
};

std::string lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Whether a call of the library succeeded; if not, `error` says what
// could not be read, and why.
bool succeeded(int status, std::string_view what, std::string& error) {
  if (status == NC_NOERR) return true;
  error = std::string(what) + " cannot be read: " + lib().strerror(status);
  return false;
}

std::string name_of_variable(int nc, int var) {
  char name[NC_MAX_NAME + 1] = {};
  return lib().inq_varname(nc, var, name) == NC_NOERR ? name : "?";
}

std::string name_of_dimension(int nc, int dim) {
  char name[NC_MAX_NAME + 1] = {};
  return lib().inq_dimname(nc, dim, name) == NC_NOERR ? name : "?";
}

// A text attribute of a variable, or an empty text when it has none.
std::string text_attribute(int nc, int var, const char* name) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (lib().inq_att(nc, var, name, &type, &length) != NC_NOERR || type != NC_CHAR || length > (1u << 20)) return {};
  std::string text(length, '\0');
  if (length > 0 && lib().get_att_text(nc, var, name, text.data()) != NC_NOERR) return {};
  return std::string(trimmed(text));
}

// A value of a 32-bit float attribute as the decimal number it was written
// as (0.001f is 0.001, not 0.0010000000474974513), so that a scale factor
// scales as its author meant.
double decimal_of(float x) {
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, x);
  double d = x;
  std::from_chars(text, printed.ptr, d);
  return d;
}

// A numeric attribute's values, or none. `type` receives its type. Float
// attributes are taken exactly, or, with `as_written`, as decimal_of gives
// them.
std::vector<double> number_attribute(int nc, int var, const char* name, nc_type& type, bool as_written = false) {
  std::size_t length = 0;
  type = NC_NAT;
  if (lib().inq_att(nc, var, name, &type, &length) != NC_NOERR || type == NC_CHAR || type == NC_STRING ||
      length == 0 || length > 4096)
    return {};
  std::vector<double> values(length);
  if (type == NC_FLOAT) {
    std::vector<float> floats(length);
    if (lib().get_att_float(nc, var, name, floats.data()) != NC_NOERR) return {};
    for (std::size_t i = 0; i < length; ++i) values[i] = as_written ? decimal_of(floats[i]) : floats[i];
  } else if (lib().get_att_double(nc, var, name, values.data()) != NC_NOERR) {
    return {};
  }
  return values;
}

// ---------------------------------------------------------------------------
// Axes

enum class Role { none, time, latitude, longitude };

// Units that make a coordinate a count of years: "years", "common_era"...
bool is_year_units(std::string_view units) {
  TimeAxisUnits unused;
  return !units.empty() && read_time_units(units, {}, unused).empty();
}

// What a coordinate variable stands for, by its attributes and, where they
// say nothing, its name.
Role role_of(int nc, int var) {
  const std::string standard_name = lower(text_attribute(nc, var, "standard_name"));
  const std::string units = lower(text_attribute(nc, var, "units"));
  const std::string axis = lower(text_attribute(nc, var, "axis"));
  static constexpr std::array north{"degrees_north", "degree_north", "degree_n", "degrees_n", "degreen", "degreesn"};
  static constexpr std::array east{"degrees_east", "degree_east", "degree_e", "degrees_e", "degreee", "degreese"};
  if (standard_name == "time" || axis == "t" || units.find(" since ") != std::string::npos || is_year_units(units))
    return Role::time;
  if (standard_name == "latitude" || std::find(north.begin(), north.end(), units) != north.end())
    return Role::latitude;
  if (standard_name == "longitude" || std::find(east.begin(), east.end(), units) != east.end())
    return Role::longitude;
  const bool projected = standard_name.starts_with("projection_") || standard_name.starts_with("grid_");
  if (axis == "y" && !projected) return Role::latitude;
  if (axis == "x" && !projected) return Role::longitude;
  if (!standard_name.empty() || !axis.empty()) return Role::none;
  const std::string name = lower(name_of_variable(nc, var));
  if (name == "time" || name == "year" || name == "years") return Role::time;
  if (name == "lat" || name == "latitude") return Role::latitude;
  if (name == "lon" || name == "long" || name == "longitude") return Role::longitude;
  return Role::none;
}

struct Dimension {
  int id = -1;
  std::string name;
  std::size_t length = 0;
  int coordinate = -1;  // its coordinate variable: same name, over it alone
  Role role = Role::none;
};

// The shape of a variable as the reading takes it.
struct Shape {
  int var = -1;
  std::string name;
  nc_type type = NC_NAT;
  std::vector<Dimension> dims;  // in the variable's order
  int time = -1;                // positions in dims
  int outer = -1, inner = -1;   // the horizontal dimensions, in the variable's order
  int lat_var = -1, lon_var = -1;
  bool curvilinear = false;
  bool lat_transposed = false, lon_transposed = false;  // a 2-D coordinate over (inner, outer)
};

std::string shape_text(const Shape& s, bool lengths) {
  std::string text = s.name + "(";
  for (std::size_t d = 0; d < s.dims.size(); ++d) {
    if (d > 0) text += ", ";
    text += s.dims[d].name;
    if (lengths) {
      text += '=';
      text += std::to_string(s.dims[d].length);
    }
  }
  text += ')';
  return text;
}

// The dimensions of variable `var`, each with its coordinate variable and
// what it stands for; an empty list when they cannot be read.
std::vector<Dimension> dimensions_of(int nc, int var) {
  int ndims = 0;
  if (lib().inq_varndims(nc, var, &ndims) != NC_NOERR || ndims < 0) return {};
  std::vector<int> ids(static_cast<std::size_t>(ndims));
  if (ndims > 0 && lib().inq_vardimid(nc, var, ids.data()) != NC_NOERR) return {};
  std::vector<Dimension> dims;
  for (int id : ids) {
    Dimension d;
    d.id = id;
    d.name = name_of_dimension(nc, id);
    if (lib().inq_dimlen(nc, id, &d.length) != NC_NOERR) return {};
    int coordinate = -1, cdims = 0, cdim = -1;
    if (lib().inq_varid(nc, d.name.c_str(), &coordinate) == NC_NOERR && lib().inq_varndims(nc, coordinate, &cdims) == NC_NOERR &&
        cdims == 1 && lib().inq_vardimid(nc, coordinate, &cdim) == NC_NOERR && cdim == id) {
      d.coordinate = coordinate;
      d.role = role_of(nc, coordinate);
    } else if (const std::string n = lower(d.name); n == "time" || n == "year" || n == "years") {
      d.role = Role::time;  // known by its name alone: it has no years to give
    }
    dims.push_back(std::move(d));
  }
  return dims;
}

bool is_number_type(nc_type type) {
  switch (type) {
    case NC_BYTE: case NC_UBYTE: case NC_SHORT: case NC_USHORT: case NC_INT: case NC_UINT:
    case NC_INT64: case NC_UINT64: case NC_FLOAT: case NC_DOUBLE:
      return true;
    default:
      return false;
  }
}

// Whether variable `var` lies over exactly the two dimensions `a` and `b`;
// `transposed` says it lies over (b, a).
bool lies_over(int nc, int var, int a, int b, bool& transposed) {
  int ndims = 0;
  int ids[2];
  if (lib().inq_varndims(nc, var, &ndims) != NC_NOERR || ndims != 2 || lib().inq_vardimid(nc, var, ids) != NC_NOERR)
    return false;
  transposed = ids[0] == b && ids[1] == a;
  return (ids[0] == a && ids[1] == b) || transposed;
}

const Dimension& dim(const Shape& s, int position) { return s.dims[static_cast<std::size_t>(position)]; }

// Finds the two-dimensional latitude and longitude of a curvilinear grid:
// those the variable's coordinates attribute names first, then any variable
// over the two horizontal dimensions that stands for them.
void find_cell_coordinates(int nc, Shape& s) {
  const int a = dim(s, s.outer).id, b = dim(s, s.inner).id;
  std::vector<int> candidates;
  const std::string listed = text_attribute(nc, s.var, "coordinates");
  for (std::size_t at = 0; at < listed.size();) {
    const std::size_t end = std::min(listed.find(' ', at), listed.size());
    int var = -1;
    if (end > at && lib().inq_varid(nc, listed.substr(at, end - at).c_str(), &var) == NC_NOERR) candidates.push_back(var);
    at = end + 1;
  }
  int nvars = 0;
  if (lib().inq_nvars(nc, &nvars) == NC_NOERR)
    for (int var = 0; var < nvars; ++var) candidates.push_back(var);
  for (int var : candidates) {
    bool transposed = false;
    if (!lies_over(nc, var, a, b, transposed)) continue;
    const Role role = role_of(nc, var);
    if (role == Role::latitude && s.lat_var < 0) {
      s.lat_var = var;
      s.lat_transposed = transposed;
    } else if (role == Role::longitude && s.lon_var < 0) {
      s.lon_var = var;
      s.lon_transposed = transposed;
    }
  }
}

// How variable `var` is read: false, with `error` saying why, where it is
// not a variable over a time axis and two horizontal axes with latitudes and
// longitudes.
bool shape_of(int nc, int var, Shape& s, std::string& error) {
  s = {};
  s.var = var;
  s.name = name_of_variable(nc, var);
  if (lib().inq_vartype(nc, var, &s.type) != NC_NOERR) return succeeded(NC_EBADTYPE, "the variable " + s.name, error);
  s.dims = dimensions_of(nc, var);
  const auto fail = [&](const std::string& what) {
    error = "the variable " + shape_text(s, true) + " " + what;
    return false;
  };
  if (!is_number_type(s.type)) return fail("holds no numbers");
  std::vector<int> times, others;
  for (std::size_t d = 0; d < s.dims.size(); ++d)
    (s.dims[d].role == Role::time ? times : others).push_back(static_cast<int>(d));
  if (times.empty()) return fail("has no time axis (a dimension with a time coordinate, or named time or year)");
  if (times.size() > 1) return fail("has more than one time axis");
  s.time = times.front();
  // A fourth dimension must be of length 1; where several could be, the one
  // that is neither latitude nor longitude is passed over.
  if (others.size() == 3) {
    std::vector<int> single;
    for (int d : others)
      if (dim(s, d).length == 1) single.push_back(d);
    if (single.size() > 1) {
      std::vector<int> neither;
      for (int d : single)
        if (dim(s, d).role == Role::none) neither.push_back(d);
      if (neither.size() == 1) single = neither;
    }
    // A latitude or longitude of one step passed over where another
    // dimension is neither: that one is the fourth, and too long.
    const bool horizontal_single = single.size() == 1 && dim(s, single.front()).role != Role::none &&
                                   std::any_of(others.begin(), others.end(),
                                               [&](int d) { return dim(s, d).role == Role::none; });
    if (single.empty() || horizontal_single)
      return fail("has a fourth dimension longer than 1; only one of length 1 can be passed over");
    if (single.size() != 1) return fail("has more than one dimension of length 1 that could be passed over");
    others.erase(std::find(others.begin(), others.end(), single.front()));
  }
  if (others.size() != 2)
    return fail("is not over a time axis and two horizontal axes (a fourth dimension may be of length 1)");
  s.outer = others[0];
  s.inner = others[1];
  const Role r0 = dim(s, s.outer).role, r1 = dim(s, s.inner).role;
  if ((r0 == Role::latitude && r1 == Role::longitude) || (r0 == Role::longitude && r1 == Role::latitude)) {
    s.lat_var = dim(s, r0 == Role::latitude ? s.outer : s.inner).coordinate;
    s.lon_var = dim(s, r0 == Role::longitude ? s.outer : s.inner).coordinate;
    return true;
  }
  find_cell_coordinates(nc, s);
  if (s.lat_var < 0 || s.lon_var < 0) {
    return fail("has no latitude and longitude for its horizontal dimensions " + dim(s, s.outer).name + " and " +
                dim(s, s.inner).name + " (neither coordinate variables of theirs nor two-dimensional ones over both)");
  }
  s.curvilinear = true;
  return true;
}

// The variable to read: the one named, or the only one that can be read.
// With none named and several that can be, `outcome` lists them.
bool choose_variable(int nc, std::string_view name, Shape& chosen, NetcdfRead& outcome, std::string& error) {
  if (!name.empty()) {
    int var = -1;
    if (lib().inq_varid(nc, std::string(name).c_str(), &var) != NC_NOERR) {
      error = "has no variable '" + std::string(name) + "'";
      return false;
    }
    return shape_of(nc, var, chosen, error);
  }
  int nvars = 0;
  if (!succeeded(lib().inq_nvars(nc, &nvars), "the file's variables", error)) return false;
  std::vector<Shape> found;
  std::string all, unused;
  for (int var = 0; var < nvars; ++var) {
    Shape s;
    if (shape_of(nc, var, s, unused)) found.push_back(std::move(s));
    all += (all.empty() ? "" : ", ") + shape_text(s, false);
  }
  if (found.size() == 1) {
    chosen = std::move(found.front());
    return true;
  }
  if (found.empty()) {
    error = "has no variable over a time axis and two horizontal axes (its variables: " +
            (all.empty() ? std::string("none") : all) + ")";
    return false;
  }
  outcome.status = NetcdfRead::Status::no_variable_chosen;
  for (const Shape& s : found) outcome.message += (outcome.message.empty() ? "" : ", ") + shape_text(s, false);
  return false;
}

// ---------------------------------------------------------------------------
// Years

std::string number_text(double x) {
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, x);
  return std::string(text, printed.ptr);
}

// The first year of the time axis and its number of steps, whose years must
// follow one another. The axis is read a block at a time, so that a header
// that claims more steps than the file holds costs no more memory than a
// block before its values show it.
bool years_of(int nc, const Shape& s, std::int32_t& first, std::size_t& count, std::string& error) {
  const Dimension& time = dim(s, s.time);
  const std::string axis_name = "the time axis " + time.name;
  if (time.coordinate < 0) {
    error = axis_name + " has no coordinate variable to give its years";
    return false;
  }
  if (time.length > static_cast<std::size_t>(INT32_MAX)) {
    error = axis_name + " is longer than 2147483647 years";
    return false;
  }
  TimeAxisUnits units;
  if (std::string wrong = read_time_units(text_attribute(nc, time.coordinate, "units"),
                                          text_attribute(nc, time.coordinate, "calendar"), units);
      !wrong.empty()) {
    error = axis_name + ": " + wrong;
    return false;
  }
  constexpr std::size_t block = std::size_t{1} << 16;
  std::vector<double> values(std::min(time.length, block));
  double previous_value = 0;
  std::int32_t previous = 0;
  for (std::size_t start = 0; start < time.length; start += block) {
    const std::size_t n = std::min(block, time.length - start);
    if (!succeeded(lib().get_vara_double(nc, time.coordinate, &start, &n, values.data()), axis_name, error))
      return false;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = start + k;
      std::int64_t year = 0;
      if (!year_of(units, values[k], year) || year < INT32_MIN || year > INT32_MAX) {
        error = axis_name + ": its value " + number_text(values[k]) + " gives no year";
        return false;
      }
      const auto this_year = static_cast<std::int32_t>(year);
      if (i == 0) {
        first = this_year;
      } else if (this_year == previous) {
        error = axis_name + " is not annual: its values " + number_text(previous_value) + " and " +
                number_text(values[k]) + " both fall in the year " + std::to_string(this_year);
        return false;
      } else if (std::int64_t{this_year} != std::int64_t{previous} + 1) {
        error = "the years of " + axis_name + " are not consecutive: " + std::to_string(previous) +
                " is followed by " + std::to_string(this_year);
        return false;
      }
      previous = this_year;
      previous_value = values[k];
    }
  }
  count = time.length;
  return true;
}

// ---------------------------------------------------------------------------
// Values

// The 32-bit float that reading the shortest decimal text of `d` gives. The
// float nearest to `d` is that float, except where `d` lies so close to the
// midpoint between two floats that its decimal text may fall on the other
// side: there the text itself is read.
float float_of(double d) {
  const float f = static_cast<float>(d);
  if (static_cast<double>(f) == d || std::isnan(d)) return f;
  if (std::isfinite(f)) {
    const float toward = std::nextafter(f, d > static_cast<double>(f) ? std::numeric_limits<float>::infinity()
                                                                       : -std::numeric_limits<float>::infinity());
    const double midpoint = (static_cast<double>(f) + static_cast<double>(toward)) / 2;
    const double ulp = std::nextafter(std::fabs(d), std::numeric_limits<double>::infinity()) - std::fabs(d);
    if (std::isfinite(toward) && std::fabs(d - midpoint) > 2 * ulp) return f;
  }
  char text[40];
  const auto printed = std::to_chars(text, text + sizeof text, d);
  float read = f;
  std::from_chars(text, printed.ptr, read);
  return read;
}

// Which raw values are missing, and how the others are unpacked.
struct ValueRule {
  std::vector<double> missing;  // _FillValue (or the default fill value), then missing_value
  double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
  bool range_unpacked = false;  // valid_min/max given in unpacked units
  bool packed = false;
  double scale = 1, offset = 0;
};

// The library's fill value of a type: without a _FillValue attribute, the
// cells that were never written hold it (bytes have none, as every byte
// value may be data).
std::vector<double> default_fill(nc_type type) {
  switch (type) {
    case NC_SHORT: return {NC_FILL_SHORT};
    case NC_USHORT: return {NC_FILL_USHORT};
    case NC_INT: return {NC_FILL_INT};
    case NC_UINT: return {NC_FILL_UINT};
    case NC_INT64: return {static_cast<double>(NC_FILL_INT64)};
    case NC_UINT64: return {static_cast<double>(NC_FILL_UINT64)};
    case NC_FLOAT: return {NC_FILL_FLOAT};
    case NC_DOUBLE: return {NC_FILL_DOUBLE};
    default: return {};
  }
}

ValueRule rule_of(int nc, const Shape& s) {
  ValueRule r;
  nc_type type = NC_NAT;
  r.missing = number_attribute(nc, s.var, "_FillValue", type);
  if (r.missing.empty()) r.missing = default_fill(s.type);
  for (double m : number_attribute(nc, s.var, "missing_value", type)) r.missing.push_back(m);
  nc_type scale_type = NC_NAT, offset_type = NC_NAT;
  const std::vector<double> scale = number_attribute(nc, s.var, "scale_factor", scale_type, true);
  const std::vector<double> offset = number_attribute(nc, s.var, "add_offset", offset_type, true);
  if (!scale.empty()) r.scale = scale.front();
  if (!offset.empty()) r.offset = offset.front();
  r.packed = !scale.empty() || !offset.empty();
  nc_type range_type = NC_NAT;
  if (const auto range = number_attribute(nc, s.var, "valid_range", range_type); range.size() >= 2) {
    r.low = range[0];
    r.high = range[1];
  } else {
    if (const auto v = number_attribute(nc, s.var, "valid_min", range_type); !v.empty()) r.low = v.front();
    nc_type max_type = NC_NAT;
    if (const auto v = number_attribute(nc, s.var, "valid_max", max_type); !v.empty()) r.high = v.front();
    if (range_type == NC_NAT) range_type = max_type;
  }
  // A valid range of the type of the unpacked values, not of the packed
  // ones, is given in unpacked units.
  const nc_type unpacked_type = !scale.empty() ? scale_type : offset_type;
  r.range_unpacked = r.packed && range_type != NC_NAT && range_type != s.type && range_type == unpacked_type;
  return r;
}

// A raw value as the conversion takes it: the missing-value marker when it
// is missing. Most files mark their missing values with one or two numbers,
// kept here in place; the test of a plain float (the common case) is made
// in single precision, which gives the same answers, as a float compares
// equal to a number only where the number is that float.
template <typename T>
class ValueReader {
 public:
  explicit ValueReader(const ValueRule& r)
      : rule_(r), plain_floats_(std::is_same_v<T, float> && !r.packed), few_(r.missing.size() <= marks_.size()) {
    for (std::size_t k = 0; few_ && k < r.missing.size(); ++k) {
      marks_[k] = r.missing[k];
      marks_float_[k] = static_cast<float>(r.missing[k]);
      // A number that no float equals marks no float.
      if (static_cast<double>(marks_float_[k]) != r.missing[k]) marks_float_[k] = std::numeric_limits<float>::quiet_NaN();
    }
    for (std::size_t k = r.missing.size(); k < marks_.size(); ++k) {
      marks_[k] = std::numeric_limits<double>::quiet_NaN();
      marks_float_[k] = std::numeric_limits<float>::quiet_NaN();
    }
    ranged_ = r.low != -std::numeric_limits<double>::infinity() || r.high != std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < marks_.size(); ++k) {
      // A mark that is no float (NaN here) matches no bits: its values take
      // the general test.
      std::uint32_t bits = 0;
      std::memcpy(&bits, &marks_float_[k], sizeof bits);
      if (marks_float_[k] != marks_float_[k]) bits = 0x7FC00001u;
      marks_bits_[k] = static_cast<int>(bits);
      marks_turned_[k] = static_cast<int>(__builtin_bswap32(bits));
    }
  }

  // The value whose bytes begin at `p`, in the processor's order or, with
  // `big_endian`, in a classic file's.
  float at(const unsigned char* p, bool big_endian) const {
    T raw;
    if (big_endian && sizeof(T) > 1 && std::endian::native != std::endian::big) {
      unsigned char turned[sizeof(T)];
      for (std::size_t b = 0; b < sizeof(T); ++b) turned[b] = p[sizeof(T) - 1 - b];
      std::memcpy(&raw, turned, sizeof raw);
    } else {
      std::memcpy(&raw, p, sizeof raw);
    }
    return (*this)(raw);
  }

  // Whether the four plain floats at `in` all equal a mark bit for bit (the
  // ocean's fill value, mostly), tested without turning their bytes.
  bool four_marked(const unsigned char* in, bool big_endian) const {
    if constexpr (std::is_same_v<T, float>) {
      if (!plain_floats_ || !few_ || ranged_) return false;
      const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const bool turn = big_endian && std::endian::native != std::endian::big;
      const __m128i eq = _mm_or_si128(_mm_cmpeq_epi32(bits, _mm_set1_epi32(turn ? marks_turned_[0] : marks_bits_[0])),
                                      _mm_cmpeq_epi32(bits, _mm_set1_epi32(turn ? marks_turned_[1] : marks_bits_[1])));
      return _mm_movemask_epi8(eq) == 0xFFFF;
    }
    return false;
  }

  // `n` neighbouring values at once: a plain float four at a time.
  void run(const unsigned char* in, float* out, std::size_t n, bool big_endian) const {
    std::size_t j = 0;
    if constexpr (std::is_same_v<T, float>) {
      if (plain_floats_ && few_ && !ranged_) {
        const bool turn = big_endian && std::endian::native != std::endian::big;
        const __m128 mark0 = _mm_set1_ps(marks_float_[0]), mark1 = _mm_set1_ps(marks_float_[1]);
        const __m128 marker = _mm_set1_ps(missing_value);
        for (; j + 4 <= n; j += 4) {
          __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j * 4));
          if (turn) {
            // The bytes of each 16-bit half turned, then the two halves.
            bits = _mm_or_si128(_mm_slli_epi16(bits, 8), _mm_srli_epi16(bits, 8));
            bits = _mm_shufflehi_epi16(_mm_shufflelo_epi16(bits, 0xB1), 0xB1);
          }
          const __m128 x = _mm_castsi128_ps(bits);
          const __m128 missing =
              _mm_or_ps(_mm_cmpunord_ps(x, x), _mm_or_ps(_mm_cmpeq_ps(x, mark0), _mm_cmpeq_ps(x, mark1)));
          _mm_storeu_ps(out + j, _mm_or_ps(_mm_and_ps(missing, marker), _mm_andnot_ps(missing, x)));
        }
      }
    }
    for (; j < n; ++j) out[j] = at(in + j * sizeof(T), big_endian);
  }

  float operator()(T raw) const {
    if constexpr (std::is_same_v<T, float>) {
      if (plain_floats_ && few_) {
        const float x = raw;
        if (x != x || x == marks_float_[0] || x == marks_float_[1]) return missing_value;
        if (ranged_ && (static_cast<double>(x) < rule_.low || static_cast<double>(x) > rule_.high)) return missing_value;
        return x;
      }
    }
    const double v = static_cast<double>(raw);
    if (std::isnan(v) || is_marked(v)) return missing_value;
    const double unpacked = rule_.packed ? v * rule_.scale + rule_.offset : v;
    const double tested = rule_.range_unpacked ? unpacked : v;
    if (tested < rule_.low || tested > rule_.high || std::isnan(unpacked)) return missing_value;
    // A float is its own shortest decimal text's float.
    if (plain_floats_) return static_cast<float>(raw);
    return float_of(unpacked);
  }

 private:
  bool is_marked(double v) const {
    if (few_) return v == marks_[0] || v == marks_[1];
    return std::find(rule_.missing.begin(), rule_.missing.end(), v) != rule_.missing.end();
  }

  const ValueRule& rule_;
  bool plain_floats_;
  std::array<double, 2> marks_{};
  std::array<float, 2> marks_float_{};
  std::array<int, 2> marks_bits_{}, marks_turned_{};  // their bits, and those in a classic file's order
  bool few_ = false;
  bool ranged_ = false;
};

// A classic file as this reader sees it besides the library: its layout,
// and the file (or the memory) to read values from.
struct ClassicFile {
  ClassicExtent extent;
  textio::SystemFile file;
  std::string_view memory;
  bool direct = true;  // values may be read straight from the file
  std::int64_t size = 0;  // of the file, in bytes
};

// Where a year's values of the variable lie in a classic file, when they lie
// together in the variable's own order: time is its outer dimension, and the
// year holds every cell.
struct DirectYears {
  bool usable = false;
  std::uint64_t begin = 0, stride = 0, bytes = 0;  // year t at begin + t * stride
};

DirectYears direct_years(const ClassicFile& classic, const Shape& s, std::size_t element_bytes) {
  DirectYears d;
  if (!classic.direct || classic.extent.kind != ClassicExtent::Kind::known || s.time != 0 || s.var < 0 ||
      static_cast<std::size_t>(s.var) >= classic.extent.variables.size())
    return d;
  const ClassicVariable& v = classic.extent.variables[static_cast<std::size_t>(s.var)];
  std::uint64_t year_bytes = element_bytes;
  for (std::size_t k = 1; k < s.dims.size(); ++k) year_bytes *= s.dims[k].length;
  const std::uint64_t years = dim(s, s.time).length;
  // The header's own account must agree, else the library reads.
  if (v.record ? v.slice != year_bytes : (years == 0 || v.slice != year_bytes * years)) return d;
  d.usable = true;
  d.begin = v.begin;
  d.stride = v.record ? classic.extent.record_bytes : year_bytes;
  d.bytes = year_bytes;
  return d;
}

// A slab of years as the reading sees it: year t (from the slab's first) at
// base + t * year_bytes, its values in the variable's own order, in the
// processor's byte order or a classic file's.
struct SlabView {
  const unsigned char* base = nullptr;
  std::size_t year_bytes = 0;
  bool big_endian = false;
};

// The time steps of the variable, some at a time: each slab holds the values
// of consecutive years for every cell. Where a classic file keeps each
// year's values together, they are read from the file as they lie, in its
// byte order (the library would copy them twice more and turn their bytes
// one value at a time, which doubles the cost of the reading), a few years
// at a time into a buffer small enough for the processor's cache to keep
// while they are worked through: that is faster than seeing the file's
// pages in place, whose values come from main memory one by one. Elsewhere
// the library reads them into a buffer.
class Slabs {
 public:
  Slabs(int nc, const Shape& s, std::size_t element_bytes, ClassicFile& classic)
      : nc_(nc), s_(s), element_bytes_(element_bytes), classic_(classic),
        direct_(direct_years(classic, s, element_bytes)) {
    cells_ = dim(s, s.outer).length * dim(s, s.inner).length;
    const std::size_t years = dim(s, s.time).length;
    const std::size_t budget_bytes = direct_.usable ? std::size_t{1} << 20 : std::size_t{8} << 20;
    per_slab_ = std::clamp<std::size_t>(budget_bytes / std::max<std::size_t>(cells_ * element_bytes_, 1), 1,
                                        std::max<std::size_t>(years, 1));
    // The place of each dimension's steps in a slab of per_slab_ years.
    strides_.assign(s.dims.size(), 0);
    std::size_t stride = 1;
    for (std::size_t d = s.dims.size(); d-- > 0;) {
      strides_[d] = stride;
      stride *= static_cast<int>(d) == s.time ? per_slab_ : s.dims[d].length;
    }
  }

  std::size_t per_slab() const { return per_slab_; }
  // The place in a year of cell (o, i), in bytes.
  std::size_t cell_offset(std::size_t o, std::size_t i) const {
    return (o * strides_[static_cast<std::size_t>(s_.outer)] + i * strides_[static_cast<std::size_t>(s_.inner)]) *
           element_bytes_;
  }

  // Years first .. first + count - 1 (count at most per_slab()), seen
  // through `view` until the next read.
  bool read(std::size_t first, std::size_t count, SlabView& view, std::string& error) {
    if (direct_.usable) return see_directly(first, count, view, error);
    std::vector<std::size_t> start(s_.dims.size(), 0), counts(s_.dims.size());
    std::vector<std::ptrdiff_t> steps(s_.dims.size(), 1), map(s_.dims.size());
    for (std::size_t d = 0; d < s_.dims.size(); ++d) {
      counts[d] = s_.dims[d].length;
      map[d] = static_cast<std::ptrdiff_t>(strides_[d]);
    }
    start[static_cast<std::size_t>(s_.time)] = first;
    counts[static_cast<std::size_t>(s_.time)] = count;
    buffer_.resize(std::max<std::size_t>(per_slab_ * cells_ * element_bytes_, 1));
    // A slab of fewer years keeps the places of a whole one.
    const int status = count == per_slab_
                           ? lib().get_vara(nc_, s_.var, start.data(), counts.data(), buffer_.data())
                           : lib().get_varm(nc_, s_.var, start.data(), counts.data(), steps.data(), map.data(),
                                         buffer_.data());
    view = {buffer_.data(), strides_[static_cast<std::size_t>(s_.time)] * element_bytes_, false};
    return succeeded(status, "the values of " + s_.name, error);
  }

 private:
  bool see_directly(std::size_t first, std::size_t count, SlabView& view, std::string& error) {
    // The file was checked to hold every value its header places.
    const std::uint64_t at = direct_.begin + first * direct_.stride;
    const std::uint64_t n = (count - 1) * direct_.stride + direct_.bytes;
    if (!classic_.memory.empty()) {
      if (at > classic_.memory.size() || n > classic_.memory.size() - at) {
        error = "the values of " + s_.name + " cannot be read: the file ends before them";
        return false;
      }
      view = {reinterpret_cast<const unsigned char*>(classic_.memory.data() + at), direct_.stride, true};
      return true;
    }
    buffer_.resize(static_cast<std::size_t>(n));
    int err = classic_.file.seek(static_cast<std::int64_t>(at));
    for (std::size_t have = 0; err == 0 && have < buffer_.size();) {
      std::size_t got = 0;
      err = classic_.file.read(reinterpret_cast<char*>(buffer_.data()) + have, buffer_.size() - have, got);
      if (err == 0 && got == 0) {
        // The file was cut while it was read.
        error = "the values of " + s_.name + " cannot be read: the file ends before them";
        return false;
      }
      have += got;
    }
    if (err != 0) {
      error = "the values of " + s_.name + " cannot be read: " + textio::system_error_text(err);
      return false;
    }
    view = {buffer_.data(), direct_.stride, true};
    return true;
  }

  int nc_;
  const Shape& s_;
  std::size_t element_bytes_;
  ClassicFile& classic_;
  DirectYears direct_;
  std::size_t cells_ = 0, per_slab_ = 1;
  std::vector<std::size_t> strides_;
  std::vector<unsigned char> buffer_;
};

// The most cells of a grid: a year of them is read at once, each has a mark
// of its own while the grid points are found, and a curvilinear grid's
// latitudes and longitudes are read whole, so that a grid of the most cells
// takes about 100 MB. A drought atlas has some ten thousand cells, a global
// grid of 0.25 degrees a million; of a grid of more than a few million, no
// more than 99999 cells could hold values.
constexpr std::size_t most_cells = std::size_t{1} << 22;

// Whether the grid can be read in bounded memory and time: not more than
// most_cells cells, and, in a file other than a classic one, not more values
// than the file can hold. A NetCDF-4 file may leave chunks of its values
// unwritten, which then read as fill values: a file of a few kilobytes can
// declare thousands of millions of them, each of which would be read. The
// deflate compression of NetCDF-4 packs at most about 1032 bytes into one,
// so values beyond that for the file's size were never written. (A classic
// file was checked to hold every value its header places.)
bool within_bounds(const Shape& s, std::size_t element_bytes, const ClassicFile& classic, std::string& error) {
  const std::uint64_t nouter = dim(s, s.outer).length, ninner = dim(s, s.inner).length;
  const std::uint64_t years = dim(s, s.time).length;
  const std::string shape = "the variable " + shape_text(s, true);
  if (ninner != 0 && nouter > most_cells / ninner) {
    error = shape + " has " + std::to_string(nouter * ninner) + " cells, more than can be read (at most " +
            std::to_string(most_cells) + ")";
    return false;
  }
  constexpr std::uint64_t deflate_ratio = 1032, always_readable = std::uint64_t{256} << 20;
  const std::uint64_t file_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(classic.size, 0));
  const std::uint64_t bytes_per_year = nouter * ninner * element_bytes;
  const std::uint64_t most_bytes = file_bytes > (UINT64_MAX - always_readable) / deflate_ratio
                                       ? UINT64_MAX
                                       : always_readable + deflate_ratio * file_bytes;
  const bool too_many = bytes_per_year != 0 && years > most_bytes / bytes_per_year;
  if (classic.extent.kind != ClassicExtent::Kind::known && too_many) {
    error = shape + " declares " + std::to_string(bytes_per_year) + " bytes of values per year, " +
            std::to_string(years) + " years, more than its " + std::to_string(file_bytes) +
            " bytes can hold even compressed: most of the grid was never written";
    return false;
  }
  return true;
}

// Neighbouring cells taken together: `length` cells from `first_cell`,
// their values from `offset` in a year (bytes), and, for grid points, from
// `row_first` in a row of the store.
struct CellRun {
  std::size_t offset, first_cell, length, row_first;
};

// The runs of the cells whose `has_value` is `which` (0 or 1), in the order
// of the cells; a run's cells lie `element_bytes` apart in a year.
template <typename Offset>
std::vector<CellRun> cell_runs(const std::vector<unsigned char>& has_value, unsigned char which, const Offset& offset,
                               std::size_t element_bytes) {
  std::vector<CellRun> runs;
  std::size_t row = 0;
  for (std::size_t c = 0; c < has_value.size(); ++c) {
    if (has_value[c] != which) continue;
    const std::size_t at = offset(c);
    if (!runs.empty() && runs.back().first_cell + runs.back().length == c &&
        at == runs.back().offset + runs.back().length * element_bytes) {
      ++runs.back().length;
    } else {
      runs.push_back({at, c, 1, row});
    }
    ++row;
  }
  return runs;
}

// Whether a cell of run `r` has a value in the year at `year`; each such
// cell is marked in `has_value`.
template <typename T>
bool present(const ValueReader<T>& value, const unsigned char* year, const CellRun& r, bool big_endian,
             std::vector<unsigned char>& has_value) {
  const unsigned char* in = year + r.offset;
  bool found = false;
  float four[4];
  std::size_t j = 0;
  // Four at a time, passed over together while all four are marked missing.
  for (; j + 4 <= r.length; j += 4) {
    if (value.four_marked(in + j * sizeof(T), big_endian)) continue;
    value.run(in + j * sizeof(T), four, 4, big_endian);
    for (std::size_t l = 0; l < 4; ++l)
      if (four[l] != missing_value) has_value[r.first_cell + j + l] = 1, found = true;
  }
  for (; j < r.length; ++j)
    if (value.at(in + j * sizeof(T), big_endian) != missing_value) has_value[r.first_cell + j] = 1, found = true;
  return found;
}

// Keeps the values of the cells with at least one value, year by year, in
// the store, which thus holds no ocean. `land_cells` receives the cells that
// became grid points, as outer * inner length + inner.
template <typename T>
bool read_values(int nc, const Shape& s, const ValueRule& rule, ClassicFile& classic,
                 std::vector<std::size_t>& land_cells, Reconstruction& recon, std::string& error) {
  const std::size_t nouter = dim(s, s.outer).length, ninner = dim(s, s.inner).length;
  const std::size_t years = dim(s, s.time).length;
  recon.RECON = ReconStore(0);
  if (years == 0) return true;  // no values, so no grid points
  if (ninner != 0 && nouter > std::numeric_limits<std::size_t>::max() / 8 / ninner) {
    error = "the variable " + s.name + " has more cells than memory can hold";
    return false;
  }
  if (!within_bounds(s, sizeof(T), classic, error)) return false;
  Slabs slabs(nc, s, sizeof(T), classic);
  const ValueReader<T> value(rule);
  SlabView slab;
  const std::size_t cells = nouter * ninner;
  const auto offset = [&](std::size_t c) { return slabs.cell_offset(c / ninner, c % ninner); };

  // Which cells have a value is known only once every year is read. Nearly
  // every grid point's series runs to the last year, so the cells with a
  // value in the last years are taken for the grid points, and the store is
  // filled with their values while the other cells are watched: where one
  // of these shows a value after all (a series that ends early), every year
  // is searched for such cells and the store filled again. The file is thus
  // read about once, and never more than three times.
  std::vector<unsigned char> has_value(cells, 0);
  std::vector<CellRun> open = cell_runs(has_value, 0, offset, sizeof(T)), land;
  // Looks at the open cells in the year at `year`: true when one of them has
  // a value. look_at_open looks at the first `count` years of the slab.
  const auto look_at_open_in = [&](const unsigned char* year) {
    bool found = false;
    for (const CellRun& r : open) found = present(value, year, r, slab.big_endian, has_value) || found;
    return found;
  };
  const auto look_at_open = [&](std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) (void)look_at_open_in(slab.base + t * slab.year_bytes);
  };
  const std::size_t last_first = (years - 1) / slabs.per_slab() * slabs.per_slab();
  if (!slabs.read(last_first, years - last_first, slab, error)) return false;
  look_at_open(years - last_first);
  for (bool searched = false;;) {
    land = cell_runs(has_value, 1, offset, sizeof(T));
    open = cell_runs(has_value, 0, offset, sizeof(T));
    std::size_t nland = 0;
    for (const CellRun& r : land) nland += r.length;
    if (nland > static_cast<std::size_t>(max_grid_points)) {
      error = "more than 99999 grid points; at most 99999 can be converted";
      return false;
    }
    recon.RECON = ReconStore(0);
    recon.RECON = ReconStore(nland);
    bool surprised = false;
    for (std::size_t first = 0; first < years && !surprised; first += slabs.per_slab()) {
      const std::size_t count = std::min(slabs.per_slab(), years - first);
      if (!slabs.read(first, count, slab, error)) return false;
      // Each year watched and kept while its values are at hand.
      for (std::size_t t = 0; t < count && !surprised; ++t) {
        const unsigned char* year = slab.base + t * slab.year_bytes;
        if (!searched && look_at_open_in(year)) {
          surprised = true;
          break;
        }
        float* row = recon.RECON.next_row().data();
        for (const CellRun& r : land) value.run(year + r.offset, row + r.row_first, r.length, slab.big_endian);
        recon.RECON.keep_row();
      }
    }
    if (!surprised) break;
    // Every year searched for cells with a value, then the store again.
    recon.RECON = ReconStore(0);
    open = cell_runs(has_value, 0, offset, sizeof(T));
    for (std::size_t first = 0; first < years && !open.empty(); first += slabs.per_slab()) {
      const std::size_t count = std::min(slabs.per_slab(), years - first);
      if (!slabs.read(first, count, slab, error)) return false;
      look_at_open(count);
      open = cell_runs(has_value, 0, offset, sizeof(T));
    }
    searched = true;
  }
  for (std::size_t c = 0; c < cells; ++c)
    if (has_value[c] != 0) land_cells.push_back(c);
  recon.RECON.end_of_rows();
  return true;
}

// The latitude and longitude of each grid point, as the floats that reading
// their decimal texts gives.
bool cell_coordinates(int nc, const Shape& s, const std::vector<std::size_t>& land_cells, GridPoints& grid,
                      std::string& error) {
  const std::size_t nouter = dim(s, s.outer).length, ninner = dim(s, s.inner).length;
  const std::size_t cells = s.curvilinear ? nouter * ninner : 0;
  std::vector<double> lat(s.curvilinear ? cells : dim(s, dim(s, s.outer).coordinate == s.lat_var ? s.outer : s.inner).length);
  std::vector<double> lon(s.curvilinear ? cells : dim(s, dim(s, s.outer).coordinate == s.lon_var ? s.outer : s.inner).length);
  if ((!lat.empty() && !succeeded(lib().get_var_double(nc, s.lat_var, lat.data()), "the latitudes", error)) ||
      (!lon.empty() && !succeeded(lib().get_var_double(nc, s.lon_var, lon.data()), "the longitudes", error)))
    return false;
  const bool lat_outer = dim(s, s.outer).coordinate == s.lat_var;
  grid.LAT.reserve(land_cells.size());
  grid.LON.reserve(land_cells.size());
  for (std::size_t c : land_cells) {
    const std::size_t o = c / ninner, i = c % ninner;
    double la = 0, lo = 0;
    if (s.curvilinear) {
      la = lat[s.lat_transposed ? i * nouter + o : o * ninner + i];
      lo = lon[s.lon_transposed ? i * nouter + o : o * ninner + i];
    } else {
      la = lat[lat_outer ? o : i];
      lo = lon[lat_outer ? i : o];
    }
    grid.LAT.push_back(float_of(la));
    grid.LON.push_back(float_of(lo));
  }
  grid.NGRID = static_cast<std::int32_t>(land_cells.size());
  return true;
}

template <typename T>
bool read_as(int nc, const Shape& s, ClassicFile& classic, std::vector<std::size_t>& land_cells,
             Reconstruction& recon, std::string& error) {
  return read_values<T>(nc, s, rule_of(nc, s), classic, land_cells, recon, error);
}

bool read_grid(int nc, std::string_view variable, ClassicFile& classic, GridPoints& grid, Reconstruction& recon,
               NetcdfSummary& summary, NetcdfRead& outcome, std::string& error) {
  Shape s;
  if (!choose_variable(nc, variable, s, outcome, error)) return false;
  summary.variable = shape_text(s, false);
  std::int32_t first_year = 0;
  std::size_t nyears = 0;
  if (!years_of(nc, s, first_year, nyears, error)) return false;
  std::vector<std::size_t> land_cells;
  bool read = false;
  switch (s.type) {
    case NC_BYTE: read = read_as<signed char>(nc, s, classic, land_cells, recon, error); break;
    case NC_UBYTE: read = read_as<unsigned char>(nc, s, classic, land_cells, recon, error); break;
    case NC_SHORT: read = read_as<short>(nc, s, classic, land_cells, recon, error); break;
    case NC_USHORT: read = read_as<unsigned short>(nc, s, classic, land_cells, recon, error); break;
    case NC_INT: read = read_as<int>(nc, s, classic, land_cells, recon, error); break;
    case NC_UINT: read = read_as<unsigned int>(nc, s, classic, land_cells, recon, error); break;
    case NC_INT64: read = read_as<long long>(nc, s, classic, land_cells, recon, error); break;
    case NC_UINT64: read = read_as<unsigned long long>(nc, s, classic, land_cells, recon, error); break;
    case NC_FLOAT: read = read_as<float>(nc, s, classic, land_cells, recon, error); break;
    default: read = read_as<double>(nc, s, classic, land_cells, recon, error); break;
  }
  if (!read || !cell_coordinates(nc, s, land_cells, grid, error)) return false;
  summary.cells = static_cast<std::int64_t>(dim(s, s.outer).length * dim(s, s.inner).length);
  summary.left_out = summary.cells - static_cast<std::int64_t>(land_cells.size());
  summary.years = static_cast<std::int32_t>(nyears);
  recon.NYEARS = static_cast<std::int32_t>(nyears);
  recon.FIRSTYR = first_year;
  recon.LASTYR = year_plus(recon.FIRSTYR, std::int64_t{recon.NYEARS} - 1);
  return true;
}

// Whether a classic file holds all that its header promises: a file cut
// short opens, and would read as zeros where its values are missing. The
// header is read from the file's start, more of it as far as it goes on.
// `hdf5` says whether the file begins as a NetCDF-4 (HDF5) file does.
// `classic` receives the layout of a classic file, and the file open.
bool whole_file(const NetcdfSource& source, ClassicFile& classic, bool& hdf5, std::string& error) {
  std::string_view bytes(source.memory.data(), source.memory.size());
  std::int64_t size = static_cast<std::int64_t>(bytes.size());
  std::string head;
  textio::SystemFile& file = classic.file;
  classic.memory = bytes;
  classic.direct = source.direct_reading;
  if (source.memory.empty()) {
    textio::FileFacts facts;
    if (file.open(source.path, textio::SystemFile::Access::read) != 0 || file.facts(facts) != 0 ||
        facts.kind != textio::FileKind::regular)
      return true;  // the library tells what is wrong with it
    size = facts.size;
  }
  classic.size = size;
  for (std::size_t wanted = std::size_t{1} << 16;; wanted *= 4) {
    if (file.is_open()) {
      while (head.size() < wanted) {
        const std::size_t at = head.size();
        head.resize(wanted);
        std::size_t got = 0;
        if (file.read(head.data() + at, wanted - at, got) != 0) got = 0;
        head.resize(at + got);
        if (got == 0) break;
      }
      bytes = head;
    }
    hdf5 = bytes.starts_with("\x89HDF\r\n\x1a\n");
    const ClassicExtent extent =
        classic_extent(bytes.substr(0, std::min(bytes.size(), wanted)), static_cast<std::uint64_t>(size));
    if (extent.kind == ClassicExtent::Kind::not_classic) return true;
    // A damaged header is not handed to the library, which could take its
    // numbers for sizes of memory to ask for.
    if (extent.kind == ClassicExtent::Kind::damaged) {
      error = "is damaged: its header cannot be read";
      return false;
    }
    if (extent.kind == ClassicExtent::Kind::known) {
      if (extent.streaming) {
        error = "leaves its number of records open, as a file written as a stream does, "
                "and cannot be read so";
        return false;
      }
      if (extent.end <= static_cast<std::uint64_t>(size)) {
        classic.extent = extent;
        return true;
      }
      error = "is cut short: its header places values up to byte " +
              (extent.end == std::numeric_limits<std::uint64_t>::max() ? std::string("2^64")
                                                                       : std::to_string(extent.end)) +
              ", and the file holds " + std::to_string(size) + " bytes";
      return false;
    }
    if (extent.kind == ClassicExtent::Kind::beyond_end || wanted >= static_cast<std::uint64_t>(size)) {
      error = "is cut short: it ends inside its header";
      return false;
    }
  }
}

// Opens the file with the library and reads the variable.
NetcdfRead read_with_library(const NetcdfSource& source, std::string_view variable, ClassicFile& classic, bool hdf5,
                             GridPoints& grid, Reconstruction& recon, NetcdfSummary& summary) {
  NetcdfRead outcome;
  OpenFile file;
  const int status =
      source.memory.empty()
          ? lib().open(source.path.c_str(), NC_NOWRITE, &file.id)
          : lib().open_mem(source.path.c_str(), NC_NOWRITE, source.memory.size(),
                        const_cast<char*>(source.memory.data()), &file.id);
  if (status != NC_NOERR) {
    file.id = -1;
    outcome.status = NetcdfRead::Status::bad_file;
    outcome.message = status > 0 ? std::string("cannot be opened: ") + std::strerror(status)
                      : hdf5     ? std::string("is a NetCDF-4 file that cannot be read (cut short or damaged?): ") +
                                   lib().strerror(status)
                      : status == NC_ENOTNC ? std::string("is not a NetCDF file")
                                            : std::string("cannot be read as a NetCDF file: ") + lib().strerror(status);
    return outcome;
  }
  std::string error;
  if (!read_grid(file.id, variable, classic, grid, recon, summary, outcome, error) &&
      outcome.status == NetcdfRead::Status::done) {
    outcome.status = NetcdfRead::Status::bad_file;
    outcome.message = error;
  }
  return outcome;
}

// How long the library may take over a file of `bytes` in the child: a
// small file takes it well under a second, and a large one less than a
// second per megabyte even where every chunk must be inflated.
std::chrono::milliseconds library_deadline(const NetcdfSource& source, std::int64_t bytes) {
  if (source.library_deadline.count() > 0) return source.library_deadline;
  return std::chrono::seconds(20) + std::chrono::seconds(std::max<std::int64_t>(bytes, 0) >> 20);
}

}  // namespace

NetcdfRead read_netcdf_grid(const NetcdfSource& source, std::string_view variable, GridPoints& grid,
                            Reconstruction& recon, NetcdfSummary& summary) {
  NetcdfRead outcome;
  if (std::string error; netcdf_library(error) == nullptr) {
    outcome.status = NetcdfRead::Status::bad_file;
    outcome.message = error;
    return outcome;
  }
  bool hdf5 = false;
  ClassicFile classic;
  if (std::string error; !whole_file(source, classic, hdf5, error)) {
    outcome.status = NetcdfRead::Status::bad_file;
    outcome.message = error;
    return outcome;
  }
  // A classic file is read by this program's own code and the library's
  // classic part, whose header was checked above; anything else goes to the
  // HDF5 library (or is told apart by it), which is read apart.
  if (classic.extent.kind == ClassicExtent::Kind::known)
    return read_with_library(source, variable, classic, hdf5, grid, recon, summary);
  return read_isolated(
      [&](GridPoints& g, Reconstruction& r, NetcdfSummary& s) {
        return read_with_library(source, variable, classic, hdf5, g, r, s);
      },
      library_deadline(source, classic.size), grid, recon, summary);
}

}  // namespace driver
