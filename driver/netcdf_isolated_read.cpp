#include "driver/netcdf_isolated_read.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "driver/years.hpp"
#include "textio/child_process.hpp"
#include "textio/file_system.hpp"

namespace driver {

namespace {

// What the child hands back, in this order, each number in the processor's
// own order (parent and child are the same program on the same machine):
//   outcome      u8: 0 read, 1 memory ran out
//   status       u8, message (u64 length, bytes)
//   with done:   variable, cells i64, left out i64, years i32;
//                NGRID i32, LAT and LON (NGRID floats each);
//                NYEARS, FIRSTYR, LASTYR i32; the rows, NGRID floats each
//   end          the four bytes "end."
constexpr std::string_view end_mark = "end.";
enum : std::uint8_t { outcome_read = 0, outcome_out_of_memory = 1 };

// The child's side: its output gathered into blocks, written whole.
class Writer {
 public:
  explicit Writer(textio::ChildOutput& out) : out_(out) {}
  template <typename T>
  void number(T x) {
    static_assert(std::is_arithmetic_v<T>);
    bytes({reinterpret_cast<const char*>(&x), sizeof x});
  }
  void text(std::string_view s) {
    number<std::uint64_t>(s.size());
    bytes(s);
  }
  void floats(const float* x, std::size_t n) { bytes({reinterpret_cast<const char*>(x), n * sizeof(float)}); }
  void bytes(std::string_view b) {
    block_.append(b);
    if (block_.size() >= (std::size_t{1} << 16)) flush();
  }
  // False where the parent is gone: the child has nothing left to do.
  bool flush() {
    const bool written = out_.write(block_) == 0;
    block_.clear();
    return written;
  }

 private:
  textio::ChildOutput& out_;
  std::string block_;
};

void hand_back(const NetcdfRead& read, const GridPoints& grid, const Reconstruction& recon,
               const NetcdfSummary& summary, textio::ChildOutput& out) {
  Writer w(out);
  w.number<std::uint8_t>(outcome_read);
  w.number(static_cast<std::uint8_t>(read.status));
  w.text(read.message);
  if (read.status == NetcdfRead::Status::done) {
    w.text(summary.variable);
    w.number(summary.cells);
    w.number(summary.left_out);
    w.number(summary.years);
    w.number(grid.NGRID);
    w.floats(grid.LAT.data(), grid.LAT.size());
    w.floats(grid.LON.data(), grid.LON.size());
    w.number(recon.NYEARS);
    w.number(recon.FIRSTYR);
    w.number(recon.LASTYR);
    std::vector<float> row(recon.RECON.ngrid());
    for (std::size_t y = 0; y < recon.RECON.rows(); ++y) {
      recon.RECON.copy_row(y, row.data());
      w.floats(row.data(), row.size());
    }
  }
  w.bytes(end_mark);
  (void)w.flush();
}

void child_reads(const NetcdfReading& reading, textio::ChildOutput& out) {
  try {
    GridPoints grid;
    Reconstruction recon;
    NetcdfSummary summary;
    const NetcdfRead read = reading(grid, recon, summary);
    hand_back(read, grid, recon, summary, out);
  } catch (const std::bad_alloc&) {
    Writer w(out);
    w.number<std::uint8_t>(outcome_out_of_memory);
    w.bytes(end_mark);
    (void)w.flush();
  }
}

// The parent's side: reads what the child wrote, before the deadline.
class Reader {
 public:
  Reader(textio::ChildProcess& child, textio::ChildProcess::Clock::time_point deadline)
      : child_(child), deadline_(deadline) {}

  // False once the output ended early or the deadline passed (`timed_out`).
  bool bytes(char* to, std::size_t n) {
    while (n > 0) {
      if (at_ == end_) {
        std::size_t got = 0;
        const int err = child_.read(buffer_, sizeof buffer_, got, deadline_);
        if (err != 0 || got == 0) {
          timed_out = err == ETIMEDOUT;
          return false;
        }
        at_ = 0;
        end_ = got;
      }
      const std::size_t take = std::min(n, end_ - at_);
      std::memcpy(to, buffer_ + at_, take);
      at_ += take;
      to += take;
      n -= take;
    }
    return true;
  }
  template <typename T>
  bool number(T& x) {
    return bytes(reinterpret_cast<char*>(&x), sizeof x);
  }
  bool text(std::string& s) {
    std::uint64_t n = 0;
    if (!number(n) || n > (std::uint64_t{1} << 24)) return false;
    s.resize(static_cast<std::size_t>(n));
    return bytes(s.data(), s.size());
  }
  bool floats(std::vector<float>& x, std::size_t n) {
    x.resize(n);
    return bytes(reinterpret_cast<char*>(x.data()), n * sizeof(float));
  }

