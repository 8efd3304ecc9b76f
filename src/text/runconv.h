// Conversion of runs of internal text to the output codes, sixteen bytes at
// a time where the text allows: pure functions from a text range into a
// buffer, which the output writer hands to the stream.
#pragma once

#include <cstddef>

// The JIS row and cell bytes of every Shift-JIS pair (l, t): the row
// depends on l and on whether t lies above 0x9E, the cell on t alone. Worked
// out on integers wider than a byte, keeping the low byte; EUC is the same
// with the top bit of each byte flipped (adding 0x80 to the low byte).
struct jistables {
    unsigned char row[2][256] = {};
    unsigned char cell[256] = {};
};
constexpr jistables makejis() {
    jistables j;
    for (int l = 0; l < 256; l++)
        for (int upper = 0; upper < 2; upper++) {
            int r = l > 0x9F ? l - 0x40 : l;
            r = 2 * r - (upper ? 0xE0 : 0xE1);
            j.row[upper][l] = static_cast<unsigned char>(r & 0xFF);
        }
    for (int t = 0; t < 256; t++) {
        int c = t <= 0x9E ? (t >= 0x80 ? t - 1 : t) - 0x1F : t - 0x7E;
        j.cell[t] = static_cast<unsigned char>(c & 0xFF);
    }
    return j;
}
inline constexpr jistables jistab = makejis();

// External characters start at this lead byte; a substitute's pairs are
// printed whatever their lead (nolead).
constexpr int extlead = 0xF0;
constexpr int nolead = 0x100;

// Where a conversion writes: from o on, never past limit + runslack (the
// caller keeps that much room beyond limit).
constexpr size_t runslack = 512;
struct runout {
    char *o;
    char *limit;
    bool shifted;        // JIS: the kanji set is designated on the output
    char kanjiin = 'B';  // final byte of ESC $ (JIS)
    char kanjiout = 'B'; // final byte of ESC ( (JIS)
};

// Converts the ordinary characters of [p, end), p starting a character, to
// JIS, EUC or UTF-8: single bytes 0x01..0x80 and pairs whose lead lies below
// stop. Returns where it stopped: at end, at a lead byte from stop up, at a
// lead byte whose second byte would lie at end (never written), or anywhere
// once out.o has passed out.limit (the caller makes room and goes on from
// there). Shift-JIS is not handled here: it is copied (sjisrunend). The
// table of output codes (codes.h) names each code's.
const unsigned char *jisrun(const unsigned char *p, const unsigned char *end, int stop,
                            runout &out);
const unsigned char *eucrun(const unsigned char *p, const unsigned char *end, int stop,
                            runout &out);
const unsigned char *utf8run(const unsigned char *p, const unsigned char *end, int stop,
                             runout &out);

// Shift-JIS output: the end of the ordinary characters from p (which starts
// a character) before the next external character, or before a lead byte
// cut by end.
const unsigned char *sjisrunend(const unsigned char *p, const unsigned char *end, int stop);
