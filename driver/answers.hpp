#pragma once
// Where the answers of a conversion run come from. The run's steps are the
// same either way: they ask this for each answer in turn. The dialogue takes
// them from the user at the console, asking again until an answer will do;
// batch mode has them from the command line, checked before the run starts.

#include <span>
#include <string>
#include <string_view>

#include "textio/io.hpp"

namespace driver {

// An input file of the run, with the console lines of its question.
struct InputFile {
  enum class Kind { coordinates, reconstruction } kind;
  std::string_view what;       // "coordinate file", in messages of batch mode
  std::string_view question;   // the file question of the dialogue
  std::string_view not_found;  // the dialogue's line when the file cannot be opened
  std::string_view opened;     // shown before the file's name once it is open
};

inline constexpr InputFile coordinate_file{
    InputFile::Kind::coordinates, "coordinate file", "Open Corvane XY coordinate file",
    "Corvane coordinate file not found. Try again or / to exit.", "Corvane XY coordinate file opened: "};
inline constexpr InputFile reconstruction_file{
    InputFile::Kind::reconstruction, "reconstruction file", "Open Corvane reconstruction file",
    "Corvane reconstruction file not found. Try again or / to exit.", "Reconstruction file opened: "};

// Exit status of a run whose input cannot be converted or opened.
inline constexpr int exit_bad_input = 1;

// A NetCDF file that gives both the grid points and the reconstruction, in
// place of the coordinate and reconstruction files.
struct NetcdfChoice {
  std::string file;      // the path, taken exactly as given
  std::string variable;  // empty: the one variable that can be read
};

class Answers {
 public:
  virtual ~Answers() = default;

  // True for the dialogue, whose run opens with the introduction and ends
  // with the closing pause.
  virtual bool is_dialogue() const = 0;

  // Opens `file` on `unit` for reading, keeps its name in the field `name`
  // (the first characters of the name, blanks after a shorter one), and
  // shows the opened line.
  virtual void open_input(textio::Io& io, int unit, const InputFile& file, std::span<char> name) = 0;
  // The name of the input file `file`, opened by open_input into the field
  // `name`, as the user gave it, for the warnings and errors about its data:
  // the name typed in the dialogue, the whole path in batch mode.
  virtual std::string input_name(const InputFile& file, std::span<const char> name) const = 0;
  // The NetCDF file of the run, or nullptr for a run that reads the
  // coordinate and reconstruction files.
  virtual const NetcdfChoice* netcdf() const { return nullptr; }
  // The coordinate order into the 1-character field: "1" latitude first,
  // "2" longitude first.
  virtual void order(textio::Io& io, std::span<char> order) = 0;
  // The region id into the 2-character field, blank-padded.
  virtual void region(textio::Io& io, std::span<char> region) = 0;
  // The path of the output file that the blank-padded field `name` names.
  virtual std::string output_path(std::string_view name) const = 0;

  // Ends a run whose input file cannot be converted, with exit status 1. The
  // dialogue shows the step's console line, `line` by `layout`; batch mode
  // says `message` about the file on the error stream instead.
  [[noreturn]] virtual void stop_on_bad_input(textio::Io& io, const InputFile& file,
                                              const textio::Layout& layout,
                                              std::span<const textio::Value> line,
                                              std::string_view message) = 0;
};

}  // namespace driver
