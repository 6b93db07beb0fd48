/*
 * Lists backup generations, puts one back, and recovers interrupted saves. A restore runs as one
 * chain under a single lock: choose a generation, plan the steps, refuse what is unfit, then write
 * only the files that differ. The steps feed both the writing and the lines printed afterwards, so
 * they outlive the move of their bytes. Refusals leave as FatalError, while reports go through a
 * ReportOutput that each command finishes before it returns 0.
 */
#include "backup_commands.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backup_generations.h"
#include "game_lock.h"
#include "report_output.h"
#include "save_changes.h"
#include "start_backups.h"

namespace cli {

namespace {

std::string sizeText(std::uintmax_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// The widest kind's name, so that the files of every generation start in one column.
constexpr std::size_t kindWidth = [] {
  std::size_t widest = 0;
  for (const storage::KindName& entry : storage::kindNames)
    widest = std::max(widest, entry.name.size());
  return widest;
}();

std::string lackingText(const storage::LackingFile& file) {
  if (file.found.empty()) return file.name;
  return file.name + " (" + file.found + " in its place)";
}

// One generation as one line: dump() without an indent adds no line breaks, and ordered_json keeps
// the keys in the order they are set. Both arrays are created before they are filled, so an empty
// one shows as [] and not as a missing key.
std::string generationJson(const storage::Generation& generation) {
  nlohmann::ordered_json object;
  object["generation"] = generation.name;
  object["kind"] = storage::kindName(generation.kind);
  object["files"] = nlohmann::ordered_json::array();
  for (const storage::GenerationFile& file : generation.files)
    object["files"].push_back({{"name", file.name}, {"size", file.size}});
  object["lacks"] = nlohmann::ordered_json::array();
  for (const storage::LackingFile& file : generation.lacking) object["lacks"].push_back(file.name);
  return object.dump() + "\n";
}

std::string generationLine(const storage::Generation& generation, bool json) {
  if (json) return generationJson(generation);
  std::string line = generation.name + "  ";
  const std::string_view kind = storage::kindName(generation.kind);
  line += kind;
  line.append(kindWidth - kind.size(), ' ');
  // The separator changes after the first entry, which gives for example "  a.dat 10 bytes, b.dat
  // 1 byte; lacks c.dat": two spaces open the files, "; lacks " opens the lacking ones, and commas
  // part the rest.
  const char* separator = "  ";
  for (const storage::GenerationFile& file : generation.files) {
    line += separator;
    line += file.name + " " + sizeText(file.size);
    separator = ", ";
  }
  if (generation.files.empty()) line += "  (no files)";
  separator = "; lacks ";
  for (const storage::LackingFile& file : generation.lacking) {
    line += separator;
    line += lackingText(file);
    separator = ", ";
  }
  return line + "\n";
}

struct ChangeWords {
  storage::RestoreChange change;
  const char* planned;
  const char* done;
};

constexpr std::array<ChangeWords, 3> changeWords{{
    {storage::RestoreChange::unchanged, "unchanged", "unchanged"},
    {storage::RestoreChange::replaced, "would be replaced", "replaced"},
    {storage::RestoreChange::created, "would be created", "created"},
}};

std::string stepLine(const storage::RestoreStep& step, bool planned) {
  std::string line = step.name + ": ";
  for (const ChangeWords& words : changeWords)
    if (words.change == step.change) line += planned ? words.planned : words.done;
  if (step.change != storage::RestoreChange::unchanged) {
    line += " (";
    // With no size now, only the generation's is given, as in "a.dat: created (20 bytes in the
    // generation)"; otherwise it reads "a.dat: replaced (1 byte now, 20 bytes in the generation)".
    if (step.sizeNow) line += sizeText(*step.sizeNow) + " now, ";
    line += sizeText(step.sizeInGeneration) + " in the generation)";
  }
  return line + "\n";
}

// A restore replaces files that an open screen of the program holds in memory and would save
// over again: refused, naming the screens, unless the operator insists.
void refuseUnderOpenScreens(const SubcommandRun& run) {
  // Force is settled before the screens are looked up. Without it, only screens of this run's own
  // program count, so another program open on the game does not stop the restore.
  if (run.choice.force) return;
  std::string screens;
  for (const storage::OpenScreen& screen : otherOpenScreens(run.game))
    if (screen.program == run.files.program)
      screens += (screens.empty() ? "" : ", ") + describe(screen);
  if (!screens.empty())
    throw base::FatalError("Not put back: " + std::string(run.files.program) +
                               " is open on this game (" + screens +
                               "); quit it first, or give --force",
                           "restore");
}

std::string sourceOf(const storage::Generation& generation) {
  return std::string(storage::generationsDirectory) + "/" + generation.name;
}

// What keeps the generation from being put back as it is: each file it lacks, and the findings
// of the program's check on the shape of each copy it holds (the first, and how many more).
std::vector<std::string> unfitness(const SubcommandRun& run, const storage::Generation& generation,
                                   const std::vector<storage::RestoreStep>& steps) {
  const std::string source = sourceOf(generation);
  std::vector<std::string> problems;
  for (const storage::LackingFile& file : generation.lacking)
    problems.push_back(file.found.empty()
                           ? source + " lacks " + file.name
                           : source + "/" + file.name + " is " + file.found + ", not a file");
  // A program without a shape check has its generations judged on the lacking files alone.
  if (!run.checkShape) return problems;
  for (const storage::RestoreStep& step : steps) {
    const std::vector<Finding> findings = run.checkShape(step.name, step.bytes);
    if (findings.empty()) continue;
    std::string problem = source + "/" + findingText(findings.front());
    if (findings.size() > 1) problem += " (and " + std::to_string(findings.size() - 1) + " more)";
    problems.push_back(std::move(problem));
  }
  return problems;
}

// A generation that is not whole, or holds a file that does not read back as the program
// reads it, would put back files that the program cannot use: refused, naming each, unless
// the operator insists.
void refuseUnfit(const SubcommandRun& run, const std::vector<std::string>& problems) {
  if (run.choice.force || problems.empty()) return;
  std::string message = "Not put back: ";
  for (const std::string& problem : problems) message += problem + "; ";
  throw base::FatalError(message + "give --force to put back what it holds all the same",
                         "restore");
}

std::string lackingLine(const storage::LackingFile& file) {
  return file.name + ": not in the generation, left as it is\n";
}

// The files are put back; says where they were kept as they were.
void putBack(const SubcommandRun& run, const storage::GameLock& lock,
             const storage::Generation& generation, std::vector<storage::RestoreStep> changes,
             ReportOutput& output) {
  // Asked only here, when files are about to be written, so a dry run or a restore with nothing to
  // change goes through under an open screen.
  refuseUnderOpenScreens(run);
  const storage::RestoreOutcome outcome = restoreGeneration(
      lock, std::move(changes), run.choice.kept(), run.history(), run.restoreHistory);
  std::string line = "Put back " + sourceOf(generation);
  if (!outcome.before.empty())
    line += "; the files as they were are in " + std::string(storage::generationsDirectory) + "/" +
            outcome.before;
  output.write(line + "\n");
  // The files are already back when pruning fails, so this is a note on standard error and the
  // exit status stays 0.
  if (outcome.pruneFailure) run.note(storage::cannotPrune(*outcome.pruneFailure));
}

}  // namespace

int listBackups(const SubcommandRun& run) {
  ReportOutput output(run.choice.output);
  const std::vector<storage::Generation> generations =
      storage::listGenerations(run.game, run.files);
  // With JSON an empty list prints nothing, as this sentence would not parse as a JSON line.
  if (generations.empty() && !run.choice.json)
    output.write("No backup generations in " + run.game.path(storage::generationsDirectory) + "\n");
  for (const storage::Generation& generation : generations)
    output.write(generationLine(generation, run.choice.json));
  output.finish();
  return 0;
}

int restoreBackup(const SubcommandRun& run) {
  // Taken before the listing and held to the end, so the plan is made and carried out under the
  // same lock, after any interrupted save has been taken up.
  const storage::LockedGame locked = run.lockForSave();
  const std::vector<storage::Generation> generations =
      storage::listGenerations(run.game, run.files);
  const storage::Generation& generation = chooseGeneration(run.game, generations, run.choice.when);
  std::vector<storage::RestoreStep> steps = storage::planRestore(run.game, generation);
  // Must come before the loop below, which moves out of the steps the bytes that the shape check
  // reads. It also comes before the dry run is considered, so an unfit generation is refused there
  // too unless forced.
  refuseUnfit(run, unfitness(run, generation, steps));
  // The copies' bytes go to the restore; the steps keep what their lines say.
  std::vector<storage::RestoreStep> changes;
  for (storage::RestoreStep& step : steps)
    if (step.change != storage::RestoreChange::unchanged)
      changes.push_back(
          {step.name, step.change, step.sizeNow, step.sizeInGeneration, std::move(step.bytes)});

  ReportOutput output;
  const std::string source = sourceOf(generation);
  // Read before changes is moved into putBack, since the test after the branches still needs it.
  const bool changing = !changes.empty();
  if (run.choice.dryRun)
    output.write("Putting back " + source + " would change:\n");
  else if (!changing)
    output.write("Nothing to put back: the files " + source + " holds are as they are now\n");
  else
    putBack(run, locked.lock, generation, std::move(changes), output);
  // Written after putBack has returned, so "replaced" and "created" are said only of a restore
  // that went through. Unchanged files are still among the steps and get a line as well.
  if (run.choice.dryRun || changing)
    for (const storage::RestoreStep& step : steps) output.write(stepLine(step, run.choice.dryRun));
  // Lacking files get this far only under --force, as each of them is a problem that refuseUnfit
  // throws for.
  for (const storage::LackingFile& file : generation.lacking) output.write(lackingLine(file));
  output.finish();
  return 0;
}

int recoverSaves(const SubcommandRun& run) {
  // Locked directly and not by lockForSave, which takes up interrupted saves itself. Here the
  // discard has to go first, because a journal that cannot be taken up would stop the recovery
  // after it.
  const storage::GameLock lock(run.game, run.files);
  ReportOutput output;
  if (run.choice.discard)
    for (const std::string& moved : storage::discardRefusedJournals(
             run.game, run.files, storage::journalSizeBound(run.game, run.files)))
      output.write("Moved aside: " + moved + "\n");
  const std::vector<std::string> recovered = storage::recoverInterruptedSaves(lock);
  for (const std::string& line : recovered) output.write(line + "\n");
  if (recovered.empty()) output.write("No interrupted save to finish\n");
  output.finish();
  return 0;
}

}  // namespace cli
