// UTF-8 as an output and input code: the code page 932 table that maps the
// program's Shift-JIS text to UTF-8, filled once on first use, and the
// conversion of typed UTF-8 terms and names back to Shift-JIS.
#pragma once

#include <string>

// The UTF-8 form of one Shift-JIS pair: up to two characters (a pair of
// half-width katakana takes two); len 0 when the code page has none.
struct utf8entry {
    char bytes[7];
    unsigned char len;
};
constexpr int utf8firstlead = 0x81;
// The table for lead bytes 0x81..0xFF, 256 entries each. A row is filled
// the first time utf8pair meets its lead byte; until then its entries have
// len 0, so a caller that finds len 0 falls back to utf8pair.
const utf8entry *utf8table();

// Writes the UTF-8 form of the Shift-JIS pair (l, t) to standard output;
// a pair the table cannot map prints as "[%02x%02x]".
void pututf8pair(int l, int t);
// Stores the UTF-8 form of (l, t), or its "[%02x%02x]" form, at out (room
// for 8 bytes); returns the number of bytes stored.
size_t utf8pair(int l, int t, char *out);
// Writes a single byte 0x01..0x80: ASCII as it is, 0x80 (unmapped) as "[80]".
void pututf8byte(int c);
// A UTF-8 text in Shift-JIS; false when it is not UTF-8 or a character has
// no Shift-JIS form (out then holds what converted before it).
bool utf8tosjis(const char *s, std::string &out);
// A name typed in the output code (a path, a file name) as internal text, so
// that the output writer prints it as typed: with UTF-8 output the Shift-JIS
// form of the name (a character without one becomes '?'); else the name.
std::string dispname(const char *name);
