/*
 * Turns an export's text, CSV or JSON lines, back into rows of strings in the order of the
 * columns. next() hands out one row at a time: nextCsv checks the header before the first row,
 * nextJson parses a line and leaves the lookup of its members to rowOfObject. Input that does not
 * fit comes back as a row with a number and a reason, so that the caller can report it and go on.
 * A wrong header or a CSV error ends the reading.
 */
#include "import_rows.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "csv.h"

namespace cli {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

using Json = nlohmann::json;

// What a CSV header row has where export's has its columns, or nothing when it is export's.
std::optional<std::string> headerFault(const std::vector<std::string>& header,
                                       std::span<const ImportColumn> columns) {
  // Names are compared before the counts, so a left-out column is reported where it is missing: a,
  // c against a, b, c gives column 2, not the number of columns.
  for (std::size_t i = 0; i < std::min(header.size(), columns.size()); ++i)
    if (header[i] != columns[i].name)
      return "is not export's header: column " + std::to_string(i + 1) + " is \"" + header[i] +
             "\" where export writes \"" + std::string(columns[i].name) + "\"";
  if (header.size() != columns.size())
    return "is not export's header: it has " + std::to_string(header.size()) +
           " columns where export writes " + std::to_string(columns.size());
  return std::nullopt;
}

ImportRow refusedRow(long number, std::string reason) {
  return {number, {}, std::move(reason)};
}

// The words for what export writes of a kind.
std::string_view kindWords(JsonKind kind) {
  switch (kind) {
    case JsonKind::integer:
      return "a whole number";
    case JsonKind::boolean:
      return "true or false";
    case JsonKind::text:
      return "a text";
    case JsonKind::textOrNull:
      return "a text or null";
  }
  return {};
}

// A member's value as CSV would hold it, or nothing when it is not of its kind.
std::optional<std::string> valueOfKind(const Json& value, JsonKind kind) {
  // A quoted "12" is no integer and a quoted "true" no boolean, though CSV would hold the same
  // characters.
  const bool text = value.is_string() && kind != JsonKind::integer && kind != JsonKind::boolean;
  if (text) return value.get<std::string>();
  // Null and an empty text both become an empty string, so a row no longer tells them apart.
  if (value.is_null() && kind == JsonKind::textOrNull) return std::string();
  if (value.is_boolean() && kind == JsonKind::boolean)
    return std::string(value.get<bool>() ? "true" : "false");
  // Asked before is_number_integer, which holds for unsigned numbers as well: 18446744073709551615
  // taken as an int64_t would come out as -1. A number written 3.0 is a float to the parser and
  // fits neither test.
  if (value.is_number_unsigned() && kind == JsonKind::integer)
    return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer() && kind == JsonKind::integer)
    return std::to_string(value.get<std::int64_t>());
  return std::nullopt;
}

// Why a line's object holds a member that export does not write there, or nothing.
std::optional<std::string> strangeMember(const Json& object, std::string_view in,
                                         std::span<const ImportColumn> columns) {
  for (const auto& member : object.items()) {
    const std::string& key = member.key();
    // On the line itself (`in` empty) a key may be a column that lies in no object, or the name of
    // an object; within an object it must be one of that object's columns.
    const bool known = std::ranges::any_of(columns, [&](const ImportColumn& column) {
      return (column.object == in && column.name == key) || (in.empty() && column.object == key);
    });
    if (!known)
      return "has a member \"" + key + "\"" +
             (in.empty() ? "" : " in \"" + std::string(in) + "\"") + " that export does not write";
  }
  return std::nullopt;
}

// The row of a JSON line's object, or its refusal.
ImportRow rowOfObject(long number, const Json& line, std::span<const ImportColumn> columns) {
  // Strange members are looked for before missing ones, so a misspelt name is reported as it was
  // written.
  if (auto fault = strangeMember(line, {}, columns)) return refusedRow(number, std::move(*fault));
  ImportRow row{number, {}, {}};
  // Values are pushed in the order of the columns, whatever order the line's members have.
  for (const ImportColumn& column : columns) {
    const std::string name(column.name);
    const Json* holder = &line;
    if (!column.object.empty()) {
      const auto object = line.find(std::string(column.object));
      if (object == line.end() || !object->is_object())
        return refusedRow(number, "has no object \"" + std::string(column.object) + "\"");
      if (auto fault = strangeMember(*object, column.object, columns))
        return refusedRow(number, std::move(*fault));
      holder = &*object;
    }
    const auto member = holder->find(name);
    if (member == holder->end()) return refusedRow(number, "has no member \"" + name + "\"");
    auto value = valueOfKind(*member, column.kind);
    if (!value)
      return refusedRow(number,
                        "has \"" + name + "\" that is not " + std::string(kindWords(column.kind)));
    row.values.push_back(std::move(*value));
  }
  return row;
}

}  // namespace

// csv_ is built over input_, where the mark is already gone; otherwise it would become part of the
// first header name. Members are initialized in the order of their declaration, so input_ has to
// be declared before csv_.
ImportRows::ImportRows(std::string_view input, const CommandLineChoice& choice,
                       std::span<const ImportColumn> columns)
    : input_(input.starts_with(byteOrderMark) ? input.substr(byteOrderMark.size()) : input),
      json_(choice.json),
      spreadsheet_(choice.spreadsheet),
      columns_(columns),
      csv_(input_) {}

std::optional<ImportRow> ImportRows::next() {
  if (ended_) return std::nullopt;
  return json_ ? nextJson() : nextCsv();
}

std::optional<ImportRow> ImportRows::nextCsv() {
  // Taken before csv_.next, which moves the row number on.
  const bool header = csv_.row() == 0;
  if (!csv_.next(fields_)) {
    ended_ = true;
    // Without an error the input simply ended; with one, the refusal is the last row given out.
    if (csv_.error().empty()) return std::nullopt;
    return refusedRow(csv_.row(), csv_.error());
  }
  if (header) {
    if (auto fault = headerFault(fields_, columns_)) {
      // Under another header the fields cannot be matched to the columns, so nothing after it is
      // read.
      ended_ = true;
      return refusedRow(1, std::move(*fault));
    }
    return nextCsv();
  }
  // This refuses one row and leaves ended_ alone, so the rows after it are still read.
  if (fields_.size() != columns_.size())
    return refusedRow(csv_.row(), "has " + std::to_string(fields_.size()) +
                                      " fields where export writes " +
                                      std::to_string(columns_.size()));
  ImportRow row{csv_.row(), {}, {}};
  for (const std::string& field : fields_)
    row.values.emplace_back(spreadsheet_ ? text::spreadsheetCellText(field) : field);
  return row;
}

// Blank lines are passed over; a line ends at a line feed, its carriage return dropped.
std::optional<ImportRow> ImportRows::nextJson() {
  while (!input_.empty()) {
    // find gives npos for a last line without a line feed, and min makes that the size. The
    // removal below is held to the size too: a final {} has end 2 and removes 2 characters, not 3.
    const std::size_t end = std::min(input_.find('\n'), input_.size());
    std::string_view line = input_.substr(0, end);
    input_.remove_prefix(std::min(end + 1, input_.size()));
    // Counted before blank lines are passed over, so the number is the line's place in the input.
    ++lineNumber_;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    // The false turns exceptions off: a line that does not parse gives a discarded value, and the
    // lines after it can still be read.
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object())
      return refusedRow(lineNumber_, "is not a JSON object");
    return rowOfObject(lineNumber_, object, columns_);
  }
  ended_ = true;
  return std::nullopt;
}

}  // namespace cli
