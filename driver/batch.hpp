#pragma once
// Batch mode: the answers of a run given on the command line. The run asks
// nothing, reads nothing from standard input and has no closing pause; a
// file that cannot be opened, or whose data cannot be converted, ends it
// with a message on the error stream that names the file, and exit status 1.

#include <span>
#include <string>
#include <string_view>

#include "driver/answers.hpp"

namespace driver {

// The answers, checked by the command line before the run starts.
struct BatchOptions {
  std::string coordinates;     // the XY coordinate file, taken exactly as given
  char order = '1';            // '1' latitude first, '2' longitude first
  std::string reconstruction;  // the reconstruction file, taken exactly as given
  NetcdfChoice netcdf;         // with a file: in place of the two above and the order
  std::string region;          // at most 2 characters that region_id_allowed takes
  std::string out_dir;         // where the output files go; empty: the working directory
  bool quiet = false;          // nothing on standard output
};

// The files' names may be of any length and may hold blanks and begin with
// "/"; the name fields of the run (the opened lines, the header lines) take
// their first characters, as they take those of a typed answer.
class BatchAnswers final : public Answers {
 public:
  explicit BatchAnswers(const BatchOptions& options) : options_(options) {}

  bool is_dialogue() const override { return false; }
  const NetcdfChoice* netcdf() const override { return options_.netcdf.file.empty() ? nullptr : &options_.netcdf; }
  void open_input(textio::Io& io, int unit, const InputFile& file, std::span<char> name) override;
  // The whole path as given, however long the name field that took its
  // first characters.
  std::string input_name(const InputFile& file, std::span<const char> name) const override;
  void order(textio::Io& io, std::span<char> order) override;
  void region(textio::Io& io, std::span<char> region) override;
  // The name without its blanks, in the output directory.
  std::string output_path(std::string_view name) const override;
  [[noreturn]] void stop_on_bad_input(textio::Io& io, const InputFile& file, const textio::Layout& layout,
                                      std::span<const textio::Value> line,
                                      std::string_view message) override;

 private:
  const BatchOptions& options_;

  const std::string& path_of(const InputFile& file) const;
};

}  // namespace driver
