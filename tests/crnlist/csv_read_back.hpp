#pragma once
// CSV files of crnlist read back as R's read.csv and pandas' read_csv read
// them: by Python's csv module (tests/crnlist/csv_rows.py), which runs
// through a POSIX shell, so not on Windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.hpp"
#include "tests/support/platform.hpp"

namespace crnlist_test {

using Rows = std::vector<std::vector<std::string>>;

// Whether the rows are read back by python3: not on Windows.
inline bool read_back_by_python() {
  return !test_support::passed_over_on_windows("reading the CSV back needs python3 through a POSIX shell");
}

// The rows of a CSV file as Python's csv module reads them.
inline Rows python_rows(const std::filesystem::path& csv) {
  const auto r = test_support::run_command(
      "python3 " + test_support::shell_quoted(std::string(FAUXCRN_SOURCE_DIR) + "/tests/crnlist/csv_rows.py") + " " +
      test_support::shell_quoted(csv.string()));
  EXPECT_EQ(r.status, 0) << "python3 cannot read " << csv;
  Rows rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string>& row = rows.emplace_back();
    std::size_t start = 0;
    for (std::size_t sep; (sep = line.find('\x1f', start)) != std::string::npos; start = sep + 1)
      row.push_back(line.substr(start, sep - start));
    row.push_back(line.substr(start));
  }
  return rows;
}

}  // namespace crnlist_test
