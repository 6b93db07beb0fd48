/*
 * Turns the outcome of a finished save into terminal messages, taking their wording from the
 * shared text functions and adding just the key prompt.
 */
#include "show_save.h"

#include <string>

#include "console.h"
#include "keyboard.h"

namespace ordedit {

namespace {

constexpr std::string_view pressAnyKey = "Press any key.";

void showEntryGone(const NameEntry& entry) {
  const auto sentences = entryGoneText(entry);
  console::printWrapped(sentences[0]);
  console::printWrapped(sentences[1] + " " + std::string(pressAnyKey));
  console::waitKey();
}

void showConflicts(const std::vector<MergeConflict>& conflicts) {
  if (conflicts.empty()) return;
  for (const MergeConflict& conflict : conflicts)
    console::printText(conflictText(conflict), console::endLine);
  console::printText(pressAnyKey, console::endLine);
  console::waitKey();
}

}  // namespace

void showSaveOutcome(const SaveOutcome& outcome, const RecordVisit& visit) {
  console::showLines(outcome.recovered, false);
  // Shown whatever the result is: a saved record with its entry gone and two conflicts waits for
  // two keys, one here and one after both conflict lines.
  if (outcome.entryGone) showEntryGone(*outcome.entryGone);
  switch (outcome.result) {
    case SaveResult::saved:
      // With no conflicts this returns at once, without asking for a key.
      showConflicts(outcome.conflicts);
      break;
    case SaveResult::recordTaken:
      console::printText(recordTakenText(visit) + " " + std::string(pressAnyKey), console::endLine);
      console::waitKey();
      break;
  }
}

}  // namespace ordedit
