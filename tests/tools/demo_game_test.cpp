// The demo game generator's output, byte by byte: the files must be exactly what the game
// writes, or the demo would show the editors' handling of damaged files instead of a game.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t recordSize = 240;

// Runs the generator with one argument and gives its exit status.
int runGenerator(const fs::path& target) {
  const pid_t child = fork();
  if (child == 0) {
    execl(DEMO_GAME_GENERATOR, DEMO_GAME_GENERATOR, target.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child at once, without running the exit
    // handlers or flushing the stream buffers it copied from the test process.
    _exit(127);
  }
  int status = 0;
  // The test for a failed fork comes first: waitpid with -1 would wait for any child instead of
  // this one.
  if (child < 0 || waitpid(child, &status, 0) != child) throw std::runtime_error("no generator");
  // A generator ended by a signal has no exit status; -1 keeps that apart from success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a text file, each without its CR LF; fails the test on any other line end.
std::vector<std::string> crlfLines(const fs::path& path) {
  const std::string text = readFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each round takes the text up to the next CR LF and steps over both bytes, so "a\r\nb\r\n"
  // gives "a" and "b". A tail without CR LF is reported and left out of the result.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path.filename() << ": last line has no CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // The pairs are gone after the split, so a CR or LF still found here stood alone.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos)
        << path.filename() << ": stray line end in '" << line << "'";
  }
  return lines;
}

std::string trimmedRight(std::string text) {
  // For a text of spaces only, or an empty one, the search gives npos, and npos + 1 wraps to 0, so
  // everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool hasColourCode(const std::string& text) {
  return text.find('`') != std::string::npos;
}
bool hasCp437Letter(const std::string& text) {
  for (const char c : text) {
    // char may be signed, which would make bytes from 0x80 negative; the cast keeps the comparison
    // right.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The generator runs once for the whole suite, and the tests share its output through static
// members. A test must therefore leave the files under demo unchanged, or the others would depend
// on the order they run in.
class DemoGameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "demo-game-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string, and
    // afterwards it holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    scratch = pattern;
    // Only the parent directory is created here: the generator refuses a target that exists.
    demo = scratch / "demo";
    generatorStatus = runGenerator(demo);
  }
  static void TearDownTestSuite() { fs::remove_all(scratch); }

  // A fatal failure in SetUp keeps the test body from running, so no test reads files of a failed
  // run.
  void SetUp() override { ASSERT_EQ(generatorStatus, 0); }

  static fs::path game() { return demo / "game"; }

  // Record aliases in file order, trimmed as the editor loads them.
  static std::vector<std::string> recordAliases() {
    const std::string players = readFile(game() / "players.dat");
    std::vector<std::string> aliases;
    // Steps through whole records only; a shorter piece at the end of the file would be skipped.
    for (std::size_t at = 0; at + recordSize <= players.size(); at += recordSize) {
      aliases.push_back(trimmedRight(players.substr(at, 15)));
    }
    return aliases;
  }

  static inline fs::path scratch;
  static inline fs::path demo;
  static inline int generatorStatus = -1;
};

TEST_F(DemoGameTest, InfoDatNamesTheGameDirectoryBesideIt) {
  EXPECT_EQ(readFile(demo / "info.dat"), "game/\r\n");
  EXPECT_TRUE(fs::is_directory(game()));
}

TEST_F(DemoGameTest, PlayerRecordsAreFixedWidthWithTheirSeparatorsInPlace) {
  const std::string players = readFile(game() / "players.dat");
  // Fatal, since the offsets below mean nothing unless the file is a whole number of records.
  ASSERT_EQ(players.size() % recordSize, 0U);
  const std::size_t records = players.size() / recordSize;
  EXPECT_GE(records, 20U);
  for (std::size_t n = 0; n < records; ++n) {
    const std::string record = players.substr(n * recordSize, recordSize);
    SCOPED_TRACE("record " + std::to_string(n + 1) + ": '" + record + "'");
    EXPECT_EQ(record.find('\0'), std::string::npos);
    EXPECT_EQ(record[55], '|');  // the status field's end, column 56
    EXPECT_EQ(record.substr(238), "  ");
    // Each field is left-justified: the alias, the fields that follow the status field and
    // the tail begin with no space, while the number fields carry at most the one leading
    // space of a non-negative number.
    const unsigned char first = static_cast<unsigned char>(record[0]);
    // The first byte must lie from 33 to 128, compared unsigned so that CP437 letters do not count
    // as negative.
    EXPECT_TRUE(first > ' ' && first < 129) << "this record would end the game's player scan";
    // Two spaces in a row would mean a field that is not left-justified: " 100" passes, "  10"
    // does not.
    EXPECT_NE(record.substr(15, 2), "  ");  // money on hand
    EXPECT_NE(record.substr(23, 2), "  ");  // money in stash
    EXPECT_TRUE(record[31] == 'M' || record[31] == 'F');
    EXPECT_EQ(record.substr(32, 4).find_first_not_of("01"), std::string::npos);
    EXPECT_TRUE(record[56] >= 'A' && record[56] <= 'L');  // weapon
    EXPECT_TRUE(record[57] >= 'A' && record[57] <= 'L');  // defense
  }
}

TEST_F(DemoGameTest, NameListLinesPairActivePlayersWithTheirRecords) {
  const std::vector<std::string> lines = crlfLines(game() / "namelist.dat");
  const std::vector<std::string> aliases = recordAliases();
  const std::set<std::string> recordAliasSet(aliases.begin(), aliases.end());
  EXPECT_GE(lines.size(), 17U) << "the list should need a second page";
  std::set<std::string> listed;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const std::size_t tilde = line.find('~');
    ASSERT_NE(tilde, std::string::npos);
    // Leaves room for at least one character of the name and the space before the tilde; the index
    // tilde - 1 below relies on it.
    ASSERT_GE(tilde, 2U);
    EXPECT_EQ(line[tilde - 1], ' ');
    EXPECT_NE(line[0], ' ');
    EXPECT_NE(line[0], '"');
    EXPECT_EQ(line.find(','), std::string::npos) << "a comma would split the line on loading";
    // The name ends before that space, so its length is tilde - 1: in "Ann ~Rex" the tilde is at 4
    // and the name has 3 characters.
    EXPECT_LE(tilde - 1, 24U) << "bbsName wider than its list column";
    const std::string alias = line.substr(tilde + 1);
    EXPECT_LE(alias.size(), 15U);
    EXPECT_EQ(alias, trimmedRight(alias));
    EXPECT_EQ(recordAliasSet.count(alias), 1U) << "no player record for this alias";
    // insert gives false in second when the alias is already in the set.
    EXPECT_TRUE(listed.insert(alias).second) << "alias listed twice";
    EXPECT_NE(alias, "DELETED2");
  }
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), hasColourCode));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), hasCp437Letter));
}

