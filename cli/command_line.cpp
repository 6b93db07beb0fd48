#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "backup_generations.h"
#include "console.h"
#include "fatal_error.h"
#include "gamedir.h"
#include "parse_refusal.h"
#include "report_output.h"
#include "save_changes.h"
#include "write_guard.h"

namespace cli {

namespace {

// One --help and one --game for the program and each subcommand, all into the same values.
struct SharedValues {
  bool help = false;
  std::string game;
};

void addSharedOptions(CLI::App& app, SharedValues& shared) {
  app.set_help_flag();  // the generated one would print help before refusing extra arguments
  app.add_flag("--help", shared.help, "Print this help and exit");
  app.add_option("--game", shared.game, "The game directory, instead of info.dat's first line")
      ->type_name("DIR")
      ->check(existingDirectory());
}

void addKeepOption(CLI::App& app, CommandLineChoice& choice) {
  app.add_option("--keep", choice.keep,
                 "Backup generations to keep, 1 to " + std::to_string(storage::maxKeptGenerations) +
                     " (default " + std::to_string(storage::defaultKeptGenerations) + ")")
      ->type_name("N")
      ->check(wholeNumberIn("--keep", 1, storage::maxKeptGenerations));
}

void addKeepDaysOption(CLI::App& app, CommandLineChoice& choice) {
  app.add_option("--keep-days", choice.keepDays,
                 "And the newest generation of each of the last D days, 0 to " +
                     std::to_string(storage::maxKeptDays) + " (default " +
                     std::to_string(storage::defaultKeptDays) + ")")
      ->type_name("D")
      ->check(wholeNumberIn("--keep-days", 0, storage::maxKeptDays));
}

void addOption(CLI::App& app, SubcommandOption option, CommandLineChoice& choice,
               const Subcommand& subcommand) {
  switch (option) {
    case SubcommandOption::json:
      app.add_flag("--json", choice.json, "Print JSON lines: one JSON object a line");
      break;
    case SubcommandOption::output:
      app.add_option("--output", choice.output, "Write FILE whole, or not at all")
          ->type_name("FILE")
          ->check(reportFileName());
      break;
    case SubcommandOption::dryRun:
      app.add_flag("--dry-run", choice.dryRun, "Say what would change, and change nothing");
      break;
    case SubcommandOption::keep:
      addKeepOption(app, choice);
      break;
    case SubcommandOption::keepDays:
      addKeepDaysOption(app, choice);
      break;
    case SubcommandOption::when:
      app.add_option("WHEN", choice.when, "The generation as backups lists it, or its start")
          ->type_name("");
      break;
    case SubcommandOption::whenPair:
      app.add_option("WHEN", choice.when,
                     "The generation as backups lists it, or its start (the newest by default)")
          ->type_name("");
      app.add_option("WHEN2", choice.secondWhen,
                     "A second generation, compared with WHEN instead of the files now")
          ->type_name("");
      break;
    case SubcommandOption::arguments:
      app.add_option("ARGUMENTS", choice.arguments, std::string(subcommand.argumentsHelp))
          ->type_name("");
      break;
    case SubcommandOption::force:
      app.add_flag("--force", choice.force,
                   "Put the generation back even while a screen is open, or lacking a file or "
                   "holding one that check finds unreadable");
      break;
    case SubcommandOption::discard:
      app.add_flag("--discard", choice.discard,
                   "Move save journals that cannot be taken up aside, instead of stopping");
      break;
    case SubcommandOption::file:
      app.add_option("FILE", choice.file, "The file to read, - for standard input")->type_name("");
      break;
    case SubcommandOption::spreadsheet:
      app.add_flag("--spreadsheet", choice.spreadsheet,
                   "CSV cells that a spreadsheet would take for a formula start with '");
      break;
    case SubcommandOption::since:
      app.add_option("--since", choice.since,
                     "Only the entries from WHEN on: a UTC date, 2026-12-25, or a time, "
                     "2026-12-25T14:02")
          ->type_name("WHEN")
          ->check(historyTime());
      break;
    case SubcommandOption::wholeRun:
      app.add_flag("--run", choice.wholeRun, "Each ID names every entry of the run that made it");
      break;
    case SubcommandOption::overrule:
      app.add_flag("--force", choice.force,
                   "Put the old value back even where the value changed again since");
      break;
  }
}

// The options whose value is the next argument: a "--" there is that value, not the end of
// the options.
constexpr std::array<std::string_view, 4> optionsWithValue{"--game", "--output", "--keep",
                                                           "--keep-days"};

// The arguments before the first "--" that ends the options, and the values after it.
struct SplitArguments {
  std::vector<const char*> options;
  std::vector<std::string> values;
};

SplitArguments splitAtEndOfOptions(int argc, const char* const* argv) {
  SplitArguments split;
  if (argc > 0) split.options.push_back(argv[0]);  // the program's name
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--") break;
    split.options.push_back(argv[at]);
    if (std::ranges::find(optionsWithValue, argument) != optionsWithValue.end() && at + 1 < argc)
      split.options.push_back(argv[++at]);
  }
  for (++at; at < argc; ++at) split.values.emplace_back(argv[at]);
  return split;
}

bool takes(const Subcommand& subcommand, SubcommandOption option) {
  return std::ranges::find(subcommand.options, option) != subcommand.options.end();
}

// Hands the values after "--" to the subcommand's positional: all of them to its arguments,
// one to WHEN or FILE when it has none yet. Gives the first value there is no room for.
std::optional<std::string> takeValues(const Subcommand* subcommand,
                                      const std::vector<std::string>& values,
                                      CommandLineChoice& choice) {
  for (const std::string& value : values) {
    if (subcommand && takes(*subcommand, SubcommandOption::arguments)) {
      choice.arguments.push_back(value);
    } else if (subcommand && takes(*subcommand, SubcommandOption::when) && choice.when.empty()) {
      choice.when = value;
    } else if (subcommand && takes(*subcommand, SubcommandOption::file) && choice.file.empty()) {
      choice.file = value;
    } else {
      return value;
    }
  }
  return std::nullopt;
}

// `who` is the program's name, or the program's and the subcommand's: the line starts with it,
// and its --help tells more.
void reportRefusal(const std::string& who, const std::string& message) {
  std::fprintf(stderr, "%s: %s (try %s --help)\n", who.c_str(), message.c_str(), who.c_str());
}

// Help and version go out through the same writer as the reports, so that a failed write is
// noticed and reported.
int printOut(const console::ProgramInfo& info, const std::string& text) {
  try {
    ReportOutput output;
    output.write(text);
    output.finish();
    return 0;
  } catch (const base::FatalError& error) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", info.name, "standard output", error.what());
    return console::programUsageStatus;
  }
}

