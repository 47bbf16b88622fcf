#pragma once
// The reconstruction file: its question, the title line, and every year
// record (the year, then one value per grid point).

#include <cstdint>

#include "driver/answers.hpp"
#include "driver/data_checks.hpp"
#include "driver/recon_store.hpp"
#include "driver/text_field.hpp"
#include "textio/io.hpp"

namespace driver {

// The year records of a reconstruction, and the name of its file as the
// header lines show it.
struct Reconstruction {
  TextField<40> FNAME = blank_field<40>();
  ReconStore RECON;  // RECON.row(y)[k]: year record y, grid point k (from 0)
  std::int32_t NYEARS = 0;  // year records read
  std::int32_t FIRSTYR = 0, LASTYR = 0;
};

// Asks for the reconstruction file and reads its year records, `ngrid`
// values each; `checks` hears of what is unusual in the file and tells what
// it has heard so far once the file is read.
Reconstruction read_reconstruction(textio::Io& io, Answers& answers, std::int32_t ngrid, DataChecks& checks);

}  // namespace driver
