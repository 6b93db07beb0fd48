// The man pages: they render cleanly (groff with every warning on has nothing to say about
// them), and what they list is what the programs' tables hold: the subcommands with their
// options as --help shows them, and the columns export prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "gamedir.h"
#include "man_page.h"
#include "monster_check.h"
#include "monster_export.h"
#include "ordedit_cli.h"
#include "ordmon_cli.h"
#include "player_check.h"
#include "player_export.h"
#include "pty_harness.h"
#include "report_output.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

// The path of `name` in PATH, or an empty path.
fs::path findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const fs::path candidate = fs::path(directory) / name;
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

fs::path pagePath(const char* page) {
  return fs::path(DOCS_DIRECTORY) / page;
}

class ManPage : public testing::TestWithParam<const char*> {};

TEST_P(ManPage, RendersWithoutWarnings) {
  const fs::path groff = findProgram("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  const fs::path page = pagePath(GetParam());

  const auto check =
      e2e::runPiped(groff, {"-man", "-Tutf8", "-ww", "-z", page}, fs::current_path());
  EXPECT_EQ(check.status.code, 0);
  EXPECT_EQ(check.err, "") << page;

  // The page renders to plain text (no overstriking, no escape codes) that has its sections.
  const auto text = e2e::runPiped(groff, {"-man", "-Tutf8", "-P-cbou", page}, fs::current_path());
  EXPECT_EQ(text.status.code, 0);
  for (const char* section : {"NAME", "SYNOPSIS", "FILES", "EXIT STATUS", "TROUBLESHOOTING"})
    EXPECT_NE(text.out.find(section), std::string::npos) << page << " lacks " << section;
}

INSTANTIATE_TEST_SUITE_P(Docs, ManPage, testing::Values("ordedit.1", "ordmon.1"));

using Words = std::vector<std::string>;

Words wordsOf(const std::string& text) {
  std::istringstream in(text);
  return Words(std::istream_iterator<std::string>(in), {});
}

std::string shown(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The first line of a file, without its line end.
std::string firstLine(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

// The CSV header as export prints it, on an empty game.
Words exportedColumns(void (*writeFiles)(const test_support::GameDirectory&),
                      void (*exportCsv)(const storage::GameDirectory&, cli::ReportOutput&)) {
  const test_support::GameDirectory game;
  writeFiles(game);
  const fs::path csv = game.root() / "export.csv";
  {
    cli::ReportOutput output(csv.string());
    exportCsv(storage::GameDirectory(storage::readGameDirectory(std::nullopt)), output);
  }
  Words columns;
  std::istringstream header(firstLine(csv));
  for (std::string column; std::getline(header, column, ',');) columns.push_back(column);
  return columns;
}

Words playerColumns() {
  return exportedColumns(
      [](const test_support::GameDirectory& game) {
        game.write("namelist.dat", "");
        game.write("players.dat", "");
      },
      [](const storage::GameDirectory& game, cli::ReportOutput& output) {
        ordedit::exportPlayers(game, ordedit::ExportForm::csv, output);
      });
}

Words monsterColumns() {
  return exportedColumns(
      [](const test_support::GameDirectory& game) {
        for (int level = 1; level <= 12; ++level)
          game.write("monsters." + std::to_string(level), " 1 \r\nGoblin\r\n");
      },
      [](const storage::GameDirectory& game, cli::ReportOutput& output) {
        ordmon::exportMonsters(game, false, output);
      });
}

struct Program {
  const char* name;
  const char* page;
  const char* path;  // the built program
  const cli::ProgramCommandLine* commandLine;
  Words (*exportColumns)();
  std::span<const cli::FindingKind> findingKinds;
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

const Program programs[] = {
    {"ordedit", "ordedit.1", ORDEDIT_PATH, &ordedit::commandLine, playerColumns,
     ordedit::playerFindingKinds},
    {"ordmon", "ordmon.1", ORDMON_PATH, &ordmon::commandLine, monsterColumns,
     ordmon::monsterFindingKinds},
};

// What a subcommand's --help lists under Options and Positionals, each as its first column
// shows it: "--output FILE", "--json", "WHEN", "ARGUMENTS ...".
std::vector<Words> helpListing(const Program& program, std::string_view subcommand) {
  const auto help =
      e2e::runPiped(program.path, {std::string(subcommand), "--help"}, fs::current_path());
  EXPECT_EQ(help.status.code, 0) << subcommand << ": " << help.err;
  std::vector<Words> listed;
  std::istringstream lines(help.out);
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "Options:" || line == "Positionals:") {
      inList = true;
    } else if (!line.starts_with("  ")) {
      inList = false;
    } else if (inList) {
      listed.push_back(wordsOf(line.substr(2, line.find("  ", 2) - 2)));
    }
  }
  return listed;
}

// Whether `part` stands in `words` as consecutive words.
bool holds(const Words& words, const Words& part) {
  return std::ranges::search(words, part).begin() != words.end();
}

const docs_test::Entry* entryNamed(const std::vector<docs_test::Entry>& entries,
                                   std::string_view name) {
  for (const auto& entry : entries) {
    const Words words = docs_test::tagWords(entry.tag);
    if (!words.empty() && words.front() == name) return &entry;
  }
  return nullptr;
}

class ManPageOfProgram : public testing::TestWithParam<Program> {};

// Every row of the subcommand table has its entry in SUBCOMMANDS, whose tag shows each option
// (with its value's name) and positional argument that --help lists, and no option the
// subcommand lacks; and the page has no entry for a subcommand that is not in the table.
TEST_P(ManPageOfProgram, ItsSubcommandsAreTheTablesRows) {
  const Program& program = GetParam();
  const docs_test::ManPage page(pagePath(program.page));
  const auto entries = page.entries("SUBCOMMANDS");
  Words tableNames;
  for (const cli::Subcommand& subcommand : program.commandLine->subcommands) {
    tableNames.emplace_back(subcommand.name);
    const docs_test::Entry* entry = entryNamed(entries, subcommand.name);
    if (entry == nullptr) {
      ADD_FAILURE() << program.page << " has no SUBCOMMANDS entry for " << subcommand.name;
      continue;
    }
    const Words tag = docs_test::tagWords(entry->tag);
    Words options;
    for (const Words& item : helpListing(program, subcommand.name)) {
      options.push_back(item.front());
      // Every subcommand takes --game and --help, which the section says once. A list of
      // arguments ("ARGUMENTS ...") is the subcommand's own, which its entry spells out.
      if (item.front() == "--help" || item.front() == "--game" || item.back() == "...") continue;
      EXPECT_TRUE(holds(tag, item)) << program.page << ": the entry of " << subcommand.name
                                    << " does not show " << shown(item) << ": " << shown(tag);
    }
    for (const std::string& word : tag) {
      if (word.starts_with("--")) {
        EXPECT_NE(std::ranges::find(options, word), options.end())
            << program.page << ": the entry of " << subcommand.name << " shows " << word
            << ", which " << subcommand.name << " --help does not list";
      }
    }
  }
  for (const auto& entry : entries) {
    const Words tag = docs_test::tagWords(entry.tag);
    ASSERT_FALSE(tag.empty()) << program.page << ": an entry without a tag in SUBCOMMANDS";
    EXPECT_NE(std::ranges::find(tableNames, tag.front()), tableNames.end())
        << program.page << " has an entry for " << tag.front()
        << ", which is not in the subcommand table";
  }
}

// The export entry names every column of the CSV header, in the header's order, in bold; it
// sets nothing else in bold but options.
TEST_P(ManPageOfProgram, ItsExportEntryNamesTheColumnsExportPrints) {
  const Program& program = GetParam();
  const docs_test::ManPage page(pagePath(program.page));
  const auto entries = page.entries("SUBCOMMANDS");
  const docs_test::Entry* entry = entryNamed(entries, "export");
  ASSERT_NE(entry, nullptr) << program.page << " has no export entry";
  Words named;
  for (const std::string& word : docs_test::boldWords(entry->body))
    if (!word.starts_with("-")) named.push_back(word);
  const Words columns = program.exportColumns();
  ASSERT_FALSE(columns.empty());
  EXPECT_TRUE(named == columns) << program.page << " names the columns\n  " << shown(named)
                                << "\nexport prints\n  " << shown(columns);
}

// The check entry names every kind of finding the check reports, in bold and in the order of
// the check's table, so that a script can rely on the names; it sets nothing else in bold but
// options and the keys of the JSON objects.
TEST_P(ManPageOfProgram, ItsCheckEntryNamesEveryKindOfFinding) {
  const Program& program = GetParam();
  const docs_test::ManPage page(pagePath(program.page));
  const auto entries = page.entries("SUBCOMMANDS");
  const docs_test::Entry* entry = entryNamed(entries, "check");
  ASSERT_NE(entry, nullptr) << program.page << " has no check entry";
  const Words jsonKeys{"file", "line", "entry", "record", "finding", "message", "causedBy"};
  Words named;
  for (const std::string& word : docs_test::boldWords(entry->body))
    if (!word.starts_with("-") && std::ranges::find(jsonKeys, word) == jsonKeys.end())
      named.push_back(word);
  Words kinds;
  for (const cli::FindingKind& kind : program.findingKinds) kinds.emplace_back(kind.name);
  EXPECT_TRUE(named == kinds) << program.page << " names the findings\n  " << shown(named)
                              << "\ncheck reports\n  " << shown(kinds);
}

INSTANTIATE_TEST_SUITE_P(Docs, ManPageOfProgram, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<Program>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
