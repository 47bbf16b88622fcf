#include "driver/reconstruction.hpp"

#include <array>
#include <string>

#include "driver/channels.hpp"

namespace driver {

namespace {

using textio::Io;
using textio::Outcome;

// Reads the year records; returns when the file ends.
void read_year_records(Io& io, WorkingSet& ws, Answers& answers) {
  static const textio::Layout error_line = textio::Layout::fixed("(/,1X,A,I6)");
  ws.NYEARS = 1;
  for (;;) {
    const std::array targets{textio::list_int(ws.IYEAR), textio::list_floats(ws.RECON.next_row())};
    switch (io.read_list(input_unit, targets, textio::on_error | textio::on_end)) {
      case Outcome::done:
        ws.RECON.keep_row();
        break;
      case Outcome::end:
        ws.checks.reconstruction_file_ended(io.last_list(), io.last_line(input_unit));
        return;
      case Outcome::error: {
        // Where the record stands and the entry that could not be read go to
        // the error stream; the step's own line to the console.
        ws.checks.unreadable_year_record(io, ws.NYEARS, io.last_list());
        const textio::Value line[] = {"Error reading the Corvane reconstructions: line ", ws.NYEARS};
        answers.stop_on_bad_input(io, reconstruction_file, error_line, line, {});
      }
    }
    if (ws.NYEARS == 1) ws.FIRSTYR = ws.IYEAR;
    ws.checks.year_record(ws.NYEARS, ws.IYEAR, ws.FIRSTYR, io.last_list());
    ++ws.NYEARS;
  }
}

}  // namespace

void read_reconstruction(Io& io, WorkingSet& ws, Answers& answers) {
  answers.open_input(io, input_unit, reconstruction_file, ws.FNAME);

  static const textio::Layout title = textio::Layout::fixed("(A)");
  (void)io.read(input_unit, title, {textio::target(ws.TITLE)}, textio::no_branch);

  ws.checks.reconstruction_file(answers.input_name(reconstruction_file, ws.FNAME), ws.NGRID);
  const textio::Io::LineShape title_line = io.last_line(input_unit);
  ws.checks.title_line(title_line.text, title_line.number);
  ws.RECON = ReconStore(static_cast<std::size_t>(ws.NGRID));
  read_year_records(io, ws, answers);
  --ws.NYEARS;
  ws.LASTYR = year_plus(ws.FIRSTYR, std::int64_t{ws.NYEARS} - 1);

  static const textio::Layout report = textio::Layout::fixed("(/,1X,A,3I6)");
  io.write(textio::console_unit, report,
           {"Corvane reconstructions read: ", ws.FIRSTYR, ws.LASTYR, ws.NYEARS});
  io.close(input_unit);
  ws.checks.report(io, ws.NYEARS);
}

}  // namespace driver
