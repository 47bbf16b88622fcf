#include "crnlist/output_targets.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace crnlist {

namespace {

// What a name leads to: an existing file by its device and inode (so that a
// symbolic link, a hard link or another spelling of the path is the same
// file), a file yet to be made by its absolute path without "." and "..".
struct Target {
  std::string option;  // as the messages name it
  std::string name;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path path;
};

Target target(std::string option, const std::string& name) {
  Target t;
  t.option = std::move(option);
  t.name = name;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    t.exists = true;
    t.device = st.st_dev;
    t.inode = st.st_ino;
  } else {
    std::error_code ignored;
    t.path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ignored), ignored);
  }
  return t;
}

bool same(const Target& a, const Target& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : !a.path.empty() && a.path == b.path;
}

}  // namespace

std::string output_clash(const Options& o) {
  std::vector<Target> outputs;
  if (o.echo == Echo::file) outputs.push_back(target("echo", o.echo_file));
  if (!o.values_file.empty() && o.values_file != "-") outputs.push_back(target("values", o.values_file));
  if (!o.plot_file.empty()) outputs.push_back(target("plot", o.plot_file));

  const Target series = target("series", o.series_file);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Target& t = outputs[i];
    if (same(t, series) && series.exists)
      return "the " + t.option + " file '" + t.name + "' is the series file '" + o.series_file + "'";
    for (std::size_t j = 0; j < i; ++j)
      if (same(outputs[j], t))
        return "the " + outputs[j].option + " file '" + outputs[j].name + "' and the " + t.option + " file '" +
               t.name + "' are one file";
  }
  return {};
}

}  // namespace crnlist
