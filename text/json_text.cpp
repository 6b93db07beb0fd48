/*
 * Quotes a CP437 text as JSON by handing putForms a copy of the glyph table in which two entries
 * are replaced by their escapes.
 */
#include "json_text.h"

#include "byte_words.h"
#include "glyph_forms.h"

namespace text {

namespace {

const ByteForms& stringForms() {
  static const ByteForms forms = [] {
    ByteForms table = glyphForms();
    table['"'] = {{'\\', '"'}, 2};
    table['\\'] = {{'\\', '\\'}, 2};
    return table;
  }();
  return forms;
}

// Both escaped characters are themselves printable ASCII, so that test alone would let them pass.
bool isPlainWord(std::uint64_t word) {
  return isPrintableAscii(word) && !hasByte(word, '"') && !hasByte(word, '\\');
}

}  // namespace

char* putJsonString(char* at, std::string_view cp437) {
  *at++ = '"';
  at = putForms(at, cp437, stringForms(), isPlainWord);
  *at++ = '"';
  return at;
}

}  // namespace text