TEST_F(DemoGameTest, DeletedRecordsStayInThePlayerFileOnly) {
  const std::vector<std::string> aliases = recordAliases();
  const auto deleted = std::count(aliases.begin(), aliases.end(), "DELETED2");
  EXPECT_GE(deleted, 2);
  const std::vector<std::string> lines = crlfLines(game() / "namelist.dat");
  // Every record is either listed or deleted: 20 records with 2 deleted ones need 18 lines.
  EXPECT_EQ(lines.size() + static_cast<std::size_t>(deleted), aliases.size());
}

TEST_F(DemoGameTest, MonsterFilesHoldTheirCountLineAndExactlyThatManyNames) {
  // These three gather findings over all twelve levels, since colour codes, CP437 letters and a
  // full level need to occur only somewhere in the set.
  std::map<int, std::size_t> countOfLevel;
  bool colourCode = false;
  bool cp437Letter = false;
  for (int level = 1; level <= 12; ++level) {
    const fs::path file = game() / ("monsters." + std::to_string(level));
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::string> lines = crlfLines(file);
    ASSERT_FALSE(lines.empty());
    const std::size_t names = lines.size() - 1;
    // The count is written as a number with a space on both sides, so 60 names give " 60 ".
    EXPECT_EQ(lines[0], " " + std::to_string(names) + " ");
    EXPECT_GT(names, 0U);
    EXPECT_LE(names, 60U);
    countOfLevel[level] = names;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      const std::string& name = lines[k];
      EXPECT_FALSE(name.empty());
      EXPECT_LE(name.size(), 15U) << name;
      EXPECT_EQ(name.find_first_of(",\x1A\""), std::string::npos) << name;
      EXPECT_EQ(name, trimmedRight(name));
      EXPECT_NE(name[0], ' ');
      colourCode = colourCode || hasColourCode(name);
      cp437Letter = cp437Letter || hasCp437Letter(name);
    }
  }
  EXPECT_TRUE(colourCode);
  EXPECT_TRUE(cp437Letter);
  EXPECT_TRUE(std::any_of(countOfLevel.begin(), countOfLevel.end(), [](const auto& level) {
    return level.second == 60;
  })) << "one level should be full";
}

TEST_F(DemoGameTest, RefusesATargetThatExistsAndLeavesItAlone) {
  const std::string infoBefore = readFile(demo / "info.dat");
  const std::string playersBefore = readFile(game() / "players.dat");
  // A default-constructed directory_iterator is the end, so this counts the entries. Counting uses
  // the iterator up, hence the new one after the run.
  const auto entriesBefore = std::distance(fs::directory_iterator(game()), {});

  EXPECT_NE(runGenerator(demo), 0);
  EXPECT_EQ(readFile(demo / "info.dat"), infoBefore);
  EXPECT_EQ(readFile(game() / "players.dat"), playersBefore);
  EXPECT_EQ(std::distance(fs::directory_iterator(game()), {}), entriesBefore);

  const fs::path empty = scratch / "empty";
  fs::create_directory(empty);
  // Even an empty directory counts as an existing target, and the refusal must leave nothing
  // behind in it.
  EXPECT_NE(runGenerator(empty), 0);
  EXPECT_TRUE(fs::is_empty(empty));
}

}  // namespace
