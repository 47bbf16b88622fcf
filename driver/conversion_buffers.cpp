#include "driver/conversion_buffers.hpp"

#include <algorithm>

#include "driver/scaling.hpp"

namespace driver {

ConversionBuffers prepare_conversion(std::int32_t nyears_read) {
  const auto nyears = static_cast<std::size_t>(std::max(nyears_read, 0));
  ConversionBuffers buffers;
  buffers.GATHERED.assign(nyears, 0.0f);
  buffers.SERIES.assign(nyears, 0.0f);
  buffers.DEPTH.assign(nyears, faux_sample_depth);
  // The rows of RECON hold one year each. Grid points are taken in blocks of
  // neighbours whose values for one year lie together in a row: the block's
  // columns are copied out in one sweep over the years, reading each row's
  // stretch for the block in one piece. A block of 64 keeps the stretch at
  // two cache lines and the columns being filled within the first-level
  // cache; the columns' buffer is bounded to a megabyte and a half for long
  // records. Small blocks also keep the output coming in short bursts, which
  // the writing of the file behind them takes up without a pause.
  constexpr std::size_t buffer_values = std::size_t{3} << 17;
  buffers.block_width = std::clamp<std::size_t>(buffer_values / std::max<std::size_t>(nyears, 1), 16, 64);
  // The columns are written across, one value per column and year: on huge
  // pages, where the system offers them, so that the columns of a block do
  // not each need a page table entry of their own.
  buffers.block_columns = textio::PageMemory(buffers.block_width * nyears * sizeof(float));
  buffers.block_means.assign(buffers.block_width, 0.0f);
  buffers.block_sdevs.assign(buffers.block_width, 0.0f);
  buffers.block_none_dropped = std::make_unique<bool[]>(buffers.block_width);
  buffers.block_extremes.assign(buffers.block_width, Extremes{});
  return buffers;
}

ColumnBlock copy_block(const ReconStore& recon, std::size_t first, std::size_t width, std::size_t nyears,
                       ConversionBuffers& buffers) {
  auto* columns = static_cast<float*>(buffers.block_columns.get());
  bool* none_dropped = buffers.block_none_dropped.get();
  recon.copy_columns(first, width, nyears, columns, none_dropped);
  MNSD_columns(columns, nyears, width, buffers.block_means.data(), buffers.block_sdevs.data(), none_dropped,
               buffers.block_extremes.data());
  return {std::span<const float>(columns, width * nyears), nyears,
          std::span<const float>(buffers.block_means.data(), width),
          std::span<const float>(buffers.block_sdevs.data(), width), none_dropped, buffers.block_extremes.data()};
}

}  // namespace driver
