// gen_recon: writes a synthetic gridded drought reconstruction and its grid
// coordinate file, for examples and for timing the whole conversion.
//
//   gen_recon <ngrid> <nyears> <out-dir> [--seed N] [--first-year Y]
//             [--missing-fraction F] [--lon0 X] [--lat0 Y] [--step S]
//             [--columns C]
//
// out-dir/xy.txt     one grid point per line: latitude, then longitude
//                    ("%8.3f%9.3f"), on a regular grid of C points per row
//                    (default: the square root of ngrid, rounded up), rows
//                    going north from lat0, columns going east from lon0,
//                    S degrees apart (defaults 25, -125, 2.5).
// out-dir/recon.txt  a title line, then per year the year ("%5d") and one
//                    value per grid point ("%8.3f").
//
// The values look like PDSI: a few large-scale patterns, each with its own
// autocorrelated time series (lag-1 correlation 0.3 to 0.9), plus a weaker
// autocorrelated local part, scaled to a standard deviation of about 2 and
// kept within +-12, so most values lie between -6 and +6 and neighbouring
// grid points move together. A fraction F of the grid points (default 0.2)
// begins late: its first years, up to a quarter of the record, hold the
// missing-value marker -99.999, as the shorter tree-ring coverage of a real
// reconstruction leaves them.
//
// The output depends only on the arguments: the random numbers come from
// splitmix64 and pure arithmetic, not from a library distribution. Numbers are
// formatted by hand into a large buffer that is written in big blocks, so that
// a 15000 x 5000 file (about 600 MB) takes seconds, not minutes.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr double missing_value = -99.999;
constexpr int pattern_count = 6;
constexpr double pi = 3.14159265358979323846;

struct Options {
  long ngrid = 0;
  long nyears = 0;
  std::string out_dir;
  std::uint64_t seed = 1;
  long first_year = 1000;
  double missing_fraction = 0.2;
  double lon0 = -125.0;
  double lat0 = 25.0;
  double step = 2.5;
  long columns = 0;  // 0: square root of ngrid, rounded up
};

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  // Close to a standard normal: the sum of four uniforms, centred and scaled
  // to unit variance (plenty for weather-like noise, and cheap).
  double normal() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }

 private:
  std::uint64_t state_;
};

void usage() {
  std::fputs(
      "usage: gen_recon <ngrid> <nyears> <out-dir> [--seed N] [--first-year Y]\n"
      "                 [--missing-fraction F] [--lon0 X] [--lat0 Y] [--step S] [--columns C]\n",
      stderr);
}

template <typename T>
bool parse_number(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc{} && ptr == end;
}

bool parse_options(int argc, char** argv, Options& o) {
  if (argc < 4) return false;
  if (!parse_number(argv[1], o.ngrid) || o.ngrid < 0) return false;
  if (!parse_number(argv[2], o.nyears) || o.nyears < 0) return false;
  o.out_dir = argv[3];
  for (int i = 4; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[i + 1];
    bool ok = false;
    if (name == "--seed") ok = parse_number(value, o.seed);
    else if (name == "--first-year") ok = parse_number(value, o.first_year);
    else if (name == "--missing-fraction") ok = parse_number(value, o.missing_fraction) && o.missing_fraction >= 0 && o.missing_fraction <= 1;
    else if (name == "--lon0") ok = parse_number(value, o.lon0);
    else if (name == "--lat0") ok = parse_number(value, o.lat0);
    else if (name == "--step") ok = parse_number(value, o.step);
    else if (name == "--columns") ok = parse_number(value, o.columns) && o.columns > 0;
    if (!ok) {
      std::fprintf(stderr, "gen_recon: bad option %s %s\n", argv[i], argv[i + 1]);
      return false;
    }
  }
  return true;
}

// A value in thousandths written as "%8.3f" would write it, for |t| < 10^7:
// right-aligned in 8 columns, minus sign before the first digit.
char* put_thousandths(char* p, long long t) {
  const bool negative = t < 0;
  unsigned long long m = negative ? static_cast<unsigned long long>(-t) : static_cast<unsigned long long>(t);
  char* q = p + 8;
  *--q = static_cast<char>('0' + m % 10);
  m /= 10;
  *--q = static_cast<char>('0' + m % 10);
  m /= 10;
  *--q = static_cast<char>('0' + m % 10);
  m /= 10;
  *--q = '.';
  do {
    *--q = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (negative) *--q = '-';
  while (q > p) *--q = ' ';
  return p + 8;
}

// The year as "%5d" writes it (wider when it needs more columns).
char* put_year(char* p, long year) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, year).ptr;
  const long len = end - digits;
  for (long i = len; i < 5; ++i) *p++ = ' ';
  std::memcpy(p, digits, static_cast<std::size_t>(len));
  return p + len;
}

class BlockWriter {
 public:
  BlockWriter(std::FILE* f, std::size_t block) : f_(f), buf_(block) {}

