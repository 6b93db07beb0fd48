// The bash completion of both programs, as the build writes it, run in bash: it offers every
// option that the programs' --help lists and no other, every subcommand of their tables, the
// fields that ordedit set changes, ordmon set's levels and operations, and the program's own
// backup generations for restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "field_commands.h"
#include "ordedit_cli.h"
#include "ordmon_cli.h"
#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

using Words = std::set<std::string>;

struct Program {
  std::string path;
  std::string name;
  const cli::ProgramCommandLine& commandLine;
};

const Program programs[] = {
    {ORDEDIT_PATH, "ordedit", ordedit::commandLine},
    {ORDMON_PATH, "ordmon", ordmon::commandLine},
};

using test_support::CleanGame;

// What the completion offers for the command line `words`, the last being the word under the
// cursor, run in `directory`.
Words completed(const std::string& program, const std::vector<std::string>& words,
                const fs::path& directory) {
  const std::string script = std::string(COMPLETIONS_DIRECTORY) + "/" + program;
  std::vector<std::string> arguments{
      "-c",
      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _" +
          program + "; printf '%s\\n' \"${COMPREPLY[@]}\"",
      "completion", script, program};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const auto run = e2e::runPiped("/bin/bash", arguments, directory);
  EXPECT_EQ(run.status.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Words offered;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.insert(line);
  return offered;
}

// The options that a --help lists under "Options:".
Words optionsOfHelp(const Program& program, const std::vector<std::string>& arguments,
                    const fs::path& directory) {
  const auto run = e2e::runPiped(program.path, arguments, directory);
  EXPECT_EQ(run.status.code, 0) << run.err;
  Words options;
  std::istringstream lines(run.out);
  bool inOptions = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with(":")) inOptions = line == "Options:";
    if (inOptions && line.starts_with("  --"))
      options.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return options;
}

TEST(CompletionE2ETest, OffersTheOptionsThatEachHelpListsAndEverySubcommand) {
  const CleanGame game;
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    EXPECT_EQ(completed(program.name, {"-"}, game.root()),
              optionsOfHelp(program, {"--help"}, game.root()));
    Words subcommands;
    for (const cli::Subcommand& subcommand : program.commandLine.subcommands) {
      const std::string name(subcommand.name);
      subcommands.insert(name);
      EXPECT_EQ(completed(program.name, {name, "--"}, game.root()),
                optionsOfHelp(program, {name, "--help"}, game.root()))
          << name;
    }
    EXPECT_EQ(completed(program.name, {""}, game.root()), subcommands);
    EXPECT_EQ(completed(program.name, {"--game", "game", "re"}, game.root()),
              (Words{"recover", "restore"}));
    // After an option that takes a value, the value's own completion.
    EXPECT_EQ(completed(program.name, {"--game", "ga"}, game.root()), Words{"game"});
    EXPECT_EQ(completed(program.name, {"check", "--keep", ""}, game.root()), Words{});
  }
}

// Every field offered is one that set knows, and every field command's is offered.
TEST(CompletionE2ETest, OrdeditSetOffersTheFieldsItsCommandsChange) {
  const CleanGame game;
  Words fields;
  for (const ordedit::FieldCommand& command : ordedit::fieldCommands)
    fields.insert(std::string(command.name) + "=");
  EXPECT_EQ(completed("ordedit", {"set", "Gandalf", ""}, game.root()), fields);
  EXPECT_EQ(completed("ordedit", {"set", "--dry-run", "Gandalf", "kills=12", "gu"}, game.root()),
            (Words{"guardName=", "guessedCodesCount="}));
  EXPECT_EQ(completed("ordedit", {"set", ""}, game.root()), Words{});  // the alias: not offered
  for (const std::string& field : fields) {
    const auto run =
        e2e::runPiped(programs[0].path, {"set", "--dry-run", "Gandalf", field + "Y"}, game.root());
    EXPECT_NE(run.status.code, 2) << field << ": " << run.err;
  }
}

TEST(CompletionE2ETest, OrdmonSetOffersTheLevelsThenTheOperations) {
  const CleanGame game;
  Words levels;
  for (int level = 1; level <= 12; ++level) levels.insert(std::to_string(level));
  EXPECT_EQ(completed("ordmon", {"set", ""}, game.root()), levels);
  const Words operations = completed("ordmon", {"set", "--dry-run", "3", ""}, game.root());
  EXPECT_EQ(operations, (Words{"add", "delete", "rename"}));
  for (const std::string& operation : operations) {
    std::vector<std::string> arguments{"set", "--dry-run", "3", operation, "1"};
    if (operation == "rename") arguments.emplace_back("Orc");
    const auto run = e2e::runPiped(programs[1].path, arguments, game.root());
    EXPECT_EQ(run.err.find("No operation"), std::string::npos) << operation << ": " << run.err;
    EXPECT_NE(run.status.code, 2) << operation << ": " << run.err;
  }
  EXPECT_EQ(completed("ordmon", {"set", "3", "add", ""}, game.root()), Words{});
}

// restore offers the program's generations, found in the game directory of info.dat or of
// --game: not the other program's, not a link, not another directory.
TEST(CompletionE2ETest, RestoreOffersTheProgramsOwnGenerations) {
  const CleanGame game;
  const fs::path backups = game.game() / "backups";
  for (const char* name : {"2024-05-01T03-15-42", "2024-05-01T03-15-42.2", "2024-05-02T01-00-00",
                           "notes", "2024-05-03T01-00-00x"}) {
    fs::create_directories(backups / name);
    std::ofstream(backups / name / "players.dat") << "x";
  }
  fs::create_directories(backups / "2024-05-04T01-00-00");
  std::ofstream(backups / "2024-05-04T01-00-00" / "monsters.7") << "x";
  fs::create_directory_symlink("2024-05-01T03-15-42", backups / "2024-05-05T01-00-00");

  const Words players{"2024-05-01T03-15-42", "2024-05-01T03-15-42.2", "2024-05-02T01-00-00"};
  EXPECT_EQ(completed("ordedit", {"restore", ""}, game.root()), players);
  EXPECT_EQ(completed("ordedit", {"restore", "--dry-run", "2024-05-01"}, game.root()),
            (Words{"2024-05-01T03-15-42", "2024-05-01T03-15-42.2"}));
  EXPECT_EQ(completed("ordmon", {"restore", ""}, game.root()), Words{"2024-05-04T01-00-00"});
  fs::remove(game.root() / "info.dat");
  EXPECT_EQ(completed("ordedit", {"restore", ""}, game.root()), Words{});
  EXPECT_EQ(completed("ordedit", {"--game", "game", "restore", ""}, game.root()), players);
  EXPECT_EQ(completed("ordedit", {"restore", "--game", "=", "game", ""}, game.root()), players);
  EXPECT_EQ(completed("ordedit", {"restore", "2024-05-01T03-15-42", ""}, game.root()), Words{});
}

}  // namespace
