// The code page 932 tables of UTF-8 output and input, generated at build
// time from the build system's iconv (codegen/cp932gen), so that nothing is
// loaded at run time to print or read UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// The UTF-8 form of one Shift-JIS pair: up to two characters (a pair of
// half-width katakana takes two); len 0 when the code page has none.
struct utf8entry {
    unsigned char bytes[7];
    unsigned char len;
};
constexpr int sjisfirstlead = 0x81;
constexpr int sjisleads = 0x100 - sjisfirstlead;
// Pair (l, t) at (l - sjisfirstlead) * 256 + t, for l = 0x81..0xFF.
extern const utf8entry sjisutf8tab[sjisleads * 256];

// A Unicode value and its code page 932 form: one byte (below 0x100), a
// lead and a second byte (lead * 256 + second), or none (0: the value is
// dropped, as iconv drops the tag characters).
struct unisjis {
    uint32_t code;
    uint16_t sjis;
};
// Every value that converts, in ascending order of code.
extern const unisjis unisjistab[];
extern const size_t unisjiscount;
