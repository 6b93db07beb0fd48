/* The anchor of the bench's JSON export: the records of a game's players.dat as the JSON lines
   that ordedit export --json writes, by a plain C program (export_anchor.h). Every text byte
   goes out through a table: its glyph's UTF-8, a quote or backslash escaped.
     json_anchor GAME_DIRECTORY > players.jsonl */
#include "export_anchor.h"

static void putText(const char* s, int n) {
  *o++ = '"';
  for (int i = 0; i < n; ++i) {
    const unsigned char b = (unsigned char)s[i];
    memcpy(o, form[b], 4);
    o += formLength[b];
  }
  *o++ = '"';
}

static void putKey(const char* lead, const char* name) {
  putBytes(lead, strlen(lead));
  *o++ = '"';
  putBytes(name, strlen(name));
  putBytes("\":", 2);
}

static void putRecord(const char* r, long number) {
  putKey("{", "record");
  putNumber(number);
  putKey(",", "deleted");
  const int deleted = isDeleted(r);
  putBytes(deleted ? "true" : "false", deleted ? 4 : 5);
  putKey(",", "bbsName");
  const char* bbsName = openedBy(r);
  if (bbsName)
    putText(bbsName, (int)strlen(bbsName));
  else
    putBytes("null", 4);
  int n;
  for (int i = 0; i < 18; ++i) {
    putKey(",", fields[i].name);
    const char* s = fieldText(r, i, &n);
    putText(s, n);
  }
  const char* status = r + STATUS_AT;
  for (int i = 0; i < 15; ++i) {
    putKey(i == 0 ? ",\"status\":{" : ",", statuses[i].name);
    const char* s = shown(statuses[i].kind, status, statuses[i].width, &n);
    putText(s, n);
    status += statuses[i].width;
  }
  putKey(",", "storedAliveCharacter");
  putText(r + STATUS_AT + 1, 1);
  putBytes("}}\n", 3);
  flushOut(0);
}

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: json_anchor GAME_DIRECTORY\n"), 2;
  setForms(); /* a quote and a backslash escaped */
  setForm('"', 0), memcpy(form['"'], "\\\"", 2), formLength['"'] = 2;
  setForm('\\', 0), memcpy(form['\\'], "\\\\", 2), formLength['\\'] = 2;
  readNames(argv[1]);
  forEachRecord(argv[1], putRecord);
  flushOut(1);
  return 0;
}