// One whole line on standard error, after the program's and the subcommand's names.
void sayLine(std::string_view program, std::string_view subcommand, std::string_view line) {
  std::fprintf(stderr, "%.*s %.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(subcommand.size()), subcommand.data(),
               static_cast<int>(line.size()), line.data());
}

// The report of a fatal error as a line of words: the message, then the file it met the error
// on unless the message names it. The screens' code location is left out.
std::string errorLine(const base::FatalError& error) {
  std::string line = error.what();
  if (!error.file.empty()) line += ": " + error.file;
  return line;
}

// Each subcommand's parser, beside the subcommand it parses.
using SubcommandParsers = std::vector<std::pair<const CLI::App*, const Subcommand*>>;

SubcommandParsers addSubcommands(CLI::App& app, const ProgramCommandLine& program,
                                 CommandLineChoice& choice, SharedValues& shared) {
  SubcommandParsers subcommands;
  for (const Subcommand& subcommand : program.subcommands) {
    CLI::App* sub =
        app.add_subcommand(std::string(subcommand.name), std::string(subcommand.summary));
    sub->footer("");
    addSharedOptions(*sub, shared);
    for (const SubcommandOption option : subcommand.options)
      addOption(*sub, option, choice, subcommand);
    subcommands.emplace_back(sub, &subcommand);
  }
  return subcommands;
}

}  // namespace

void SubcommandRun::note(std::string_view line) const {
  sayLine(files.program, subcommand, line);
}

storage::HistoryRun SubcommandRun::history() const {
  return storage::historyRunNow(files.program, subcommand);
}

storage::LockedGame SubcommandRun::lockForSave() const {
  storage::LockedGame locked = storage::lockForSaving(game, files);
  for (const std::string& line : locked.recovered) note(line);
  return locked;
}

