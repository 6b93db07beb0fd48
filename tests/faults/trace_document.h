// docs/save-sequences.md as the recorded traces read it, so that the document cannot drift from
// what the programs do. The document holds two kinds of table:
//
// - A step's calls, under a heading that names the step in backticks with the names it takes in
//   capitals ("### `replace FILE`"): one row a call, `| call | on | orders |`, where "on" is the
//   path in the game directory (`G` for the directory itself; `FROM` -> `TO` for a rename or a
//   link) with the step's names in it.
// - Lists of steps, `| sequence | calls |` for the sequences the proofs record (by the name
//   SaveSequence::table gives) and `| steps | calls |` for lists that several sequences share:
//   each cell of calls is steps separated by "; ", each a step's name with what it takes, and
//   "×N" after one that comes N times.
//
// Both the document's calls and a recorded trace are put in the same words: a temporary's or a
// journal's six random characters are X, a generation's date and time <date-time>, a level's
// number N, and the removals of one directory's files that come one after another are in the
// order of their names (a directory lists its files in no set order).
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "trace_model.h"

namespace crash {

struct DocumentedStep {
  std::vector<std::string> takes;  // the names its calls take ("FILE")
  std::vector<std::string> calls;  // "renameat .FILE.X -> FILE"
};

struct TraceDocument {
  std::map<std::string, DocumentedStep> steps;
  std::map<std::string, std::string> lists;  // a list of steps' name -> its cell of calls
  std::set<std::string> sequences;           // the lists that are sequences
};

// Reads the document. Throws std::runtime_error naming what does not read.
TraceDocument readTraceDocument(const std::filesystem::path& path);

// The calls of the list or step `name`, expanded. Throws std::runtime_error for a step it does
// not know, or given the wrong number of names.
std::vector<std::string> documentedCalls(const TraceDocument& document, const std::string& name);

// The recorded calls in the document's words.
std::vector<std::string> recordedCalls(const Trace& trace);

}  // namespace crash
