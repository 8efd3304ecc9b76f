// Search terms to index keys: match markers, romanised input, code escapes.
#pragma once

enum { matchexact = 0, matchprefix = 1, matchsuffix = 2 };

// The key (at most 20 bytes) of the last searchkey call.
extern char keybuf[21];

// The key of term with its match kind, or null (after its message, if any).
const char *searchkey(const char *term, int &kind);
// About the term of the last searchkey call that gave a key: its whole
// conversion (the markers off, neither cut to the key's 20 bytes nor
// reversed; overwritten by the next tokana call), and whether it names a
// character other than kana and the long mark, typed as itself or as a code
// escape. Such a term is a written form rather than a reading: romanised
// input and capitals only ever give kana and letters.
const char *keyfull();
bool keywritten();

// Whether a two-byte character is one that readings are written in:
// hiragana, katakana or the long mark.
constexpr bool kanachar(unsigned char c1, unsigned char c2) {
    return (c1 == 0x82 && c2 >= 0x9F && c2 <= 0xF1) ||
           (c1 == 0x83 && c2 >= 0x40 && c2 <= 0x96 && c2 != 0x7F) || (c1 == 0x81 && c2 == 0x5B);
}
// Romanised input, capitals and escapes to Shift-JIS; null for a bad escape,
// a byte that begins no character (0xA0..0xDF, 0xFD..0xFF) or a lead byte
// without its second byte.
const char *tokana(const char *text);
