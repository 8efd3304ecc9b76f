// UTF-8 as an output and input code, through the code page 932 tables the
// build generates (text/cp932tab.h): the program's Shift-JIS pairs in
// UTF-8, and typed UTF-8 terms and names back to Shift-JIS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/cp932tab.h"

// The bytes "[%02x%02x]" of a code that prints as its value (a pair the
// code page lacks, an external character without a substitute) at out
// (room for 6); returns 6.
size_t codeform(int l, int t, char *out);
// The UTF-8 form of the pair (l, t), l from 0x81, or its code form when the
// code page has none, at out (room for 8 bytes); returns the length.
size_t utf8pair(int l, int t, char *out);
// The single byte 0x80 has no character in the code page either.
constexpr char utf8byte80[] = "[80]";
// The code page 932 form of a Unicode value: one byte (below 0x100), a
// lead and a second byte (lead * 256 + second), 0 for a value the code page
// drops, or -1 when it has none.
long sjisof(uint32_t code);
// A UTF-8 text in Shift-JIS; false when it is not UTF-8 or a character has
// no Shift-JIS form (out then holds what converted before it).
bool utf8tosjis(const char *s, std::string &out);
