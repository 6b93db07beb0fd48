/*
 * Turns what is wrong with a command line into a sentence that names the argument at fault. The
 * validators made here run while the parser reads an option's value: an empty string accepts it,
 * and a whole sentence refuses it. The parser throws that sentence with the option's name in
 * front; parseRefusal, called with the error afterwards, finds the option by that prefix and cuts
 * it off again. Surplus arguments and missing values are retold from what the parsers still hold
 * of the failed parse, so the CLI::App objects must not be cleared before.
 */
#include "parse_refusal.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace cli {

namespace {

std::string inQuotes(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

// The separator is chosen before each name is added, so the first gets none: "a" and "b" give "a,
// b", and no names give an empty string.
std::string joinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The options a parser takes, as --help lists them: "--help, --game, --json, --output".
std::string optionNames(const CLI::App& app) {
  // An option without a long name is left out, and of several long names only the first is shown.
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options())
    if (!option->get_lnames().empty()) names.push_back("--" + option->get_lnames().front());
  return joinedNames(names);
}

// The empty filter asks for the subcommands declared; without a filter, CLI11 gives just those
// that the command line named.
std::string subcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* subcommand : app.get_subcommands({}))
    names.push_back(subcommand->get_name());
  return joinedNames(names);
}

// CLI11 keeps positionals among the options; here one is known by having neither a long nor a
// short name.
bool takesPositionals(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options())
    if (option->get_lnames().empty() && option->get_snames().empty()) return true;
  return false;
}

// The option of `app` whose name the parser put in front of its message ("--output: ...").
const CLI::Option* optionInFront(const CLI::App& app, std::string_view message) {
  // The ": " is part of the match, so that --keep is not found in front of a message about
  // --keep-days.
  for (const CLI::Option* option : app.get_options())
    if (message.starts_with(option->get_name() + ": ")) return option;
  return nullptr;
}

// An argument that no option, subcommand or positional of the command line takes.
std::string extraRefusal(const CLI::App& program, const CLI::App* chosen,
                         const std::string& extra) {
  // Once a subcommand is chosen, its own options and positionals decide what is said, not the
  // program's.
  const CLI::App& app = chosen ? *chosen : program;
  if (extra.starts_with('-')) return "no option " + extra + "; it takes " + optionNames(app);
  if (!chosen)
    return "no subcommand " + inQuotes(extra) + "; the subcommands are " + subcommandNames(program);
  return surplusValueRefusal(app, extra);
}

// What an option's value is called in a refusal.
std::string valueCalled(const std::string& typeName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> words{{
      {"N", "number"},
      {"FILE", "file name"},
      {"DIR", "directory"},
  }};
  for (const auto& [type, word] : words)
    if (type == typeName) return std::string(word);
  return typeName;
}

// An option given without its value, or more than once.
std::string mismatchRefusal(const CLI::Option& option) {
  // A repeated option has its values, so it is told apart first; what is left is an option without
  // one, such as "--keep needs a number after it" for the type name N.
  if (option.count() > 1) return option.get_name() + " is given more than once";
  return option.get_name() + " needs a " + valueCalled(option.get_type_name()) + " after it";
}

// The subcommand's own leftovers come first, then those of the program and, through the recursive
// call, its subcommands. Only the first is named; an empty string means that there is none to
// name.
std::string extraOf(const CLI::App& program, const CLI::App* chosen) {
  std::vector<std::string> extras = chosen ? chosen->remaining() : std::vector<std::string>{};
  if (extras.empty()) extras = program.remaining(true);
  return extras.empty() ? std::string() : extras.front();
}

}  // namespace

std::string surplusValueRefusal(const CLI::App& app, const std::string& value) {
  return inQuotes(value) + " is one argument too many" +
         (takesPositionals(app) ? "" : "; it takes none");
}

CLI::Validator historyTime() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // Each place of "2026-12-25T14:02:11": a digit, or the separator it must be.
        constexpr std::string_view form = "0000-00-00T00:00:00";
        // Ten characters are the date alone, the shortest form taken; the upper bound keeps
        // form[i] inside the pattern.
        bool shaped = text.size() >= 10 && text.size() <= form.size();
        for (std::size_t i = 0; shaped && i < text.size(); ++i)
          shaped = form[i] == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == form[i];
        // A time may be cut short, but not right after a separator: 2026-12-25T14 passes and
        // 2026-12-25T14: does not. The test of `shaped` comes first because back() needs a text
        // that is not empty.
        if (shaped && text.back() != ':' && text.back() != 'T') return {};
        return "--since takes a UTC date or time, 2026-12-25 or 2026-12-25T14:02, not " +
               inQuotes(text);
      },
      "");
}

CLI::Validator wholeNumberIn(const std::string& option, int least, int most) {
  return CLI::Validator(
      [option, least, most](std::string& text) -> std::string {
        int number = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, number);
        // An empty or overflowing text sets the error, and "12x" reads as 12 but stops before the
        // end; only a text read whole is measured against the bounds, both of which are allowed.
        if (error == std::errc() && stop == end && number >= least && number <= most) return {};
        return option + " takes a whole number from " + std::to_string(least) + " to " +
               std::to_string(most) + ", not " + inQuotes(text);
      },
      "");
}

CLI::Validator existingDirectory() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        struct stat status {};
        // stat follows links, so a link to a directory passes as one.
        if (::stat(path.c_str(), &status) != 0) return "--game " + path + ": no such directory";
        if (!S_ISDIR(status.st_mode)) return "--game " + path + ": not a directory";
        return {};
      },
      "");
}

CLI::Validator reportFileName() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        return path.empty() ? "--output takes a file name, or - for standard output" : "";
      },
      "");
}

std::string parseRefusal(const CLI::ParseError& error, const CLI::App& program,
                         const CLI::App* chosen) {
  const std::string_view message = error.what();
  // The subcommand's options are searched before the program's, so its own option wins where both
  // have one of the same name.
  const CLI::Option* option = chosen ? optionInFront(*chosen, message) : nullptr;
  if (!option) option = optionInFront(program, message);
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const std::string extra = extraOf(program, chosen);
    if (!extra.empty()) return extraRefusal(program, chosen, extra);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && option) {
    return mismatchRefusal(*option);
  } else if (dynamic_cast<const CLI::ValidationError*>(&error) && option) {
    // Our checks say the whole sentence; the parser only put the option's name in front.
    return std::string(message.substr(option->get_name().size() + 2));
  }
  // What is not retold above keeps the parser's words, as does a mismatch or failed check whose
  // option was not found.
  return std::string(message);
}

}  // namespace cli