  // Room for at least n more bytes; flushes when needed.
  char* reserve(std::size_t n) {
    if (used_ + n > buf_.size()) {
      flush();
      if (n > buf_.size()) buf_.resize(n);
    }
    return buf_.data() + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buf_.data()); }

  bool flush() {
    if (used_ > 0 && std::fwrite(buf_.data(), 1, used_, f_) != used_) ok_ = false;
    used_ = 0;
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  std::FILE* f_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

bool write_coordinates(const Options& o, const std::vector<double>& lat, const std::vector<double>& lon) {
  const std::string path = o.out_dir + "/xy.txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = true;
  for (std::size_t g = 0; g < lat.size() && ok; ++g) {
    ok = std::fprintf(f, "%8.3f%9.3f\n", lat[g], lon[g]) > 0;
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::perror(path.c_str());
  return ok;
}

bool write_reconstruction(const Options& o, const std::vector<double>& lat, const std::vector<double>& lon,
                          Random& rng) {
  const std::size_t ngrid = lat.size();

  // Large-scale patterns: a plane wave over the map per pattern, with a
  // wavelength of 25 to 60 degrees, and an autocorrelated amplitude series.
  double kx[pattern_count], ky[pattern_count], phase[pattern_count], phi[pattern_count], amp[pattern_count];
  for (int k = 0; k < pattern_count; ++k) {
    const double angle = 2.0 * pi * rng.uniform();
    const double wavelength = 25.0 + 35.0 * rng.uniform();
    kx[k] = 2.0 * pi * std::cos(angle) / wavelength;
    ky[k] = 2.0 * pi * std::sin(angle) / wavelength;
    phase[k] = 2.0 * pi * rng.uniform();
    phi[k] = 0.3 + 0.6 * k / (pattern_count - 1);
    amp[k] = rng.normal();
  }
  // Each grid point's loadings, scaled so that the patterns together give it
  // unit variance.
  std::vector<double> load(ngrid * pattern_count);
  for (std::size_t g = 0; g < ngrid; ++g) {
    double sum = 0;
    for (int k = 0; k < pattern_count; ++k) {
      const double c = std::cos(kx[k] * lon[g] + ky[k] * lat[g] + phase[k]);
      load[g * pattern_count + k] = c;
      sum += c * c;
    }
    const double scale = sum > 1e-6 ? 1.0 / std::sqrt(sum) : 1.0;
    for (int k = 0; k < pattern_count; ++k) load[g * pattern_count + k] *= scale;
  }

  // The year index at which each grid point's series begins.
  std::vector<long> start(ngrid, 0);
  const long latest = o.nyears / 4;
  for (std::size_t g = 0; g < ngrid; ++g) {
    if (latest >= 1 && rng.uniform() < o.missing_fraction) {
      start[g] = 1 + static_cast<long>(rng.uniform() * static_cast<double>(latest));
    }
  }

  const double local_phi = 0.3;
  const double local_innovation = std::sqrt(1.0 - local_phi * local_phi);
  std::vector<double> local(ngrid);
  for (auto& x : local) x = rng.normal();

  const std::string path = o.out_dir + "/recon.txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  BlockWriter out(f, std::size_t{8} << 20);
  {
    const std::string title = "Synthetic PDSI reconstruction, " + std::to_string(ngrid) + " grid points\n";
    char* p = out.reserve(title.size());
    std::memcpy(p, title.data(), title.size());
    out.commit(p + title.size());
  }

  const double signal_weight = 0.9;
  const double local_weight = std::sqrt(1.0 - signal_weight * signal_weight);
  const double sdev = 2.0;
  const std::size_t line_size = 24 + 8 * ngrid + 1;
  for (long y = 0; y < o.nyears && out.ok(); ++y) {
    for (int k = 0; k < pattern_count; ++k) {
      amp[k] = phi[k] * amp[k] + std::sqrt(1.0 - phi[k] * phi[k]) * rng.normal();
    }
    char* p = out.reserve(line_size);
    p = put_year(p, o.first_year + y);
    const double* lg = load.data();
    for (std::size_t g = 0; g < ngrid; ++g, lg += pattern_count) {
      double signal = 0;
      for (int k = 0; k < pattern_count; ++k) signal += lg[k] * amp[k];
      local[g] = local_phi * local[g] + local_innovation * rng.normal();
      double v = sdev * (signal_weight * signal + local_weight * local[g]);
      if (v > 12.0) v = 12.0;
      if (v < -12.0) v = -12.0;
      if (y < start[g]) v = missing_value;
      const long long t = static_cast<long long>(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
      p = put_thousandths(p, t);
    }
    *p++ = '\n';
    out.commit(p);
  }
  bool ok = out.flush();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::perror(path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) {
    usage();
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(o.out_dir, ec);
  if (ec) {
    std::fprintf(stderr, "gen_recon: cannot create %s: %s\n", o.out_dir.c_str(), ec.message().c_str());
    return 1;
  }

  const std::size_t ngrid = static_cast<std::size_t>(o.ngrid);
  const long columns = o.columns > 0 ? o.columns : std::max(1L, static_cast<long>(std::ceil(std::sqrt(static_cast<double>(o.ngrid)))));
  std::vector<double> lat(ngrid), lon(ngrid);
  for (std::size_t g = 0; g < ngrid; ++g) {
    lat[g] = o.lat0 + o.step * static_cast<double>(static_cast<long>(g) / columns);
    lon[g] = o.lon0 + o.step * static_cast<double>(static_cast<long>(g) % columns);
  }

  Random rng(o.seed);
  if (!write_coordinates(o, lat, lon)) return 1;
  if (!write_reconstruction(o, lat, lon, rng)) return 1;
  return 0;
}
