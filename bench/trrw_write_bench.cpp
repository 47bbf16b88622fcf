// Writing chronology records: TRRW in mode "IW" appending index records of a
// 5000-value series to a file channel, as the conversion does for every grid
// point. The bytes counted are those of the records written.

#include <benchmark/benchmark.h>

#include <array>
#include <sstream>
#include <vector>

#include "series/trrw.hpp"
#include "textio/io.hpp"

namespace {

void BM_IndexRecords(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out, err;
  textio::Io io(in, out, err);
  if (!io.open(10, "/dev/null", textio::OpenStatus::unknown, textio::on_error)) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  const std::size_t n = 5000;
  std::vector<float> values(n);
  std::vector<std::int32_t> depths(n, 10);
  for (std::size_t i = 0; i < n; ++i) values[i] = 0.6f + 0.8f * static_cast<float>((i * 7919) % 1000) / 1000.0f;
  std::array<char, 6> sid{'G', 'P', '0', '0', '0', '1'};
  std::array<char, 80> title{};
  std::int32_t first = 1003, count = static_cast<std::int32_t>(n), nser = 0;
  for (auto _ : state) {
    series::TRRW(io, sid, first, count, values, depths, nser, 10, 0, "IW", title);
  }
  // Index records are 80 characters and a line end, ten values each.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>((n / 10 + 1) * 81));
  io.close(10);
}
BENCHMARK(BM_IndexRecords);

}  // namespace
