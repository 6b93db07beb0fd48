// ordedit import: an export given back, edited, as CSV or JSON lines. Each row is matched to its
// record by number and checked against the alias the record holds; every changed value goes
// through the rule set uses (export_columns.h); all the rows or none, as one save.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "game_directory.h"
#include "record_visit.h"

namespace ordedit {

struct ImportedRecord {
  long row = 0;  // in the input
  RecordVisit visit;
};

struct ImportPlan {
  std::vector<ImportedRecord> changed;  // the records the rows change, in file order
  std::vector<std::string> refusals;    // "row 3 (record 2): kills: reason"; none: all taken
  long records = 0;                     // in players.dat
};

// The most bytes an import of the player files may hold: six for each byte of the files (a
// character as UTF-8, in doubled quotes), a row's names and commas for each record, and a margin.
std::size_t importBound(const storage::GameDirectory& game);

// Reads the rows of `input` (the form the choice names) against the files as they are now.
// Rows go in the order export writes them, each record once. Throws FatalError for a file that
// cannot be read.
ImportPlan planImport(const storage::GameDirectory& game, std::string_view input,
                      const cli::CommandLineChoice& choice);

// Reads FILE, and prints each changed record's changes; --dry-run writes nothing, else the files
// are backed up as at a start and every changed record is saved in one save. Gives 0 (also when
// nothing changes: nothing is written), 1 when a row is refused (each refusal on standard
// error), or 2 when a record holds another player by the time of the save.
int runImport(const cli::SubcommandRun& run);

}  // namespace ordedit
