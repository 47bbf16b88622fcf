/*
 * Walks the argument list with one cursor, handing back one classified argument per call. The
 * cursor, the mark that options have ended, the failure mark and the options already seen carry
 * over between calls, so a reader serves a single pass.
 */
#include "textio/command_arguments.hpp"

namespace textio {

// Both spans are kept, not copied: the arguments and the table must outlive the reader.
ArgumentReader::ArgumentReader(std::span<const std::string_view> args, std::span<const OptionForm> options,
                               bool double_dash_ends_options)
    : args_(args), options_(options), double_dash_ends_options_(double_dash_ends_options),
      given_(options.size(), false) {}

CommandArgument ArgumentReader::next() {
  CommandArgument a;
  if (failed_ || at_ >= args_.size()) return a;
  const std::string_view arg = args_[at_++];
  // The length test takes in an empty argument too, and keeps arg[0] valid.
  if (options_ended_ || arg.size() < 2 || arg[0] != '-') {
    a.kind = CommandArgument::Kind::operand;
    a.spelling = arg;
    return a;
  }
  if (arg == "--" && double_dash_ends_options_) {
    options_ended_ = true;
    // Recurses once at most, since options_ended_ now makes any further argument an operand.
    return next();
  }
  auto refuse = [this, &a](std::string message) {
    failed_ = true;
    a.kind = CommandArgument::Kind::usage_error;
    a.error = std::move(message);
    return a;
  };
  // Only the first '=' splits: "--a=b=c" has the value "b=c", while "-h=1" is looked up whole.
  const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
  const std::string_view name = arg.substr(0, equals);
  std::size_t option = 0;
  while (option < options_.size() && options_[option].name != name &&
         (options_[option].alias.empty() || options_[option].alias != name))
    ++option;
  if (option == options_.size()) return refuse("unknown option '" + std::string(name) + "'");
  const OptionForm& form = options_[option];
  if (form.value.empty() && equals != std::string_view::npos) return refuse(std::string(name) + " takes no value");
  if (given_[option]) return refuse(std::string(name) + " given twice");
  given_[option] = true;
  a.kind = CommandArgument::Kind::option;
  a.option = option;
  a.spelling = name;
  if (form.value.empty()) return a;
  // "--name=" counts as a value given, though empty.
  if (equals != std::string_view::npos) {
    a.value = arg.substr(equals + 1);
  } else if (at_ < args_.size()) {
    a.value = args_[at_++];
  } else {
    return refuse(std::string(name) + " needs " + std::string(form.value));
  }
  return a;
}

}  // namespace textio
