#include "driver/run.hpp"

#include <cerrno>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>

#include "driver/coordinates.hpp"
#include "driver/dialogue.hpp"
#include "driver/error_line.hpp"
#include "driver/output.hpp"
#include "driver/reconstruction.hpp"
#include "driver/working_set.hpp"
#include "textio/discard_stream.hpp"

namespace driver {

namespace {

using textio::Io;

void introduction(Io& io) {
  static const textio::Layout intro = textio::Layout::fixed("(/,1X,A,3(/,1X,A))");
  io.write(textio::console_unit, intro,
           {"This program scales and saves drought reconstructions as faux tree",
            "ring chronologies with Ostrel headers for use again in Ostrel. It assumes",
            "that the same XY coordinate file originally used in Ostrel is available",
            "and the reconstructions produced by Ostrel are in column ASCII format."});
}

[[noreturn]] void end_of_run(Io& io, const WorkingSet& ws, const Answers& answers) {
  static const textio::Layout single_blank = textio::Layout::fixed("(' ')");
  io.close(header_unit);
  io.close(chronology_unit);
  // Both files take their places together, before the closing pause: a
  // console window closed at the pause loses nothing.
  io.put_outputs_in_place();
  // What the data look like, once more where the user looks last.
  ws.checks.report(io, ws.NYEARS);
  if (answers.is_dialogue()) {
    io.write(textio::console_unit, single_blank);
    // Both files are complete and in place by now, so the end of the console
    // input at the closing pause ends the run as normally as a Return does.
    (void)io.pause("|=== Okay, you are finished! ===|", textio::on_end);
  }
  io.stop();
}

[[noreturn]] void main_program(Io& io, WorkingSet& ws, Answers& answers) {
  if (answers.is_dialogue()) introduction(io);
  read_coordinates(io, ws, answers);
  read_reconstruction(io, ws, answers);
  prepare_conversion(ws);
  open_outputs(io, ws, answers);
  write_grid_points(io, ws);
  end_of_run(io, ws, answers);
}

int run(Io& io, Answers& answers) {
  try {
    auto ws = std::make_unique<WorkingSet>();
    main_program(io, *ws, answers);
  } catch (const textio::RunEnd& end) {
    return end.status;
  } catch (const std::bad_alloc&) {
    // Storage grows with the data; a file too large for the machine's memory
    // ends the run with a report, not a crash.
    try {
      io.fail_out_of_memory();
    } catch (const textio::RunEnd& end) {
      return end.status;
    }
  }
}

}  // namespace

int run_fauxcrn(std::istream& in, std::ostream& out, std::ostream& err, textio::IoSettings settings) {
  Io io(in, out, err, settings);
  DialogueAnswers answers;
  return run(io, answers);
}

int run_fauxcrn(const BatchOptions& options, std::ostream& out, std::ostream& err,
                textio::IoSettings settings) {
  // Checked first, so that a long reading is not wasted on a run that could
  // not write its files.
  if (!options.out_dir.empty()) {
    textio::FileFacts facts;
    int error = textio::file_facts(options.out_dir, facts);
    if (error == 0 && facts.kind == textio::FileKind::missing) error = ENOENT;
    if (error != 0 || facts.kind != textio::FileKind::directory) {
      err << error_line("cannot be the output directory: " +
                            (error != 0 ? textio::system_error_text(error) : std::string("Not a directory")),
                        options.out_dir)
          << '\n';
      return exit_bad_input;
    }
  }
  std::istringstream no_input;
  textio::DiscardStream discard;
  settings.report_waits = false;
  Io io(no_input, options.quiet ? discard : out, err, settings);
  BatchAnswers answers(options);
  return run(io, answers);
}

}  // namespace driver
