/* What the two export anchors share, in plain C: a game's namelist.dat and players.dat read as
   a C program reads them, the layout of a record, the UTF-8 of every CP437 byte and an output
   buffer. Each anchor (json_anchor.c, csv_anchor.c) is one pass over the records that writes
   every text byte by byte through a table: the floor that ordedit export is measured against.
   The name list is read as plain "bbsName ~alias" lines, without the game's item rules: the
   bench game's names need none. */
#ifndef EXPORT_ANCHOR_H
#define EXPORT_ANCHOR_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { RECORD = 240, ALIAS = 15, STATUS_AT = 36, MAX_NAMES = 1000, OUT_BLOCK = 1 << 20 };

struct field {
  const char* name;
  int width;
  int trimmed; /* without trailing spaces */
};
static const struct field fields[18] = {
    {"alias", 15, 1},       {"moneyOnHand", 8, 1},  {"moneyInStash", 8, 1},
    {"sex", 1, 1},          {"escapeCode", 4, 1},   {"statusString", 20, 0},
    {"weapon", 1, 0},       {"defense", 1, 0},      {"hitPoints", 8, 1},
    {"experience", 8, 1},   {"level", 2, 1},        {"lastPlayDate", 10, 1},
    {"closetFights", 2, 1}, {"playerFights", 1, 0}, {"kills", 3, 1},
    {"guardName", 10, 1},   {"bribe", 8, 1},        {"recordTail", 128, 0}};

/* Kinds: Y a space means "Y", N a space means "N", A the alive state, S as stored. */
struct status {
  const char* name;
  int width;
  char kind;
};
static const struct status statuses[15] = {
    {"canAttemptEscape", 1, 'Y'},   {"aliveState", 1, 'A'},        {"canDoSomethingCrazy", 1, 'Y'},
    {"hasUnfairAdvantage", 1, 'N'}, {"canFlirtWithNurse", 1, 'Y'}, {"nextFlirtLevel", 1, 'S'},
    {"bedpostNotches", 3, 'S'},     {"daysSinceLastPlay", 1, 'S'}, {"timesEscaped", 1, 'S'},
    {"canPlayPrank", 1, 'Y'},       {"unshownFlag", 1, 'N'},       {"canBeANuisance", 1, 'Y'},
    {"hasLookedAtMap", 1, 'N'},     {"guessedCodesCount", 3, 'S'}, {"lookedInTrashCan", 1, 'N'}};

/* The shown value of a status sub-field stored as s, n bytes. */
static const char* shown(char kind, const char* s, int n, int* len) {
  static const char* const alive[] = {"Y", "N", "T", ""};
  *len = 1;
  if (kind == 'S') {
    *len = n;
    return s;
  }
  if (kind == 'A') {
    const int i = s[0] == ' ' ? 0 : s[0] == '^' ? 1 : s[0] == '#' ? 2 : 3;
    *len = i == 3 ? 0 : 1;
    return alive[i];
  }
  return (s[0] == ' ') == (kind == 'Y') ? "Y" : "N";
}

/* The PC's glyphs of 0x01-0x1F and 0x80-0xFF; 0x00 shows as a space, 0x7F as a house. */
static const unsigned glyphs[] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
    0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4,
    0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9,
    0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3,
    0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524,
    0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A,
    0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3,
    0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261,
    0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F,
    0x00B2, 0x25A0, 0x00A0};
_Static_assert(sizeof glyphs / sizeof glyphs[0] == 31 + 128, "a glyph for every byte");

/* The bytes each CP437 byte is written as, and how many. */
static char form[256][4];
static int formLength[256];

static void setForm(int byte, unsigned c) {
  char* o = form[byte];
  if (c < 0x80) {
    o[0] = (char)c;
    formLength[byte] = 1;
  } else if (c < 0x800) {
    o[0] = (char)(0xC0 | c >> 6), o[1] = (char)(0x80 | (c & 0x3F));
    formLength[byte] = 2;
  } else {
    o[0] = (char)(0xE0 | c >> 12), o[1] = (char)(0x80 | (c >> 6 & 0x3F));
    o[2] = (char)(0x80 | (c & 0x3F));
    formLength[byte] = 3;
  }
}

