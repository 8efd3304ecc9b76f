// The kanji code of the user's locale, the output code when no -c is given.
#pragma once

#include <cstdint>

// From the locale that LC_ALL, LC_CTYPE or LANG names (the first one set):
// kcodeutf8 for UTF-8, kcodeeuc for EUC-JP, kcodesjis for Shift_JIS and
// code page 932, and kcodesjis (the documented default) for C, POSIX and
// every other character set.
int16_t localekcode();
// The same for a character set's name as locales spell it ("UTF-8",
// "utf8", "eucJP", "SJIS", ...).
int16_t codesetkcode(const char *codeset);