storage::SaveBackups SubcommandRun::backUpBeforeSave(
    const storage::GameLock& lock,
    storage::SaveBackups (*backUp)(const storage::GameLock&, storage::GenerationKind),
    storage::GenerationKind kind) const {
  storage::SaveBackups backups = backUp(lock, kind);
  for (const std::string& line : backups.lines) note(line);
  return backups;
}

storage::KeptGenerations keptAtStart() {
  const console::ConsoleState& settings = console::state();
  return {settings.keptGenerations.value_or(storage::defaultKeptGenerations),
          settings.keptGenerationDays.value_or(storage::defaultKeptDays)};
}

std::string withSeparator(std::string directory) {
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv,
                                   const ProgramCommandLine& program) {
  const console::ProgramInfo& info = program.info;
  ParsedCommandLine parsed;
  CommandLineChoice& choice = parsed.choice;
  SharedValues shared;
  bool version = false;

  CLI::App app{"", info.name};
  addSharedOptions(app, shared);
  app.add_flag("--version", version, "Print the version and exit");
  addKeepOption(app, choice);
  addKeepDaysOption(app, choice);
  app.footer(info.usage);
  app.require_subcommand(0, 1);
  const SubcommandParsers subcommands = addSubcommands(app, program, choice, shared);

  // After "--" every argument is a value, which CLI11 hands back to the program once the
  // subcommand's positional has what it needs: the values are taken apart and given to it here.
  SplitArguments split = splitAtEndOfOptions(argc, argv);
  // The subcommand's parser that the arguments named, if any, and the name a refusal starts with.
  const CLI::App* chosen = nullptr;
  const auto who = [&] {
    return chosen ? std::string(info.name) + " " + chosen->get_name() : std::string(info.name);
  };
  try {
    app.parse(static_cast<int>(split.options.size()), split.options.data());
  } catch (const CLI::ParseError& error) {
    for (const auto& [sub, subcommand] : subcommands)
      if (sub->parsed()) chosen = sub;
    reportRefusal(who(), parseRefusal(error, app, chosen));
    parsed.status = console::programUsageStatus;
    return parsed;
  }
  for (const auto& [sub, subcommand] : subcommands)
    if (sub->parsed()) {
      chosen = sub;
      parsed.subcommand = subcommand;
    }
  if (const auto extra = takeValues(parsed.subcommand, split.values, choice)) {
    reportRefusal(who(), surplusValueRefusal(chosen ? *chosen : app, *extra));
    parsed.status = console::programUsageStatus;
    return parsed;
  }
  if (shared.help && version) {
    reportRefusal(info.name, "--help and --version cannot be given together");
    parsed.status = console::programUsageStatus;
  } else if (shared.help) {
    parsed.status = printOut(info, app.help());  // the chosen subcommand's help, if any
  } else if (version) {
    parsed.status = printOut(info, std::string(info.version) + "\n");
  } else if (choice.json && choice.spreadsheet) {
    reportRefusal(who(), "--spreadsheet is for CSV: it cannot be given with --json");
    parsed.status = console::programUsageStatus;
  } else if (parsed.subcommand && takes(*parsed.subcommand, SubcommandOption::file) &&
             choice.file.empty()) {
    reportRefusal(who(), "give the FILE to read, or - for standard input");
    parsed.status = console::programUsageStatus;
  }
  if (!shared.game.empty()) choice.gameDirectory = withSeparator(shared.game);
  return parsed;
}

int runSubcommand(const ProgramCommandLine& program, const Subcommand& subcommand,
                  const CommandLineChoice& choice) {
  int status = subcommandErrorStatus;
  storage::holdStopSignalsDuringWrites();
  try {
    const storage::GameDirectory game(storage::readGameDirectory(choice.gameDirectory));
    // A save that a kill interrupted is finished or undone first, as a start does, so that no
    // subcommand reads or replaces half-saved files; the recover subcommand does it itself.
    const SubcommandRun run{
        choice, game, program.files, subcommand.name, program.checkShape, program.restoreHistory};
    if (!subcommand.takesUpJournals)
      for (const std::string& line : storage::recoverBeforeReading(game, program.files))
        run.note(line);
    status = subcommand.run(run);
  } catch (const base::FatalError& error) {
    sayLine(program.info.name, subcommand.name, errorLine(error));
    return subcommandErrorStatus;
  }
  return status;
}

}  // namespace cli
