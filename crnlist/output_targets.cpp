#include "crnlist/output_targets.hpp"

#include <vector>

#include "textio/file_system.hpp"

namespace crnlist {

namespace {

// What a name leads to: an existing file by what it is (so that a symbolic
// link, a hard link or another spelling of the path is the same file), a
// file yet to be made by its directory and its name there.
struct Target {
  std::string option;  // as the messages name it
  std::string name;
  bool exists = false;
  textio::FileIdentity identity;
};

Target target(std::string option, const std::string& name) {
  Target t;
  t.option = std::move(option);
  t.name = name;
  textio::FileFacts facts;
  if (textio::file_facts(name, facts) == 0) {
    t.exists = facts.kind != textio::FileKind::missing;
    t.identity = facts.identity;
  }
  return t;
}

bool same(const Target& a, const Target& b) {
  const bool known = a.identity.device != 0 || a.identity.inode != 0;
  return known && a.exists == b.exists && a.identity == b.identity;
}

}  // namespace

namespace {

// The output files that the options name, as the messages name them.
std::vector<Target> output_targets(const Options& o) {
  std::vector<Target> outputs;
  if (o.echo == Echo::file) outputs.push_back(target("echo", o.echo_file));
  if (!o.values_file.empty() && o.values_file != "-") outputs.push_back(target("values", o.values_file));
  if (!o.sites_file.empty() && o.sites_file != "-") outputs.push_back(target("sites", o.sites_file));
  if (!o.plot_file.empty()) outputs.push_back(target("plot", o.plot_file));
  return outputs;
}

}  // namespace

std::string output_clash(const Options& o) {
  const std::vector<Target> outputs = output_targets(o);

  std::vector<Target> inputs;
  for (const std::string& file : o.series_files) inputs.push_back(target("series", file));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Target& t = outputs[i];
    for (const Target& series : inputs)
      if (same(t, series) && series.exists)
        return "the " + t.option + " file '" + t.name + "' is the series file '" + series.name + "'";
    for (std::size_t j = 0; j < i; ++j)
      if (same(outputs[j], t))
        return "the " + outputs[j].option + " file '" + outputs[j].name + "' and the " + t.option + " file '" +
               t.name + "' are one file";
  }
  return {};
}

std::string output_through_foreign_link(const Options& o) {
  for (const Target& t : output_targets(o)) {
    if (textio::ForeignLink link; textio::foreign_link(t.name, link))
      return "the " + t.option + " file '" + t.name + "' " +
             (link.path == t.name ? "is" : "leads through '" + link.path + "',") + " a symbolic link of the user '" +
             link.owner + "' in a folder that every user may write into; it is not followed";
  }
  return {};
}

std::string series_file_that_is(const textio::FileIdentity& out, const Options& o) {
  Target output;
  output.exists = true;
  output.identity = out;
  for (const std::string& file : o.series_files)
    if (const Target series = target("series", file); series.exists && same(output, series)) return file;
  return {};
}

}  // namespace crnlist
