// The operator's command line, end to end on the built programs: argument cases for every
// subcommand of each program's table and for particular ones, output that cannot be written,
// the interactive start on --game, and a day's round of backups and restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "ordedit_cli.h"
#include "ordmon_cli.h"
#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

const std::string ordeditPath = ORDEDIT_PATH;
const std::string ordmonPath = ORDMON_PATH;

using test_support::CleanGame;

struct ArgumentCase {
  const std::string& program;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // what standard output starts with ("" : nothing at all)
  std::string err;  // a text that standard error holds ("" : nothing at all)
};

void expectRun(const ArgumentCase& c, const fs::path& directory) {
  const auto run = e2e::runPiped(c.program, c.arguments, directory);
  std::string shown = fs::path(c.program).filename().string();
  for (const auto& argument : c.arguments) shown += " " + argument;
  EXPECT_EQ(run.status.code, c.status) << shown << "\n" << run.err;
  if (c.out.empty())
    EXPECT_EQ(run.out, "") << shown;
  else
    EXPECT_TRUE(run.out.starts_with(c.out)) << shown << "\n" << run.out;
  if (c.err.empty()) {
    EXPECT_EQ(run.err, "") << shown;
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << "\n" << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  // A refused command line is told in the program's words, never in the parser library's.
  for (const char* parserWords : {"not expected", "required", "At Most", "not in range", "Value "})
    EXPECT_EQ(run.err.find(parserWords), std::string::npos) << shown << "\n" << run.err;
}

// How a case gives an option of a subcommand, and a way of giving it that the command line
// refuses (empty when there is none), with the text its refusal names.
struct OptionUse {
  std::vector<std::string> given;
  std::vector<std::string> refused = {};
  std::string refusal = {};
  bool positional = false;
};

OptionUse useOf(cli::SubcommandOption option) {
  using cli::SubcommandOption;
  switch (option) {
    case SubcommandOption::json:
      return {{"--json"}};
    case SubcommandOption::output:
      return {{"--output", "report.txt"}, {"--output"}, "--output"};
    case SubcommandOption::dryRun:
      return {{"--dry-run"}};
    case SubcommandOption::keep:
      return {{"--keep", "3"}, {"--keep", "0"}, "--keep"};
    case SubcommandOption::keepDays:
      return {{"--keep-days", "0"}, {"--keep-days", "3661"}, "--keep-days"};
    case SubcommandOption::when:
      return {{"2024"}, {"2024", "2025"}, "2025", true};
    case SubcommandOption::whenPair:
      return {{"2024", "2025"}, {"2024", "2025", "2026"}, "2026", true};
    case SubcommandOption::arguments:
      return {{"Gandalf", "kills=12"}, {}, {}, true};
    case SubcommandOption::force:
      return {{"--force"}};
    case SubcommandOption::discard:
      return {{"--discard"}};
    case SubcommandOption::file:
      return {{"players.csv"}, {"one.csv", "two.csv"}, "two.csv", true};
    case SubcommandOption::spreadsheet:
      return {{"--spreadsheet"}};
    case SubcommandOption::since:
      return {{"--since", "2026-12-25"}, {"--since", "yesterday"}, "--since"};
    case SubcommandOption::wholeRun:
      return {{"--run"}};
    case SubcommandOption::overrule:
      return {{"--force"}};
  }
  return {};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cases every row of a program's subcommand table gets: --help, an unknown option, each
// option it takes (given with --help, so that nothing runs) and each way of giving one that is
// refused, and each option that another subcommand takes but this one does not.
std::vector<ArgumentCase> casesOfTheTable(const std::string& path,
                                          const cli::ProgramCommandLine& program) {
  std::vector<cli::SubcommandOption> anyTakes;
  for (const cli::Subcommand& subcommand : program.subcommands)
    for (const cli::SubcommandOption option : subcommand.options)
      if (std::ranges::find(anyTakes, option) == anyTakes.end()) anyTakes.push_back(option);
  std::vector<ArgumentCase> cases;
  for (const cli::Subcommand& subcommand : program.subcommands) {
    const std::vector<std::string> name{std::string(subcommand.name)};
    const std::string help = std::string(subcommand.summary) + "\nUsage: " + program.info.name +
                             " " + std::string(subcommand.name) + " [OPTIONS]";
    cases.push_back({path, joined(name, {"--help"}), 0, help, ""});
    cases.push_back({path, joined(name, {"--no-such-option"}), 2, "", "--no-such-option"});
    const auto takes = [&](cli::SubcommandOption option) {
      return std::ranges::find(subcommand.options, option) != subcommand.options.end();
    };
    // Two options may share a flag with a meaning of their own (restore's and undo's --force).
    const auto takesFlag = [&](const std::string& flag) {
      return std::ranges::any_of(subcommand.options, [&](cli::SubcommandOption option) {
        const OptionUse use = useOf(option);
        return !use.positional && use.given.front() == flag;
      });
    };
    const bool takesPositionals = std::ranges::any_of(
        subcommand.options, [](cli::SubcommandOption option) { return useOf(option).positional; });
    for (const cli::SubcommandOption option : anyTakes) {
      const OptionUse use = useOf(option);
      if (takes(option)) {
        cases.push_back({path, joined(joined(name, use.given), {"--help"}), 0, help, ""});
        if (!use.refused.empty())
          cases.push_back({path, joined(name, use.refused), 2, "", use.refusal});
      } else if ((!use.positional || !takesPositionals) && !takesFlag(use.given.front())) {
        cases.push_back({path, joined(name, use.given), 2, "", use.given.front()});
      }
    }
  }
  return cases;
}

// Each case run on a clean game, which none of them writes to (nor to a file named "-").
void expectArgumentCases(const std::vector<ArgumentCase>& cases) {
  const CleanGame game;
  for (const ArgumentCase& c : cases) expectRun(c, game.root());
  EXPECT_FALSE(fs::exists(game.root() / "-"));
  EXPECT_FALSE(game.exists("backups"));
  EXPECT_FALSE(game.exists("namelist.fbl"));
}

TEST(CommandLineE2ETest, ArgumentCasesOfEverySubcommand) {
  const std::string& e = ordeditPath;
  const std::string& m = ordmonPath;
  expectArgumentCases({
      // The programs
      {e, {"--help", "extra"}, 2, "", "extra"},
      {m, {"--version", "extra"}, 2, "", "extra"},
      {e, {"--help", "--version"}, 2, "", "--help and --version"},
      {e, {"nosuch"}, 2, "", "nosuch"},
      {e, {"--keep", "0"}, 2, "", "ordedit: --keep takes a whole number from 1 to 999, not \"0\""},
      {e, {"--keep", "x"}, 2, "", "--keep takes a whole number from 1 to 999, not \"x\""},
      {e, {"--game"}, 2, "", "ordedit: --game needs a directory after it (try ordedit --help)"},
      {e, {"--game", "info.dat"}, 2, "", "--game info.dat: not a directory"},
      {e,
       {"-x"},
       2,
       "",
       "ordedit: no option -x; it takes --help, --game, --version, --keep, --keep-days"},
      {m, {"--keep", "2", "--keep", "3"}, 2, "", "ordmon: --keep is given more than once"},
      {m,
       {"nosuch"},
       2,
       "",
       "ordmon: no subcommand \"nosuch\"; the subcommands are check, export, set, diff, import,"},
      {m, {"--help"}, 0, "Usage: ordmon [OPTIONS] [SUBCOMMAND]", ""},
      // check
      {e, {"check"}, 0, "check: no findings in namelist.dat and players.dat\n", ""},
      {e, {"check", "--json"}, 0, "", ""},
      {e, {"check", "--game", "game"}, 0, "check: no findings", ""},
      {e, {"--game", "game/", "check"}, 0, "check: no findings", ""},
      {e, {"check", "--game", "nowhere"}, 2, "", "--game nowhere: no such directory"},
      {e,
       {"check", "extra"},
       2,
       "",
       "ordedit check: \"extra\" is one argument too many; it takes none"},
      {e, {"check", "--output", ""}, 2, "", "--output takes a file name, or - for standard output"},
      {e, {"check", "--output", "-"}, 0, "check: no findings", ""},
      {e,
       {"check", "--output", "a", "--output", "b"},
       2,
       "",
       "ordedit check: --output is given more than once (try ordedit check --help)\n"},
      {e,
       {"check", "--jsonx"},
       2,
       "",
       "ordedit check: no option --jsonx; it takes --help, --game, --json, --output"},
      {e, {"check", "--dry-run"}, 2, "", "--dry-run"},
      {e, {"check", "--help"}, 0, "Report inconsistencies", ""},
      {m, {"check"}, 0, "check: no findings in monsters.1 to monsters.12\n", ""},
      {m, {"check", "--json", "--output"}, 2, "", "--output"},
      // export
      {e, {"export"}, 0, "record,deleted,bbsName,alias,", ""},
      {e, {"export", "--json"}, 0, "{\"record\":1,\"deleted\":false,\"bbsName\":\"Sysop One\"", ""},
      {e, {"export", "--csv"}, 2, "", "--csv"},
      {e,
       {"export", "--output", "no/such/dir/players.csv"},
       2,
       "",
       "ordedit export: Path not found: no/such/dir/players.csv\n"},
      {m, {"export"}, 0, "level,number,name\r\n1,1,Goblin\r\n", ""},
      {m, {"export", "--json"}, 0, "{\"level\":1,\"number\":1,\"name\":\"Goblin\"}\n", ""},
      // set: refusals and dry runs write nothing
      {e, {"set"}, 2, "", "alias"},
      {e,
       {"set", "Gandalf", "kills=1000"},
       1,
       "",
       "ordedit set: kills: Choose a number from 0 to 999.\n"},
      {e, {"set", "Gandalf", "kills=12", "--dry-run"}, 0, "players.dat record 1 (dry run", ""},
      {e,
       {"set", "Saruman", "kills=12"},
       2,
       "",
       "ordedit set: No entry of game/namelist.dat has the alias Saruman\n"},
      {e, {"set", "Gandalf", "wizardry=9"}, 2, "", "wizardry"},
      {m, {"set", "1", "delete", "1"}, 1, "", "at least one monster"},
      {m, {"set", "13", "add", "Orc"}, 2, "", "No level 13"},
      {m, {"set", "2", "add", "Orc", "--dry-run"}, 0, "monsters.2 before:\n  1: Goblin\n", ""},
      // after "--" every argument is a value, for the positional that has room for it
      {m, {"set", "--dry-run", "2", "add", "--", "-dash", "--keep"}, 0, "monsters.2 before:", ""},
      {e, {"set", "--dry-run", "--", "Gandalf", "kills=12"}, 0, "players.dat record 1 (dry", ""},
      {e, {"--game", "--", "check"}, 2, "", "--game"},  // "--" as an option's value
      {e, {"check", "--", "extra"}, 2, "", "ordedit check: \"extra\" is one argument too many; it"},
      {m, {"restore", "--dry-run", "one", "--", "two"}, 2, "", "\"two\" is one argument too many"},
      // import: FILE is needed, and read by the rules export writes by
      {e, {"import"}, 2, "", "ordedit import: give the FILE to read, or - for standard input"},
      {m, {"import", "--dry-run", "--", "no-such.csv"}, 2, "", "File not found: no-such.csv"},
      {e, {"import", "--dry-run", "game"}, 2, "", "game is a directory, not a regular file"},
      {e, {"import", "--json", "--spreadsheet", "players.csv"}, 2, "", "--spreadsheet is for CSV"},
      {e, {"export", "--json", "--spreadsheet"}, 2, "", "--spreadsheet is for CSV"},
      // backups and restore, with no generation yet
      {e, {"backups"}, 0, "No backup generations in game/backups\n", ""},
      {m, {"backups", "--json"}, 0, "", ""},
      {e, {"restore"}, 2, "", "No backup generations"},
      {m, {"restore", "--dry-run", "2024"}, 2, "", "No backup generations"},
      {e, {"restore", "one", "two"}, 2, "", "ordedit restore: \"two\" is one argument too many"},
      {e, {"diff"}, 2, "", "ordedit diff: No backup generations\n"},
      {m, {"diff", "--json", "2024", "2025"}, 2, "", "No backup generations"},
      {m, {"restore", "--keep", "1000"}, 2, "", "--keep"},
      // log and undo: the history's time form, an ID to undo
      {e, {"log"}, 0, "", ""},
      {m, {"log", "--since", "2026-12"}, 2, "", "--since takes a UTC date or time"},
      {e, {"log", "Alice", "Bob"}, 2, "", "log takes one ALIAS at most, not 2"},
      {m, {"log", "13"}, 2, "", "13"},
      {e, {"undo"}, 2, "", "undo needs the ID of an entry"},
      {m, {"undo", "--run", "--force", "--", "beef"}, 2, "", "no entry beef in the history"},
      {e,
       {"--keep-days", "-1"},
       2,
       "",
       "--keep-days takes a whole number from 0 to 3660, not \"-1\""},
  });
}

// Every option of each program's subcommand table where it belongs, and where it does not:
// one test for each program.
TEST(CommandLineE2ETest, EveryOptionOfOrdeditsSubcommands) {
  expectArgumentCases(casesOfTheTable(ordeditPath, ordedit::commandLine));
}

TEST(CommandLineE2ETest, EveryOptionOfOrdmonsSubcommands) {
  expectArgumentCases(casesOfTheTable(ordmonPath, ordmon::commandLine));
}

TEST(CommandLineE2ETest, WithoutInfoDatOrWithFindingsTheStatusSaysSo) {
  const CleanGame game;
  game.write("players.dat", std::string(240, 'x') + "short");
  expectRun({ordeditPath, {"check"}, 1, "players.dat record 1: alias", ""}, game.root());
  fs::remove(game.root() / "info.dat");
  expectRun({ordeditPath, {"check"}, 2, "", "ordedit check: File not found: info.dat\n"},
            game.root());
  expectRun({ordmonPath, {"export"}, 2, "", "info.dat"}, game.root());
  expectRun({ordmonPath, {"check", "--game", "game"}, 0, "check: no findings", ""}, game.root());
}

TEST(CommandLineE2ETest, OutputThatCannotBeWrittenIsAnErrorOnStandardError) {
  const CleanGame game;
  for (const char* line : {"\"$0\" --help > /dev/full", "\"$0\" --version > /dev/full",
                           "\"$0\" export > /dev/full", "\"$0\" check > /dev/full"}) {
    const auto run = e2e::runPiped("/bin/sh", {"-c", line, ordeditPath}, game.root());
    EXPECT_NE(run.status.code, 0) << line;
    EXPECT_NE(run.err.find("Disk full"), std::string::npos) << line << ": " << run.err;
  }
}

// The backup copy's report, which a start shows on its screen, reaches standard error, and the
// save goes on as a start does.
TEST(CommandLineE2ETest, ASetReportsAFailedBackupCopyOnStandardErrorAndSaves) {
  const CleanGame game;
  fs::create_directories(game.game() / "namelist.fbl");  // no copy can replace a directory
  const auto run = e2e::runPiped(ordeditPath, {"set", "Gandalf", "kills=12"}, game.root());
  EXPECT_EQ(run.status.code, 0) << run.err;
  EXPECT_NE(run.err.find("ordedit set: Cannot copy game/namelist.dat to game/namelist.fbl"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(game.exists("players.fbl"));
  EXPECT_EQ(game.read("players.dat").substr(89, 3), "12 ");
}

// What export prints, given straight back to import on standard input, changes nothing and
// writes nothing; an edited row goes through the rules and is saved after a backup.
TEST(CommandLineE2ETest, AnExportPipedBackIntoImport) {
  const CleanGame game;
  for (const std::string& program : {ordeditPath, ordmonPath}) {
    const auto run =
        e2e::runPiped("/bin/sh", {"-c", "\"$0\" export | \"$0\" import -", program}, game.root());
    EXPECT_EQ(run.status.code, 0) << program << ": " << run.err;
    EXPECT_NE(run.out.find("nothing to change"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(game.exists("backups"));
  const auto edited =
      e2e::runPiped("/bin/sh",
                    {"-c",
                     "\"$0\" export --spreadsheet | sed 's/Goblin/Orc/' | \"$0\" import "
                     "--spreadsheet -",
                     ordmonPath},
                    game.root());
  EXPECT_EQ(edited.status.code, 0) << edited.err;
  EXPECT_EQ(game.read("monsters.7"), " 1 \r\nOrc\r\n");
  EXPECT_TRUE(game.exists("backups"));
}

TEST(CommandLineE2ETest, TheInteractiveStartRunsOnTheGameThatGameNames) {
  const CleanGame game;
  fs::remove(game.root() / "info.dat");
  e2e::Launch launch;
  launch.program = ordeditPath;
  launch.arguments = {"--game", "game"};
  launch.directory = game.root();
  e2e::PtySession session(launch);
  ASSERT_TRUE(session.waitForText(4, "Press any key")) << session.screenText();
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForScreenText("Gandalf")) << session.screenText();
  session.sendBytes("0\r");
  const auto exit = session.waitForExit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(game.read("namelist.fbl"), "Sysop One ~Gandalf\r\n");
  expectRun({ordeditPath, {"backups", "--game", "game"}, 0, "20", ""}, game.root());
}

// A start keeps a generation; the operator breaks a file, sees what restore would change, puts
// it back, and finds the broken file kept as a generation of its own.
TEST(CommandLineE2ETest, ADayOfBackupsAndRestore) {
  const CleanGame game;
  {
    e2e::Launch launch;
    launch.program = ordmonPath;
    launch.directory = game.root();
    e2e::PtySession session(launch);
    ASSERT_TRUE(session.waitForScreenText("Press any key")) << session.screenText();
    session.sendBytes(" ");
    ASSERT_TRUE(session.waitForScreenText("Goblin")) << session.screenText();
    session.sendBytes("q");
    ASSERT_TRUE(session.waitForExit());
  }
  game.write("monsters.3", " 1 \r\nBroken\r\n");
  fs::remove(game.game() / "monsters.12");

  const auto dryRun = e2e::runPiped(ordmonPath, {"restore", "--dry-run"}, game.root());
  EXPECT_EQ(dryRun.status.code, 0) << dryRun.err;
  EXPECT_NE(
      dryRun.out.find("monsters.3: would be replaced (13 bytes now, 13 bytes in the generation)"),
      std::string::npos)
      << dryRun.out;
  EXPECT_NE(dryRun.out.find("monsters.12: would be created"), std::string::npos) << dryRun.out;
  EXPECT_NE(dryRun.out.find("monsters.1: unchanged"), std::string::npos) << dryRun.out;
  EXPECT_EQ(game.read("monsters.3"), " 1 \r\nBroken\r\n");

  const auto restore = e2e::runPiped(ordmonPath, {"restore"}, game.root());
  EXPECT_EQ(restore.status.code, 0) << restore.err;
  EXPECT_TRUE(restore.out.starts_with("Put back backups/")) << restore.out;
  EXPECT_EQ(game.read("monsters.3"), " 1 \r\nGoblin\r\n");
  EXPECT_EQ(game.read("monsters.12"), " 1 \r\nGoblin\r\n");

  const auto listed = e2e::runPiped(ordmonPath, {"backups"}, game.root());
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = listed.out.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(listed.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 2u) << listed.out;
  EXPECT_NE(lines[0].find("monsters.12 13 bytes"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("monsters.12"), std::string::npos) << lines[1];  // as it was: missing
  const std::string broken = lines[1].substr(0, lines[1].find(' '));
  EXPECT_EQ(game.read("backups/" + broken + "/monsters.3"), " 1 \r\nBroken\r\n");
}

}  // namespace
