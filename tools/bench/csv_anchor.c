/* The anchor of the bench's CSV export: the records of a game's players.dat as the CSV that
   ordedit export writes, by a plain C program (export_anchor.h). Every text byte goes out
   through a table as its glyph's UTF-8; a text holding a comma or a quote is put in quotes,
   its quotes doubled.
     csv_anchor GAME_DIRECTORY > players.csv */
#include "export_anchor.h"

static void putText(const char* s, int n) {
  const int quoted = memchr(s, ',', (size_t)n) || memchr(s, '"', (size_t)n);
  if (quoted) *o++ = '"';
  for (int i = 0; i < n; ++i) {
    const unsigned char b = (unsigned char)s[i];
    if (quoted && b == '"') *o++ = '"';
    memcpy(o, form[b], 4);
    o += formLength[b];
  }
  if (quoted) *o++ = '"';
  *o++ = ',';
}

static void putRecord(const char* r, long number) {
  putNumber(number);
  *o++ = ',';
  const int deleted = isDeleted(r);
  putBytes(deleted ? "true," : "false,", deleted ? 5 : 6);
  const char* bbsName = openedBy(r);
  putText(bbsName ? bbsName : "", bbsName ? (int)strlen(bbsName) : 0);
  int n;
  for (int i = 0; i < 18; ++i) {
    const char* s = fieldText(r, i, &n);
    putText(s, n);
  }
  const char* status = r + STATUS_AT;
  for (int i = 0; i < 15; ++i) {
    const char* s = shown(statuses[i].kind, status, statuses[i].width, &n);
    putText(s, n);
    status += statuses[i].width;
  }
  putText(r + STATUS_AT + 1, 1);
  o[-1] = '\r';
  *o++ = '\n';
  flushOut(0);
}

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: csv_anchor GAME_DIRECTORY\n"), 2;
  setForms();
  putBytes("record,deleted,bbsName,", 23);
  for (int i = 0; i < 18; ++i) putBytes(fields[i].name, strlen(fields[i].name)), *o++ = ',';
  for (int i = 0; i < 15; ++i) putBytes(statuses[i].name, strlen(statuses[i].name)), *o++ = ',';
  putBytes("storedAliveCharacter\r\n", 22);
  readNames(argv[1]);
  forEachRecord(argv[1], putRecord);
  flushOut(1);
  return 0;
}
