// Free-form reading of reconstruction year records: a year, then one value
// per grid point, as "%8.3f" columns of PDSI-like values with some -99.999
// missing-value markers. Reports MB/s of input text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "textio/free_form.hpp"
#include "textio/string_input.hpp"

namespace {

constexpr std::size_t text_bytes = 4 << 20;  // about 4 MB per pass

// Year records of `values` numbers each, each value written with `format`.
std::string reconstruction_text(std::size_t values, const char* format) {
  std::mt19937 random(1850);
  std::normal_distribution<float> pdsi(0.0f, 2.2f);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  char number[32];
  for (int year = 1500; text.size() < text_bytes; ++year) {
    text += std::to_string(year);
    for (std::size_t i = 0; i < values; ++i) {
      const float value = percent(random) < 3 ? -99.999f : pdsi(random);
      text.append(number, std::snprintf(number, sizeof number, format, value));
    }
    text += '\n';
  }
  return text;
}

void read_all(benchmark::State& state, const char* format) {
  const auto values_per_line = static_cast<std::size_t>(state.range(0));
  const std::string text = reconstruction_text(values_per_line, format);
  std::vector<float> values(values_per_line);
  std::int32_t year = 0;
  const textio::ListTarget targets[] = {textio::list_int(year), textio::list_floats(values)};
  textio::FreeFormReader reader;
  for (auto _ : state) {
    textio::StringLineInput in(text);
    while (reader.read(in, targets).outcome == textio::Outcome::done) {
      benchmark::DoNotOptimize(values.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// The common form: [-]digits.digits with three decimals.
void BM_FixedDecimals(benchmark::State& state) { read_all(state, "%8.3f"); }
BENCHMARK(BM_FixedDecimals)->Arg(2000)->Arg(15000)->Unit(benchmark::kMillisecond);

// The same values with one blank between them: fields of varying width.
void BM_SingleBlanks(benchmark::State& state) { read_all(state, " %.3f"); }
BENCHMARK(BM_SingleBlanks)->Arg(15000)->Unit(benchmark::kMillisecond);

// Values with exponents take the general conversion.
void BM_Exponents(benchmark::State& state) { read_all(state, " %11.4E"); }
BENCHMARK(BM_Exponents)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
