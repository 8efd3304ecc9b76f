// EUC-JP as the build system's iconv reads it, in tables generated at build
// time (codegen/cp932gen), for the dictionary compiler's EUC-JP imports: no
// converter is needed at run time, on a system that has none as well.
#pragma once

#include <cstdint>

// A byte below 0x8E or from 0x90 to 0x9F is the character of its own value.
// The others begin a code: 0x8E and one byte, 0x8F and two (JIS X 0212),
// or two bytes (JIS X 0208), every byte after the first 0xA1 to 0xFE.
constexpr bool eucsingle(unsigned char b) {
    return b < 0x8E || (b >= 0x90 && b <= 0x9F);
}
constexpr int euclow = 0xA1, euchigh = 0xFE;
constexpr int eucrow = euchigh - euclow + 1;
// Unicode values, 0 where iconv has none: euckana[t - euclow] for 8E t;
// euc0208[(a - euclow) * eucrow + b - euclow] for a b; euc0212 likewise
// for 8F a b.
extern const uint16_t euckana[eucrow];
extern const uint16_t euc0208[eucrow * eucrow];
extern const uint16_t euc0212[eucrow * eucrow];
