// Writes the bash completion of ordedit or ordmon, made from the program's own tables: its
// subcommands and the options each takes, the fields that ordedit set changes, the levels of
// ordmon set, and the program's files, by which restore finds its backup generations. The build
// runs it, so that the completion cannot fall behind the tables.
//   make_completion ordedit|ordmon FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "field_commands.h"
#include "level_file.h"
#include "monster_list.h"
#include "ordedit_cli.h"
#include "ordmon_cli.h"

namespace {

// The options of the programs' start, beside their subcommands (cli::parseCommandLine).
constexpr std::string_view startOptions = "--help --game --version --keep --keep-days";
// The options every subcommand takes.
constexpr std::string_view sharedOptions = "--help --game";
// The operations of ordmon set, after the level.
constexpr std::string_view levelOperations = "add delete rename";

// Gives the word typed for an option, or an empty string for the kinds that stand for positional
// arguments; subcommandBranch skips the empty ones here and tests for them with takes. The switch
// has no default, so a compiler that warns about unhandled enumerators can point out a new option
// that lacks its word. force and overrule are separate options in the tables but are both typed as
// --force.
std::string optionWord(cli::SubcommandOption option) {
  switch (option) {
    case cli::SubcommandOption::json:
      return "--json";
    case cli::SubcommandOption::output:
      return "--output";
    case cli::SubcommandOption::dryRun:
      return "--dry-run";
    case cli::SubcommandOption::keep:
      return "--keep";
    case cli::SubcommandOption::keepDays:
      return "--keep-days";
    case cli::SubcommandOption::force:
      return "--force";
    case cli::SubcommandOption::discard:
      return "--discard";
    case cli::SubcommandOption::spreadsheet:
      return "--spreadsheet";
    case cli::SubcommandOption::since:
      return "--since";
    case cli::SubcommandOption::wholeRun:
      return "--run";
    case cli::SubcommandOption::overrule:
      return "--force";
    case cli::SubcommandOption::when:
    case cli::SubcommandOption::whenPair:
    case cli::SubcommandOption::arguments:
    case cli::SubcommandOption::file:
      break;  // positional
  }
  return {};
}

bool takes(const cli::Subcommand& subcommand, cli::SubcommandOption option) {
  for (const cli::SubcommandOption taken : subcommand.options)
    if (taken == option) return true;
  return false;
}

// What the arguments of ordedit set and ordmon set are completed with, by their position after
// the subcommand (from 0): a line of bash that sets `words`.
std::string setArguments(std::string_view program) {
  // The first argument after the subcommand gets no proposals: with positionals at 0 the
  // arithmetic test fails and `words` stays empty. From the second on, each field is offered with
  // its = attached, and nospace keeps bash from adding a space, so that the value can be typed
  // straight after it. Where compopt fails, its message is dropped and the names are still
  // offered.
  if (program == "ordedit") {
    std::string fields;
    for (const ordedit::FieldCommand& command : ordedit::fieldCommands)
      fields += std::string(fields.empty() ? "" : " ") + std::string(command.name) + "=";
    return "((positionals >= 1)) && words=\"" + fields + "\" && compopt -o nospace 2>/dev/null";
  }
  // Position 0 gets the levels, numbered from 1 up to and including levelCount, and position 1 the
  // operations. The case has no branch for later positions, so they propose nothing.
  std::string levels;
  for (int level = 1; level <= ordmon::levelCount; ++level)
    levels += (levels.empty() ? "" : " ") + ordmon::levelText(level);
  return "case $positionals in 0) words=\"" + levels + "\" ;; 1) words=\"" +
         std::string(levelOperations) + "\" ;; esac";
}

// One branch of the case on the subcommand.
std::string subcommandBranch(std::string_view program, const cli::Subcommand& subcommand) {
  std::string options(sharedOptions);
  for (const cli::SubcommandOption option : subcommand.options)
    if (const std::string word = optionWord(option); !word.empty()) options += " " + word;
  // The branch is one if chain, built in order: a word that starts with a dash gets the options,
  // the elif parts follow by position, and the else comes last. An elif added after the else would
  // be a bash syntax error. The program's name is written in here directly, not as the @P@ mark.
  std::string branch = "    " + std::string(subcommand.name) +
                       ")\n      if [[ $cur == -* ]]; then\n" + "        words=\"" + options +
                       "\"\n";
  if (takes(subcommand, cli::SubcommandOption::when))
    branch += "      elif ((positionals == 0)); then\n        words=$(_" + std::string(program) +
              "_generations)\n";
  // Both of the first two arguments are generations, hence positions 0 and 1, where the single one
  // above is completed at position 0 alone.
  if (takes(subcommand, cli::SubcommandOption::whenPair))
    branch += "      elif ((positionals <= 1)); then\n        words=$(_" + std::string(program) +
              "_generations)\n";
  // File names go into COMPREPLY one per line and the function returns at once. Passed through
  // `words`, a name with a space in it would be split by the compgen -W at the script's end.
  if (takes(subcommand, cli::SubcommandOption::file))
    branch +=
        "      elif ((positionals == 0)); then\n"
        "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n        return\n";
  if (takes(subcommand, cli::SubcommandOption::arguments))
    branch += "      else\n        " + setArguments(program) + "\n";
  return branch + "      fi\n      ;;\n";
}

// A test of a generation's directory that holds one of the program's files.
std::string holdsProgramFile(const storage::ProgramFiles& files) {
  // Two files a and b give [[ -e $directory/a || -e $directory/b ]]. Inside [[ ]] bash does not
  // split $directory, so it needs no quotes there. The file names are pasted in as they are and
  // must hold no spaces or shell characters, and there must be at least one, since an empty [[ ]]
  // is a syntax error.
  std::string test;
  for (const std::string_view file : files.files)
    test += std::string(test.empty() ? "" : " || ") + "-e $directory/" + std::string(file);
  return "[[ " + test + " ]]";
}

// The text stops inside the open case on the subcommand; the generated branches follow, and
// scriptTail closes it. By default bash splits words at =, so --game=dir arrives as --game, = and
// dir, and the loops step over the = where there is one. In this raw string a closing parenthesis
// directly followed by a double quote would end the literal.
constexpr std::string_view scriptHead =
    R"(# bash completion for @P@: its subcommands and their options, @WHAT@, and the backup
# generations that restore puts back. Made by make_completion from the program's own tables.

# The game directory as the data file names are glued to it: --game's, with a slash, or the
# first line of info.dat in the current directory, read as the program reads it.
_@P@_game() {
  local i word line=
  for ((i = 1; i < ${#COMP_WORDS[@]} - 1; i++)); do
    if [[ ${COMP_WORDS[i]} == --game ]]; then
      word=${COMP_WORDS[i + 1]}
      [[ $word == = ]] && word=${COMP_WORDS[i + 2]}
      printf '%s\n' "${word%/}/"
      return
    fi
  done
  [[ -f info.dat && -r info.dat ]] && IFS= read -r line <info.dat
  line=${line%%$'\r'*}
  line=${line#"${line%%[! $'\t']*}"}
  if [[ $line == \"* ]]; then
    line=${line#\"}
    line=${line%%\"*}
  else
    line=${line%%,*}
    line=${line%"${line##*[! ]}"}
  fi
  printf '%s\n' "$line"
}

# The names of the program's generations in backups/: a date and time, perhaps .N after it, of a
# directory (not a link) that holds one of the program's files.
_@P@_generations() {
  local directory name rest
  for directory in "$(_@P@_game)backups"/*/; do
    directory=${directory%/}
    [[ -d $directory && ! -L $directory ]] || continue
    name=${directory##*/}
    [[ ${name:0:19} == [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]-[0-9][0-9]-[0-9][0-9] ]] || continue
    rest=${name:19}
    [[ -z $rest || $rest =~ ^\.[0-9]+$ ]] || continue
    @HOLDS@ && printf '%s\n' "$name"
  done
}

_@P@() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()
  case $prev in
    --game)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --output)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --keep | --keep-days | --since)
      return
      ;;
  esac
  # The subcommand, and how many arguments that are no options come after it.
  local i word subcommand= positionals=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --game | --keep | --keep-days | --output | --since)
        ((i++))
        [[ ${COMP_WORDS[i]} == = ]] && ((i++))
        continue
        ;;
      -* | =) continue ;;
    esac
    if [[ -z $subcommand ]]; then
      subcommand=$word
    else
      ((positionals++))
    fi
  done
  local words=
  case $subcommand in
    "")
      if [[ $cur == -* ]]; then
        words="@START@"
      else
        words="@SUBCOMMANDS@"
      fi
      ;;
)";

constexpr std::string_view scriptTail = R"(  esac
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _@P@ @P@
)";

