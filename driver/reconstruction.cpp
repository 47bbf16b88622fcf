#include "driver/reconstruction.hpp"

#include <array>
#include <string>

#include "driver/channels.hpp"
#include "driver/years.hpp"

namespace driver {

namespace {

using textio::Io;
using textio::Outcome;

// Reads the year records into `recon`; returns when the file ends, with
// NYEARS one past the last record read.
void read_year_records(Io& io, Reconstruction& recon, Answers& answers, DataChecks& checks) {
  static const textio::Layout error_line = textio::Layout::fixed("(/,1X,A,I6)");
  std::int32_t IYEAR = 0;  // an empty entry keeps the year before
  recon.NYEARS = 1;
  for (;;) {
    // The values come as counts of thousandths where their entries have
    // them, which is what the store keeps.
    const ReconStore::CountedRow row = recon.RECON.next_counted_row();
    const std::array targets{textio::list_int(IYEAR), textio::list_thousandths(row.counts, row.values)};
    switch (io.read_list(input_unit, targets, textio::on_error | textio::on_end)) {
      case Outcome::done:
        recon.RECON.keep_counted_row();
        break;
      case Outcome::end:
        checks.reconstruction_file_ended(io.last_list(), io.last_line(input_unit));
        return;
      case Outcome::error: {
        // Where the record stands and the entry that could not be read go to
        // the error stream; the step's own line to the console.
        checks.unreadable_year_record(io, recon.NYEARS, io.last_list());
        const textio::Value line[] = {"Error reading the Corvane reconstructions: line ", recon.NYEARS};
        answers.stop_on_bad_input(io, reconstruction_file, error_line, line, {});
      }
    }
    if (recon.NYEARS == 1) recon.FIRSTYR = IYEAR;
    checks.year_record(recon.NYEARS, IYEAR, recon.FIRSTYR, io.last_list());
    ++recon.NYEARS;
  }
}

}  // namespace

Reconstruction read_reconstruction(Io& io, Answers& answers, std::int32_t ngrid, DataChecks& checks) {
  Reconstruction recon;
  answers.open_input(io, input_unit, reconstruction_file, recon.FNAME);

  // The title line is read as a title and not kept: the chronology file's
  // header lines take its place.
  static const textio::Layout title = textio::Layout::fixed("(A)");
  TextField<80> TITLE = blank_field<80>();
  (void)io.read(input_unit, title, {textio::target(TITLE)}, textio::no_branch);

  checks.reconstruction_file(answers.input_name(reconstruction_file, recon.FNAME), ngrid);
  const textio::Io::LineShape title_line = io.last_line(input_unit);
  checks.title_line(title_line.text, title_line.number);
  recon.RECON = ReconStore(static_cast<std::size_t>(ngrid));
  read_year_records(io, recon, answers, checks);
  recon.RECON.end_of_rows();
  --recon.NYEARS;
  recon.LASTYR = year_plus(recon.FIRSTYR, std::int64_t{recon.NYEARS} - 1);

  static const textio::Layout report = textio::Layout::fixed("(/,1X,A,3I6)");
  io.write(textio::console_unit, report,
           {"Corvane reconstructions read: ", recon.FIRSTYR, recon.LASTYR, recon.NYEARS});
  io.close(input_unit);
  checks.report(io, recon.NYEARS);
  return recon;
}

}  // namespace driver
