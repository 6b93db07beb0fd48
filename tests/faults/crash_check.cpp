/*
 * Puts simulated power cuts on disk one after another, lets the program's next run deal with each,
 * and puts into words whatever then departs from the recorded run. exploreStates drives it: a
 * generator hands over cuts, each is replayed into a FileTree, repeats are dropped by fingerprint,
 * and faultsOf judges the rest. faultsOf depends on its order: lay out the state, let the recovery
 * or the check run, read the directory again, then compare. The helpers return faults as text and
 * an empty string for none, so their results are simply joined.
 */
#include "crash_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <unordered_set>

#include "backup_generations.h"
#include "fatal_error.h"
#include "history.h"
#include "save_changes.h"
#include "save_journal.h"
#include "subcommand_run.h"

namespace crash {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view journalStart = ".ordwick-journal.";
// 17 + 6 = 23 characters. layOutState wants exactly this length, so a longer or shorter name with
// the same start is laid out but not translated.
constexpr std::size_t journalNameLength = journalStart.size() + 6;
constexpr std::size_t failuresKept = 5;

// Reads the "device:inode" text that the nodes carry: "2049:131" gives device 2049 and inode 131.
// std::stoull throws where no number starts the text.
storage::FileIdentity identityFrom(const std::string& text) {
  const std::size_t colon = text.find(':');
  return {static_cast<dev_t>(std::stoull(text.substr(0, colon))),
          static_cast<ino_t>(std::stoull(text.substr(colon + 1)))};
}

// The inverse of identityFrom. translateJournal compares this text with a node's identity, so the
// two spellings must agree character for character.
std::string identityText(const storage::FileIdentity& identity) {
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The journal's files named by the identities they have now, when it is a whole journal of
// either program.
void translateJournal(const FileTree& state, const std::map<std::size_t, std::string>& laidOut,
                      const fs::path& path) {
  const std::string text = contentOf(path);
  for (const Program program : {Program::ordedit, Program::ordmon}) {
    storage::Journal journal;
    const storage::ParsedJournal parsed = storage::parseJournal(text, filesOf(program), journal);
    // When neither program accepts the text, the loop ends without writing, and the next run meets
    // the damaged journal just as the cut left it.
    if (parsed.refusal || parsed.othersJournal) continue;
    const auto& entries = state.nodes[0].entries;
    for (storage::JournalEntry& entry : journal.entries) {
      if (entry.identity == storage::FileIdentity{}) continue;  // planned on no file
      const auto found = entries.find(entry.change.name);
      // The name alone is not enough, as the cut may have left another file under it. The entry
      // gets a new identity only if the node there still has the one the journal recorded.
      const bool same = found != entries.end() &&
                        state.nodes[found->second].identity == identityText(entry.identity);
      // A replaced or absent file gets {0, 1} and not FileIdentity{}, which would turn the entry
      // into one planned on no file.
      entry.identity = same ? identityFrom(laidOut.at(found->second)) : storage::FileIdentity{0, 1};
    }
    // The stream is a temporary, closed at the end of this statement, so the journal is written
    // out before the next run opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << storage::journalText(filesOf(program).program, journal);
    return;
  }
}

// Missing files and directories get texts of their own, so callers test presence, kind and bytes
// with one string comparison; a file absent from both sides counts as equal.
std::string shownContent(const Listing& listing, const std::string& path) {
  const auto found = listing.find(path);
  if (found == listing.end()) return "<missing>";
  return found->second.directory ? "<directory>" : found->second.bytes;
}

bool hidden(const std::string& path) {
  return path.starts_with('.');
}

// The program's files in a listing, and the change history that each save appends its entries
// to: name -> content (a history not made yet holds no entries, as an empty one).
std::map<std::string, std::string> programFiles(const Listing& listing, Program program) {
  std::map<std::string, std::string> files;
  for (const std::string_view name : filesOf(program).files)
    files[std::string(name)] = shownContent(listing, std::string(name));
  const std::string history(storage::historyFileName);
  files[history] = listing.contains(history) ? shownContent(listing, history) : "";
  return files;
}

// Compares the files as one map: if the outcomes are A and B both old or both new, then A new with
// B old matches neither and is a fault, though each file is whole. The names gathered afterwards
// only word the message.
std::string dataFaults(const SaveSequence& sequence, const Recorded& recorded, const Listing& now) {
  const auto files = programFiles(now, sequence.program);
  for (const Listing& outcome : recorded.outcomes)
    if (programFiles(outcome, sequence.program) == files) return {};
  std::string changed;
  for (const auto& [name, content] : files)
    if (content != programFiles(recorded.before, sequence.program).at(name)) changed += " " + name;
  return "the program's files and the history are neither all as before nor all as after (not "
         "as before:" +
         changed + "); ";
}

// Every other file of the game directory itself: old or new, whole.
std::string otherFileFaults(const SaveSequence& sequence, const Recorded& recorded,
                            const Listing& now) {
  // The union of all three listings, so that a file that vanished and one that turned up only now
  // are both checked.
  std::set<std::string> names;
  for (const Listing* listing : {&recorded.before, &recorded.after, &now})
    for (const auto& [path, listed] : *listing)
      if (!listed.directory && path.find('/') == std::string::npos && !hidden(path) &&
          !filesOf(sequence.program).holds(path))
        names.insert(path);
  // The backups beside the files are made before the files change: once the program's files
  // are new, so is every other file the sequence changed.
  const auto files = programFiles(now, sequence.program);
  // The first comparison matters when the sequence leaves the program's files alone: before and
  // after are then equal, and without it every cut would count as new and demand finished backups.
  const bool filesNew = files != programFiles(recorded.before, sequence.program) &&
                        files == programFiles(recorded.after, sequence.program);
  std::string faults;
  for (const std::string& name : names) {
    const std::string content = shownContent(now, name);
    const std::string& after = shownContent(recorded.after, name);
    if (content != shownContent(recorded.before, name) && content != after)
      faults += name + " is neither as before nor as after; ";
    else if (filesNew && content != after)
      faults += name + " is as before, yet the program's files are new; ";
  }
  return faults;
}

// Keeps full paths as keys, so parts of different listings compare directly. The added slash keeps
// "g/1" from taking in "g/10/file".
Listing under(const Listing& listing, const std::string& directory) {
  Listing part;
  for (const auto& [path, listed] : listing)
    if (path.starts_with(directory + "/")) part[path] = listed;
  return part;
}

// Asks the program's own listing which generations count; a directory it does not list is no fault
// here. A FatalError becomes a fault in words, so it is reported with its cut and does not end the
// exploration as an exception.
std::string generationFaults(const SaveSequence& sequence, const Recorded& recorded,
                             const Listing& now, const ScratchDirectory& scratch) {
  std::string faults;
  try {
    const storage::GameDirectory game(scratch.prefix());
    // The number listed is held to the smaller of the two recorded counts: with 5 before and 5
    // after, 4 is a fault, while with 2 before and 3 after both 2 and 3 pass.
    const auto generations = storage::listGenerations(game, filesOf(sequence.program));
    // A prune never takes a generation away before the new one has its name.
    if (generations.size() < std::min(recorded.generationsBefore, recorded.generationsAfter))
      faults += std::to_string(generations.size()) + " generations listed, fewer than before (" +
                std::to_string(recorded.generationsBefore) + ") and after (" +
                std::to_string(recorded.generationsAfter) + "); ";
    for (const storage::Generation& generation : generations) {
      const std::string directory =
          std::string(storage::generationsDirectory) + "/" + generation.name;
      const Listing held = under(now, directory);
      if (held != under(recorded.before, directory) && held != under(recorded.after, directory))
        faults += "generation " + generation.name + " is listed but not whole; ";
    }
  } catch (const base::FatalError& error) {
    faults += std::string("the generations cannot be listed: ") + error.what() + "; ";
  }
  return faults;
}

// Tries the path and then each directory above it: "a/b/c", "a/b", "a". A call on a directory,
// such as a rename, thereby covers everything below it.
bool touchedBy(const std::set<std::string>& touched, std::string path) {
  for (;;) {
    if (touched.contains(path)) return true;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    path.resize(slash);
  }
}

std::string untouchedFaults(const Recorded& recorded, const Listing& now) {
  std::set<std::string> touched;
  for (const Op& op : recorded.trace.ops) {
    // A sync changes no file. Counting one on a directory would mark that directory as written,
    // and touchedBy would then excuse every change below it.
    if (op.kind == OpKind::sync || op.kind == OpKind::datasync) continue;
    touched.insert(op.path);
    if (!op.toPath.empty()) touched.insert(op.toPath);
  }
  std::string faults;
  for (const auto& [path, listed] : recorded.before) {
    if (touchedBy(touched, path)) continue;
    const auto found = now.find(path);
    if (found == now.end() || !(found->second == listed))
      faults += path + ", which the sequence does not write, changed; ";
  }
  for (const auto& [path, listed] : now)
    if (!recorded.before.contains(path) && !touchedBy(touched, path))
      faults += path + ", which the sequence does not write, appeared; ";
  return faults;
}

std::string journalFaults(const Listing& now) {
  std::string faults;
  for (const auto& [path, listed] : now)
    if (path.find(".ordwick-journal") != std::string::npos) faults += path + " is left; ";
  return faults;
}

// Once the last call has returned, every change lasts.
std::string durabilityFaults(const Recorded& recorded, const Listing& state) {
  // Judged on the state as the cut left it, before the next run can repair anything. Both
  // directions count: a file lost or different, and a file that the finished run no longer had.
  std::string lost;
  for (const auto& [path, listed] : recorded.after) {
    const auto found = state.find(path);
    if (found == state.end() || !(found->second == listed)) lost += " " + path;
  }
  for (const auto& [path, listed] : state)
    if (!recorded.after.contains(path)) lost += " " + path;
  return lost.empty() ? "" : "the sequence had returned, yet the cut changed:" + lost + "; ";
}

// The start's recovery: what it said of files it left as they were, or why it stopped.
std::string startRecoveryWords(const SaveSequence& sequence, const ScratchDirectory& scratch) {
  // Finishing or undoing a save is the recovery's normal work, so those lines are dropped; only
  // files left as is, or a stop, count as faults.
  std::string said;
  try {
    const storage::GameDirectory game(scratch.prefix());
    for (const std::string& line : storage::lockForStart(game, filesOf(sequence.program)).recovered)
      if (line.find("left as is") != std::string::npos) said += line + "\n";
  } catch (const base::FatalError& error) {
    said = std::string("the start's recovery stopped: ") + error.what() + "\n";
  }
  return said;
}

// The start's recovery as the sequence's user: in this process, or for another operator in a
// child process; gives what went wrong.
std::string startRecoveryFaults(const SaveSequence& sequence, const ScratchDirectory& scratch) {
  if (!sequence.sharedGroup) return startRecoveryWords(sequence, scratch);
  const test_support::SubcommandOutcome child =
      test_support::runInChild(becomeOtherOperator, [&]() -> test_support::SubcommandOutcome {
        return {0, startRecoveryWords(sequence, scratch), ""};
      });
  return child.status == 0 ? child.out : "the start's recovery did not run as the other operator; ";
}

// The program's check: clean, and saying at most the one line of a save it finished first.
std::string checkFaults(const SaveSequence& sequence, const ScratchDirectory& scratch,
                        bool recovers) {
  const ChildRun run =
      runSubcommandIn(sequence.program, {"check"}, scratch.path(), sequence.sharedGroup);
  std::string faults;
  if (run.status != 0)
    faults += "check ended with status " + std::to_string(run.status) + ": " + run.output + "; ";
  // With `recovers`, the error text may be empty or exactly one line telling of a finished or
  // undone save. Without it any text is a fault, since the start's recovery has already had its
  // turn.
  const bool oneLine = std::count(run.errors.begin(), run.errors.end(), '\n') == 1;
  const bool saysRecovery =
      run.errors.find(": An interrupted save was finished") != std::string::npos ||
      run.errors.find(": A failed save was undone") != std::string::npos;
  if (!run.errors.empty() && (!recovers || !oneLine || !saysRecovery ||
                              run.errors.find("left as is") != std::string::npos))
    faults += "check said: " + run.errors + "; ";
  return faults;
}

}  // namespace

void layOutState(const FileTree& state, const fs::path& game) {
  // Laying out gives the files new identities, so journals can be translated only after this call,
  // which maps each node's number to its new identity.
  const auto laidOut = layOut(state, game);
  for (const auto& [name, node] : state.nodes[0].entries)
    if (name.size() == journalNameLength && name.starts_with(journalStart) &&
        !state.nodes[node].directory)
      translateJournal(state, laidOut, game / name);
}

std::string faultsOf(const SaveSequence& sequence, const Recorded& recorded, const CrashState& cut,
                     const FileTree& state, const ScratchDirectory& scratch) {
  layOutState(state, scratch.game());
  std::string faults;
  // A point equal to the number of calls means they have all returned. `state` is compared here
  // because the run below changes the directory.
  if (cut.point == recorded.trace.ops.size()) faults += durabilityFaults(recorded, state.listing());
  // A subcommand's check is the next run; after a start's recovery it comes last, and only
  // where nothing else was found (it can only add to the faults).
  const bool startsNext = sequence.next == NextRun::start;
  faults +=
      startsNext ? startRecoveryFaults(sequence, scratch) : checkFaults(sequence, scratch, true);
  const Listing now = FileTree::read(scratch.game()).listing();
  faults += journalFaults(now) + dataFaults(sequence, recorded, now) +
            otherFileFaults(sequence, recorded, now) +
            generationFaults(sequence, recorded, now, scratch) + untouchedFaults(recorded, now);
  if (startsNext && faults.empty()) faults += checkFaults(sequence, scratch, false);
  return faults;
}

namespace {

using CrashStates =
    std::function<bool(const Persistence&, const std::function<bool(const CrashState&)>&)>;

Exploration exploreStates(const SaveSequence& sequence, const Recorded& recorded,
                          bool firstFailureEnds, const CrashStates& states) {
  Exploration exploration;
  const Persistence persistence(recorded.trace);
  const ScratchDirectory scratch;
  std::unordered_set<std::string> seen;
  exploration.complete = states(persistence, [&](const CrashState& cut) {
    ++exploration.tried;
    const FileTree state = persistence.stateOf(cut);
    // The last point's states are checked against the finished run even when an earlier
    // point left the same files.
    const bool last = cut.point == recorded.trace.ops.size();
    // A repeated layout counts as tried but is not judged again. Returning true asks for the next
    // state; false ends the generator and leaves `complete` false.
    if (!seen.insert((last ? "end\n" : "") + fingerprint(state)).second) return true;
    ++exploration.distinct;
    const std::string faults = faultsOf(sequence, recorded, cut, state, scratch);
    if (faults.empty()) return true;
    ++exploration.failed;
    // Only the descriptions are capped: 12 failing states give failed = 12 and 5 texts.
    if (exploration.failures.size() < failuresKept)
      exploration.failures.push_back(persistence.describe(cut) + "\n  => " + faults);
    return !firstFailureEnds;
  });
  return exploration;
}

}  // namespace

Exploration explore(const SaveSequence& sequence, const Recorded& recorded, bool firstFailureEnds,
                    std::size_t firstPoint) {
  Bounds bounds;
  bounds.firstPoint = firstPoint;
  return exploreStates(sequence, recorded, firstFailureEnds,
                       [&](const Persistence& persistence, const auto& visit) {
                         return forEachCrashState(persistence, bounds, visit);
                       });
}

Exploration exploreWithout(const SaveSequence& sequence, const Recorded& whole,
                           const Recorded& without, std::size_t sync) {
  // These numbers come from `whole` but are used on `without`. They are all below `sync`, so they
  // still fit: leaving out call 4 moves call 5 to 4 but keeps 0 to 3 in place, provided both runs
  // did the same up to there.
  const std::vector<std::size_t> unsynced = Persistence(whole.trace).madeDurableBy(sync);
  Exploration exploration = exploreStates(
      sequence, without, true, [&](const Persistence& persistence, const auto& visit) {
        return forEachLossOf(persistence, unsynced, sync, visit);
      });
  // The second search starts with no layouts seen, and its result replaces the first one, whose
  // counts are dropped unless it found a failure.
  return exploration.failed > 0 ? exploration : explore(sequence, without, true, sync);
}

}  // namespace crash
