/*
 * Answers the run's questions from the options held in options_, without asking anything. An
 * InputFile's kind selects which of the two paths is meant, and that path serves for opening the
 * file, for naming it in messages and for error lines. An input that cannot be opened or converted
 * ends the run with exit_bad_input.
 */
#include "driver/batch.hpp"

#include <algorithm>

#include "driver/error_line.hpp"
#include "textio/blank.hpp"

namespace driver {

using textio::Io;

namespace {

// Fills a blank-padded field with the first characters of `text`.
void fill_field(std::span<char> field, std::string_view text) {
  // Blanks go in first, so a shorter text leaves the rest of the field blank; a longer one is cut
  // at the field's end.
  textio::BLANK(field, static_cast<int>(field.size()));
  text.copy(field.data(), std::min(text.size(), field.size()));
}

}  // namespace

const std::string& BatchAnswers::path_of(const InputFile& file) const {
  return file.kind == InputFile::Kind::coordinates ? options_.coordinates : options_.reconstruction;
}

void BatchAnswers::open_input(Io& io, int unit, const InputFile& file, std::span<char> name) {
  static const textio::Layout echo = textio::Layout::fixed("(1X,A,A)");
  const std::string& path = path_of(file);
  fill_field(name, path);
  if (const int err = io.open_path(unit, path, textio::OpenStatus::input); err != 0)
    io.stop(error_line("cannot open the " + std::string(file.what) + ": " + textio::system_error_text(err), path),
            exit_bad_input);
  // The opened line shows at least the whole name field, as the dialogue's
  // does, and the whole of a longer name.
  std::string shown = path;
  // A path of 12 characters with a name field of 20 gets 8 blanks; one of 30 is shown as it is.
  if (shown.size() < name.size()) shown.append(name.size() - shown.size(), ' ');
  io.write(textio::console_unit, echo, {file.opened, shown});
}

// Takes the path from the options and not from the field, which may hold only its first
// characters.
std::string BatchAnswers::input_name(const InputFile& file, std::span<const char>) const {
  return path_of(file);
}

void BatchAnswers::order(Io&, std::span<char> order) { order[0] = options_.order; }

void BatchAnswers::region(Io&, std::span<char> region) { fill_field(region, options_.region); }

std::string BatchAnswers::output_path(std::string_view name) const {
  // Only the file name part is kept, and the output directory, if given, goes in front. The slash
  // is added only where it is lacking, so "out" and "out/" lead to the same path.
  std::string path(textio::file_name_of(name));
  if (!options_.out_dir.empty())
    path.insert(0, options_.out_dir.ends_with('/') ? options_.out_dir : options_.out_dir + "/");
  return path;
}

void BatchAnswers::stop_on_bad_input(Io& io, const InputFile& file, const textio::Layout& layout,
                                     std::span<const textio::Value> line, std::string_view message) {
  io.write(textio::console_unit, layout, line);
  // An empty message stops the run with an empty text, so no error line with the path is made.
  if (message.empty()) io.stop({}, exit_bad_input);
  io.stop(error_line(message, path_of(file)), exit_bad_input);
}

}  // namespace driver
