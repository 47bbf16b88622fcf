// crnlist's plots of large files: the smoothing spline over a 5000-year
// series, a 5000-year series added to a heat map's grid, and the SVG of a
// full grid (its size is reported as a counter). A chronology of 15000
// series of 5000 years costs 15000 times the first two, on top of reading it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "crnlist/heat_grid.hpp"
#include "crnlist/heat_map.hpp"
#include "crnlist/smoothing_spline.hpp"

namespace {

std::vector<float> series_values(std::size_t n, std::uint32_t seed) {
  std::vector<float> values(n);
  for (std::size_t i = 0; i < n; ++i)
    values[i] = 0.6f + 0.8f * static_cast<float>((i * 7919 + seed * 104729) % 1000) / 1000.0f;
  return values;
}

void BM_SmoothingSpline(benchmark::State& state) {
  const std::vector<float> values = series_values(5000, 1);
  crnlist::SmoothingSpline spline(static_cast<std::int32_t>(state.range(0)));
  std::vector<float> out;
  for (auto _ : state) {
    spline.smooth(values, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 5000);
}
BENCHMARK(BM_SmoothingSpline)->Arg(30)->Arg(1000);

void BM_HeatGridAdd(benchmark::State& state) {
  const std::vector<float> values = series_values(5000, 2);
  crnlist::HeatGrid grid(crnlist::heat_map_rows, crnlist::heat_map_columns);
  std::size_t row = 0;
  for (auto _ : state) grid.add(row++, -2999, values);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 5000);
}
BENCHMARK(BM_HeatGridAdd);

void BM_HeatMapSvg(benchmark::State& state) {
  crnlist::HeatGrid grid(crnlist::heat_map_rows, crnlist::heat_map_columns);
  for (std::uint32_t row = 0; row < 860; ++row) grid.add(row, -2999, series_values(5000, row));
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string svg = crnlist::heat_map(grid, true, "bench", 0);
    size = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_HeatMapSvg);

}  // namespace
