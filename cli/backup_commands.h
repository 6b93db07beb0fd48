// The backups, restore and recover subcommands, the same for both programs but for the files
// that each keeps.
#pragma once

#include <array>

#include "command_line.h"

namespace cli {

// Lists the program's generations, oldest first: name, kind, then each file and its size, and
// the files it lacks (or JSON lines).
int listBackups(const SubcommandRun& run);

// Puts the generation WHEN names back (the newest by default), after keeping the files as they
// are now as a generation of their own; with --dry-run says what would change. Refused, unless
// --force, while a screen of the program is open on the game, and when the generation lacks a
// file or holds one whose shape the program's check finds wrong.
int restoreBackup(const SubcommandRun& run);

// Finishes or undoes a save that an interrupted run left; with --discard, first moves the
// journals that cannot be taken up aside.
int recoverSaves(const SubcommandRun& run);

// The option sets that both programs' subcommands take.
inline constexpr std::array reportOptions{SubcommandOption::json, SubcommandOption::output};
inline constexpr std::array setOptions{SubcommandOption::arguments, SubcommandOption::dryRun,
                                       SubcommandOption::keep, SubcommandOption::keepDays};
inline constexpr std::array exportOptions{SubcommandOption::json, SubcommandOption::output,
                                          SubcommandOption::spreadsheet};
inline constexpr std::array importOptions{
    SubcommandOption::file,   SubcommandOption::json, SubcommandOption::spreadsheet,
    SubcommandOption::dryRun, SubcommandOption::keep, SubcommandOption::keepDays};
inline constexpr std::array restoreOptions{SubcommandOption::when, SubcommandOption::dryRun,
                                           SubcommandOption::keep, SubcommandOption::keepDays,
                                           SubcommandOption::force};
inline constexpr std::array recoverOptions{SubcommandOption::discard};
inline constexpr std::array logOptions{SubcommandOption::arguments, SubcommandOption::since,
                                       SubcommandOption::json, SubcommandOption::output};
inline constexpr std::array undoOptions{SubcommandOption::arguments, SubcommandOption::wholeRun,
                                        SubcommandOption::overrule,  SubcommandOption::dryRun,
                                        SubcommandOption::keep,      SubcommandOption::keepDays};
inline constexpr std::array diffOptions{SubcommandOption::whenPair, SubcommandOption::json,
                                        SubcommandOption::output};

// The backups, restore and recover rows of a program's subcommand table.
inline constexpr Subcommand backupsSubcommand{"backups", "List the backup generations",
                                              reportOptions, listBackups};
inline constexpr Subcommand restoreSubcommand{"restore", "Put a backup generation back",
                                              restoreOptions, restoreBackup};
inline constexpr Subcommand recoverSubcommand{"recover",
                                              "Finish or undo a save that an interrupted run left",
                                              recoverOptions,
                                              recoverSaves,
                                              {},
                                              true};

}  // namespace cli
