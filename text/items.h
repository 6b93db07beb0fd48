// The item rules: how one text or one number is cut out of a typed line or read from a
// text file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "numbers.h"

namespace text {

// A typed line's text item, or nothing when the line breaks the rules (a comma outside
// quotes, text after a closing quote).
std::optional<std::string> cutTextItem(std::string_view line);
// A typed line's number item.
ParsedNumber cutNumberItem(std::string_view line);

// A text item as it is written to a text file: in double quotes when it holds a comma, so that
// the item rules read it back whole; bare otherwise. A text that holds a double quote as well
// cannot be quoted and is written bare.
std::string fileItem(std::string_view text);

// A text file read whole into memory, with a read position. A byte 0x1A ends the file.
struct TextFile {
  std::string path;
  std::string bytes;
  std::size_t position = 0;
};

// The file's bytes before its first 0x1A byte, read from the start; `path` names it in messages.
TextFile textFileOf(std::string path, std::string bytes);
bool atEndOfFile(const TextFile& file);
std::string readTextItem(TextFile& file);  // throws base::FatalError "Input past end of file"
// A number item; a text that is not a number gives its numericValue. Throws base::FatalError
// "Input past end of file", or "Overflow" for a number beyond single precision.
float readNumberItem(TextFile& file);
// The same, saying whether the item's text was a number at all (for the reports).
struct NumberItem {
  float value = 0;
  bool isNumber = true;
};
NumberItem readCheckedNumberItem(TextFile& file);

}  // namespace text
