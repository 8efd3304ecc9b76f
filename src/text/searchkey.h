// Search terms to index keys: match markers, romanised input, code escapes.
#pragma once

#include <cstdint>
#include <string>

#include "base/report.h"

enum { matchexact = 0, matchprefix = 1, matchsuffix = 2 };
// What a search heading names besides the three kinds of a key: a wildcard
// pattern (text/pattern.h) and a full-text query.
enum { matchpattern = 3, matchtext = 4 };

// What the conversion of a term leaves, in an object of the caller's (a
// session has one), so that callers never share it.
struct keystate {
    // The key (at most 20 bytes) that searchkey gave.
    char key[21] = {};
    // The term's whole conversion (the markers off, neither cut to the key's
    // 20 bytes nor reversed; tokana's result, overwritten by its next call).
    std::string kana;
    // Whether the converted text names a character other than kana and the
    // long mark, typed as itself or as a code escape. Such a term is a
    // written form rather than a reading: romanised input and capitals only
    // ever give kana and letters.
    bool written = false;
    // The term as typed, converted to Shift-JIS.
    std::string typed;
};

// The key of term (typed in the output code code) with its match kind, in
// ks.key, or null after its message to msgs (if any).
const char *searchkey(keystate &ks, const char *term, int &kind, int16_t code, msgsink &msgs);

// Whether a two-byte character is one that readings are written in:
// hiragana, katakana or the long mark.
constexpr bool kanachar(unsigned char c1, unsigned char c2) {
    return (c1 == 0x82 && c2 >= 0x9F && c2 <= 0xF1) ||
           (c1 == 0x83 && c2 >= 0x40 && c2 <= 0x96 && c2 != 0x7F) || (c1 == 0x81 && c2 == 0x5B);
}
// Romanised input, capitals and escapes to Shift-JIS, in ks.kana; null for
// a bad escape, a byte that begins no character (0xA0..0xDF, 0xFD..0xFF)
// or a lead byte without its second byte.
const char *tokana(keystate &ks, const char *text);