static void setForms(void) {
  setForm(0, ' ');
  for (int b = 1; b < 0x20; ++b) setForm(b, glyphs[b - 1]);
  for (int b = 0x20; b < 0x7F; ++b) setForm(b, (unsigned)b);
  setForm(0x7F, 0x2302);
  for (int b = 0x80; b < 0x100; ++b) setForm(b, glyphs[b - 0x80 + 31]);
}

static char out[OUT_BLOCK + 16 * 1024];
static char* o = out;

static void flushOut(int always) {
  if (!always && o - out < OUT_BLOCK) return;
  if (fwrite(out, 1, (size_t)(o - out), stdout) != (size_t)(o - out)) exit(1);
  o = out;
}

static void putBytes(const char* s, size_t n) {
  memcpy(o, s, n);
  o += n;
}

static void putNumber(long n) {
  char digits[24];
  int i = 0;
  do digits[i++] = (char)('0' + n % 10);
  while ((n /= 10) > 0);
  while (i > 0) *o++ = digits[--i];
}

static char bbsNames[MAX_NAMES][256], aliases[MAX_NAMES][ALIAS + 1];
static int names, opened[MAX_NAMES];

static FILE* openIn(const char* dir, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE* f = fopen(path, "rb");
  if (!f) perror(path), exit(2);
  return f;
}

static int upper(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

static void readNames(const char* dir) {
  FILE* f = openIn(dir, "namelist.dat");
  char line[256];
  while (names < MAX_NAMES && fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = '\0';
    char* tilde = strchr(line, '~');
    if (!tilde) continue;
    snprintf(aliases[names], sizeof aliases[0], "%s", tilde + 1);
    for (char* c = aliases[names]; *c; ++c) *c = (char)upper(*c);
    *(tilde > line ? tilde - 1 : tilde) = '\0';
    snprintf(bbsNames[names++], sizeof bbsNames[0], "%s", line);
  }
  fclose(f);
}

/* The length of the text of field f at r, as it is loaded. */
static int textLength(const char* r, const struct field* f) {
  int n = f->width;
  while (f->trimmed && n > 0 && r[n - 1] == ' ') --n;
  return n;
}

/* The text of field i of record r as it is loaded, and its length: trimmed where the field is,
   a fight count of zero or less (closetFights, playerFights) as "0". */
static const char* fieldText(const char* r, int i, int* len) {
  static int at[18];
  if (at[17] == 0)
    for (int f = 1; f < 18; ++f) at[f] = at[f - 1] + fields[f - 1].width;
  const char* s = r + at[i];
  *len = textLength(s, &fields[i]);
  if (i == 12 || i == 13) {
    char count[4] = {0};
    memcpy(count, s, (size_t)*len);
    if (strtod(count, NULL) <= 0) *len = 1, s = "0";
  }
  return s;
}

/* The bbsName of the first entry that opens record r (its alias, upper-cased), or NULL; no
   record opens any after the one that ends the player data. */
static const char* openedBy(const char* r) {
  static int ended;
  if (ended) return NULL;
  ended = (unsigned char)r[0] <= 32 || (unsigned char)r[0] >= 129;
  char key[ALIAS + 1];
  int n = textLength(r, &fields[0]);
  for (int i = 0; i < n; ++i) key[i] = (char)upper(r[i]);
  key[n] = '\0';
  const char* found = NULL;
  for (int i = 0; i < names; ++i)
    if (!opened[i] && n > 0 && strcmp(aliases[i], key) == 0) {
      opened[i] = 1;
      if (!found) found = bbsNames[i];
    }
  return found;
}

static int isDeleted(const char* r) {
  char key[ALIAS + 1];
  int n = textLength(r, &fields[0]);
  for (int i = 0; i < n; ++i) key[i] = (char)upper(r[i]);
  key[n] = '\0';
  return strcmp(key, "DELETED2") == 0;
}

/* Hands every record of players.dat to each(record, number); a last piece is zero-filled. */
static void forEachRecord(const char* dir, void (*each)(const char*, long)) {
  static char in[4096 * RECORD];
  FILE* f = openIn(dir, "players.dat");
  long number = 0;
  size_t n;
  while ((n = fread(in, 1, sizeof in, f)) > 0) {
    if (n % RECORD) memset(in + n, 0, RECORD - n % RECORD), n += RECORD - n % RECORD;
    for (size_t at = 0; at < n; at += RECORD) each(in + at, ++number);
  }
  fclose(f);
}

#endif