  bool timed_out = false;

 private:
  textio::ChildProcess& child_;
  textio::ChildProcess::Clock::time_point deadline_;
  char buffer_[1 << 16];
  std::size_t at_ = 0, end_ = 0;
};

// Takes what the child handed back; false where it is not all there.
bool take_back(Reader& r, NetcdfRead& read, GridPoints& grid, Reconstruction& recon, NetcdfSummary& summary,
               bool& out_of_memory) {
  std::uint8_t outcome = 0, status = 0;
  if (!r.number(outcome)) return false;
  out_of_memory = outcome == outcome_out_of_memory;
  if (!out_of_memory) {
    if (!r.number(status) || status > static_cast<std::uint8_t>(NetcdfRead::Status::no_variable_chosen) ||
        !r.text(read.message))
      return false;
    read.status = static_cast<NetcdfRead::Status>(status);
  }
  if (!out_of_memory && read.status == NetcdfRead::Status::done) {
    if (!r.text(summary.variable) || !r.number(summary.cells) || !r.number(summary.left_out) ||
        !r.number(summary.years) || !r.number(grid.NGRID) || grid.NGRID < 0 || grid.NGRID > max_grid_points)
      return false;
    const auto ngrid = static_cast<std::size_t>(grid.NGRID);
    if (!r.floats(grid.LAT, ngrid) || !r.floats(grid.LON, ngrid) || !r.number(recon.NYEARS) || recon.NYEARS < 0 ||
        !r.number(recon.FIRSTYR) || !r.number(recon.LASTYR))
      return false;
    recon.RECON = ReconStore(ngrid);
    for (std::int32_t y = 0; y < recon.NYEARS; ++y) {
      const std::span<float> row = recon.RECON.next_row();
      if (!r.bytes(reinterpret_cast<char*>(row.data()), row.size() * sizeof(float))) return false;
      recon.RECON.keep_row();
    }
    recon.RECON.end_of_rows();
  }
  char mark[end_mark.size()];
  return r.bytes(mark, sizeof mark) && std::string_view(mark, sizeof mark) == end_mark;
}

std::string seconds_text(std::chrono::milliseconds t) {
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, static_cast<double>(t.count()) / 1000);
  return std::string(text, printed.ptr) + " s";
}

}  // namespace

NetcdfRead read_isolated(const NetcdfReading& reading, std::chrono::milliseconds deadline, GridPoints& grid,
                         Reconstruction& recon, NetcdfSummary& summary) {
  NetcdfRead read;
  textio::ChildProcess child;
  const auto until = textio::ChildProcess::Clock::now() + deadline;
  if (const int err = child.start([&](textio::ChildOutput& out) { child_reads(reading, out); }); err != 0) {
    read.status = NetcdfRead::Status::bad_file;
    read.message = "cannot be read: no process could be started for the NetCDF library: " +
                   textio::system_error_text(err);
    return read;
  }
  Reader r(child, until);
  bool out_of_memory = false;
  const bool whole = take_back(r, read, grid, recon, summary, out_of_memory);
  // A child whose output ended is ending (or ended): it is waited for.
  const textio::ChildEnd end = child.finish(r.timed_out ? textio::ChildProcess::Clock::now() : until);
  if (whole && end.kind == textio::ChildEnd::Kind::exited && end.code == 0) {
    if (out_of_memory) throw std::bad_alloc();
    return read;
  }
  // Nothing of a reading cut off is kept.
  grid = {};
  recon.RECON = ReconStore(0);
  recon.NYEARS = recon.FIRSTYR = recon.LASTYR = 0;
  summary = {};
  read.status = NetcdfRead::Status::bad_file;
  if (r.timed_out || end.kind == textio::ChildEnd::Kind::timed_out) {
    read.message = "cannot be read (damaged?): the NetCDF library did not finish reading it within " +
                   seconds_text(deadline);
  } else if (end.kind == textio::ChildEnd::Kind::signalled) {
    read.message = "cannot be read (damaged?): the NetCDF library was killed by signal " + std::to_string(end.code) +
                   " while reading it";
  } else {
    read.message = "cannot be read (damaged?): the NetCDF library ended without finishing it" +
                   (end.kind == textio::ChildEnd::Kind::exited && end.code != 0
                        ? " (exit status " + std::to_string(end.code) + ")"
                        : std::string());
  }
  return read;
}

}  // namespace driver
