// The columns of ordedit export taken back, as set and import take them: each value given for a
// column goes to the record by the rule of the edit screen's command for it, and a column that
// no command changes takes only the value it holds. One listing of what the save would write.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_directory.h"
#include "record_visit.h"

namespace ordedit {

// What export prints of a record beyond its fields.
struct RecordPlace {
  long number = 0;
  bool deleted = false;
  std::optional<std::string> bbsName;  // CP437: the real name of the entry that opens it
};

// A value given for a column, the column named as export names it, the value in UTF-8.
struct ColumnValue {
  std::string_view column;
  std::string_view value;
};

bool isExportColumn(std::string_view name);

// Gives the values to the visit, each by its column's rule, and says why each refused one is
// refused ("kills: Invalid data. ..."); none when every value was taken. A value equal to the one
// the record held when it was opened changes nothing and is never refused. record, deleted,
// bbsName and the fields that no command changes take only that value; weapon and defense take
// their letter in either case; statusString and storedAliveCharacter are judged after the status
// values: the ones held, or the ones the given status values make. A column given twice is
// refused. Throws FatalError for a name that is no column.
std::vector<std::string> takeColumnValues(const storage::GameDirectory& game,
                                          const RecordPlace& place,
                                          std::span<const ColumnValue> values, RecordVisit& visit);

// Whether the save of the visit would change any value of the record.
bool changesRecord(const RecordVisit& visit);

// The listing of a visit, a line for each value, two spaces in: a changed value as it was and as
// it will be (  kills: "7" -> "12"), the others as they are when `everyValue`. When the record
// changes, so that it is saved, a field the save writes otherwise than the file holds it says so
// with both (  closetFights: "0" (stored " 0", saved as "0 ")).
std::string valueLines(const RecordVisit& visit, bool everyValue);

}  // namespace ordedit