// The search goes on behind the inserted text, so a replacement that contains the mark is not
// replaced again. In _@P@() with ordmon the mark is at 1 and the next search starts at 7, on the
// parenthesis. The mark must not be empty, or the loop would never end.
std::string replaced(std::string text, std::string_view mark, std::string_view by) {
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + by.size()))
    text.replace(at, mark.size(), by);
  return text;
}

std::string completionScript(std::string_view program, const cli::ProgramCommandLine& line) {
  std::string subcommands;
  std::string branches;
  for (const cli::Subcommand& subcommand : line.subcommands) {
    subcommands += (subcommands.empty() ? "" : " ") + std::string(subcommand.name);
    branches += subcommandBranch(program, subcommand);
  }
  // The parts are joined before the marks are filled, so names from the tables are searched too
  // and must not contain a mark. @P@ comes last and so also reaches the text put in for the other
  // marks.
  std::string script = std::string(scriptHead) + branches + std::string(scriptTail);
  script = replaced(
      std::move(script), "@WHAT@",
      program == "ordedit" ? "the fields that set changes" : "the levels and operations of set");
  script = replaced(std::move(script), "@HOLDS@", holdsProgramFile(line.files));
  script = replaced(std::move(script), "@START@", startOptions);
  script = replaced(std::move(script), "@SUBCOMMANDS@", subcommands);
  return replaced(std::move(script), "@P@", program);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() != 2 || (arguments[0] != "ordedit" && arguments[0] != "ordmon")) {
    std::cerr << "usage: make_completion ordedit|ordmon FILE\n";
    return 2;
  }
  const cli::ProgramCommandLine& line =
      arguments[0] == "ordedit" ? ordedit::commandLine : ordmon::commandLine;
  // Binary mode keeps each line end a bare newline on any platform; bash would take a carriage
  // return as part of the command.
  std::ofstream out{std::string(arguments[1]), std::ios::binary | std::ios::trunc};
  out << completionScript(arguments[0], line);
  // Closing flushes what is still buffered, so a full disk shows up in the test below. A failed
  // open leaves the stream failed through the write and the close, so this one test covers all
  // three.
  out.close();
  if (!out) {
    std::cerr << "make_completion: cannot write " << arguments[1] << "\n";
    return 1;
  }
  return 0;
}
