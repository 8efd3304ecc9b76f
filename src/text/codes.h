// The output codes, one row each: the letter -c takes, the name the
// parameter report gives, the locale character sets that choose it, its
// Windows code page, and how the output writer converts internal text to
// it. Every place that treats one code otherwise than another asks this
// table, so that a new code is a row (with its converters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "text/runconv.h"

struct outcode {
    int16_t code;     // the value of settings.kcode
    char letter;      // of -c (either case)
    const char *name; // in the parameter report (-zp); JIS adds its two finals
    // The locale character sets that choose it, normalised (lower case,
    // no '-' or '_') and separated by blanks; null: the code of every
    // other set.
    const char *codesets;
    unsigned winpage; // the Windows code page of names, arguments and console
    bool escapes;     // kanji between the escape sequences of JIS
    bool utf8;        // UTF-8: typed terms are read as UTF-8, a -g file may be UTF-8
    bool lowtrail;    // a second byte may be ASCII ('\\' ends a character, as in Shift-JIS)
    // One pair (l, t), l from 0x81, into o (room for 4 bytes); the bytes
    // written. The JIS escapes around it are the writer's.
    size_t (*pair)(int l, int t, char *o);
    // A run of ordinary characters, converted by the code's run converter
    // (runconv.h); null: the run is copied as it stands (sjisrunend finds
    // its end).
    const unsigned char *(*run)(const unsigned char *p, const unsigned char *end, int stop,
                                runout &out);
    // A term typed in the code, into out (empty) as Shift-JIS; false for
    // text that is no valid sequence of the code's characters, or holds
    // one that Shift-JIS lacks.
    bool (*input)(const char *s, std::string &out);
};

constexpr int outcodecount = 4;
extern const outcode outcodes[outcodecount];

// The row of a code; Shift-JIS's for a value that is no code.
const outcode &outcodeof(int16_t code);
// The row that -c's letter chooses; null for none.
const outcode *outcodeofletter(char letter);
// The code a character set's name chooses, as locales spell it ("UTF-8",
// "utf8", "eucJP", "SJIS", ...): compared without case, '-' and '_';
// Shift-JIS for every set that no row names.
int16_t outcodeofcodeset(const char *codeset);

// A name typed in the output code (a path, a file name) as internal text, so
// that the output writer prints it as typed: with UTF-8 output the Shift-JIS
// form of the name (a character without one becomes '?'); else the name.
std::string dispname(const char *name);

// Appends the Shift-JIS pair of the JIS X 0208 code (j1, j2), each 0x21..0x7E
// (other values give whatever the arithmetic gives); shared by tosjis and
// the code escapes of typed terms.
void jistosjis(std::string &out, int j1, int j2);

// A message (internal text without external characters, up to a NUL) in
// the output code code, for a stream the output writer does not write
// (standard error): JIS with its escapes, back in ASCII at the end.
std::string outtext(std::string_view internal, int16_t code);
