// The command line's refusals in the programs' own words: the checks of the options that take a
// value, and the parser's errors retold, each naming the argument it is about.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace cli {

// An option whose value is a whole number from `least` to `most` (--keep N, --keep-days D).
CLI::Validator wholeNumberIn(const std::string& option, int least, int most);
// --game DIR: a directory that is there.
CLI::Validator existingDirectory();
// --since WHEN: a UTC date or time as the history writes it, or its start (2026-12-25T14).
CLI::Validator historyTime();
// --output FILE: a name that is not empty ("-" is standard output).
CLI::Validator reportFileName();

// What is wrong with the command line, to follow the program's (or the subcommand's) name:
// `program` is the program's parser, `chosen` the subcommand's when one was named.
std::string parseRefusal(const CLI::ParseError& error, const CLI::App& program,
                         const CLI::App* chosen);

// A value that the positionals of `app` have no room for.
std::string surplusValueRefusal(const CLI::App& app, const std::string& value);

}  // namespace cli
