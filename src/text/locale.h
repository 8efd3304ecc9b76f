// The output code of the user's locale, the output code when no -c is given.
#pragma once

#include <cstdint>

// From the locale that LC_ALL, LC_CTYPE or LANG names (the first one set):
// the code whose row names its character set (outcodeofcodeset), and
// Shift-JIS (the documented default) for C, POSIX and every other set.
int16_t localekcode();
