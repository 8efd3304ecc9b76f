// UTF-8 as an output and input code: the code page 932 table that maps the
// program's Shift-JIS text to UTF-8, filled once on first use, and the
// conversion of typed UTF-8 terms and names back to Shift-JIS.
#pragma once

#include <string>

// Writes the UTF-8 form of the Shift-JIS pair (l, t) to standard output;
// a pair the table cannot map prints as "[%02x%02x]".
void pututf8pair(int l, int t);
// Writes a single byte 0x01..0x80: ASCII as it is, 0x80 (unmapped) as "[80]".
void pututf8byte(int c);
// A UTF-8 text in Shift-JIS; false when it is not UTF-8 or a character has
// no Shift-JIS form (out then holds what converted before it).
bool utf8tosjis(const char *s, std::string &out);
// A name typed in the output code (a path, a file name) as internal text, so
// that the output writer prints it as typed: with UTF-8 output the Shift-JIS
// form of the name (a character without one becomes '?'); else the name.
std::string dispname(const char *name);
