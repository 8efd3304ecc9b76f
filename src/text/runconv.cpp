// Run conversion a block of 64 bytes at a time. The characters of a block
// are found all at once as bit masks (a byte from 0x81 up starts a pair
// when an even number of such bytes lie before it in their stretch), and
// then written by lead bytes and stretches of single bytes, with no step
// waiting for the length of the one before. Near the end of the text, and
// at the rare bytes (external characters, 0x80 in UTF-8, pairs UTF-8
// lacks), a character at a time.
#include "text/runconv.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/settings.h"
#include "text/utf8.h"
#include "text/vec16.h"

namespace {

constexpr size_t block = 64;
// A block reads up to 64 bytes past its last piece's start.
constexpr ptrdiff_t blockneed = 2 * block;

// The bytes of a block, as bit i for byte i.
struct blockbytes {
    uint64_t high = 0; // from 0x81 up: a lead or a second byte
    uint64_t ext = 0;  // from 0xF0 up
    uint64_t b80 = 0;  // the byte 0x80
};

template <bool wantext, bool want80>
[[gnu::always_inline]] inline blockbytes classify(const unsigned char *p) {
    blockbytes b;
    for (size_t i = 0; i < block; i += 16) {
        const u8x16 v = load16(p + i);
        b.high |= lanebits(reinterpret_cast<u8x16>(v > 0x80)) << i;
        if constexpr (wantext) b.ext |= lanebits(reinterpret_cast<u8x16>(v >= 0xF0)) << i;
        if constexpr (want80) b.b80 |= lanebits(reinterpret_cast<u8x16>(v == 0x80)) << i;
    }
    return b;
}

// The leads of a block that starts a character: in each stretch of bytes
// from 0x81 up, the first, third, fifth... (adding a stretch's first bit
// clears the stretch, which tells the stretches that start on an even bit).
uint64_t leadsof(uint64_t high) {
    constexpr uint64_t even = 0x5555555555555555u;
    const uint64_t starts = high & ~(high << 1);
    const uint64_t evenruns = high & ~(high + (starts & even));
    return (evenruns & even) | (high & ~evenruns & ~even);
}

uint64_t below(unsigned n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// How much of a block is done a block at a time: up to the first byte that
// needs a character at a time, and never a lead at its last byte.
unsigned blockcut(uint64_t lead, uint64_t rare) {
    const unsigned limit = lead >> 63 ? block - 1 : block;
    const unsigned first = static_cast<unsigned>(std::countr_zero(rare));
    return first < limit ? first : limit;
}

void putesc(char *o, char set, char final) {
    o[0] = 0x1B;
    o[1] = set;
    o[2] = final;
}

void jispair(unsigned l, unsigned t, unsigned flip, char *o) {
    o[0] = static_cast<char>(jistab.row[t > 0x9E][l] ^ flip);
    o[1] = static_cast<char>(jistab.cell[t] ^ flip);
}

// One block in JIS (flip 0) or EUC (flip 0x80): the same length as the
// text, every byte worked out at once, sixteen at a time, as the lead of a
// pair (its row, from the byte and the next), as the second byte (its
// cell) and as itself, and the one that it is taken: as jistab has them.
[[gnu::always_inline]] inline void jisblock(const unsigned char *p, char *o, uint64_t lead,
                                            unsigned char flip) {
    const uint64_t second = lead << 1;
    for (unsigned i = 0; i < block; i += 16) {
        const u8x16 v = load16(p + i), next = load16(p + i + 1);
        const u8x16 r = v - (reinterpret_cast<u8x16>(v > 0x9F) & 0x40);
        const u8x16 row = r + r + 0x1F + (reinterpret_cast<u8x16>(next > 0x9E) & 1);
        const u8x16 high = reinterpret_cast<u8x16>(v > 0x9E);
        const u8x16 mid = reinterpret_cast<u8x16>(v > 0x7F) & ~high;
        const u8x16 cell = v - 0x1F - (mid & 1) - (high & 0x5F);
        const u8x16 l = lanemask(static_cast<unsigned>(lead >> i));
        const u8x16 t = lanemask(static_cast<unsigned>(second >> i));
        const u8x16 out = (l & (row ^ flip)) | (t & (cell ^ flip)) | (~(l | t) & v);
        std::memcpy(o + i, &out, sizeof out);
    }
}

// The last bytes of a text, fewer than a block needs, go a block at a time
// too from a copy with NULs after them (padded): most texts are that short.
// The copy's blocks end at its end, and before a lead that the end cuts off.
template <int code, int stop, bool padded = false>
const unsigned char *convertin(const unsigned char *p, const unsigned char *end, runout &out) {
    char *o = out.o;
    bool shifted = out.shifted;
    while (p < end && o <= out.limit) {
        if constexpr (!padded) {
            if (end - p < blockneed) {
                out.o = o;
                out.shifted = shifted;
                unsigned char tail[2 * blockneed];
                const auto n = static_cast<size_t>(end - p);
                std::memcpy(tail, p, n);
                // NULs after it to the copy's end: a block and its pieces
                // read up to two blocks from its start, and nothing of the
                // copy is left unset.
                std::memset(tail + n, 0, sizeof tail - n);
                return p + (convertin<code, stop, true>(tail, tail + n, out) - tail);
            }
        }
        if (padded || end - p >= blockneed) {
            const blockbytes b = classify<(stop < nolead), code == kcodeutf8>(p);
            const uint64_t lead = leadsof(b.high);
            uint64_t rare = 0;
            if constexpr (stop < nolead) rare |= lead & b.ext;
            if constexpr (code == kcodeutf8) rare |= b.b80 & ~(lead << 1); // as a single byte
            if constexpr (padded) {
                const auto left = static_cast<unsigned>(end - p);
                if (left <= block) rare |= ~below(left - 1) & (~below(left) | lead);
            }
            const unsigned cut = blockcut(lead, rare);
            const uint64_t in = below(cut);
            const uint64_t leads = lead & in;
            unsigned done = cut;
            if constexpr (code == kcodeeuc) {
                jisblock(p, o, leads, 0x80);
                o += cut;
            } else if (cut > 0) {
                // Written in pieces, each all pairs or all single bytes:
                // one copy of 64 bytes for a piece of single bytes (and in
                // JIS for the converted pairs too), the escapes between.
                const uint64_t was = shifted ? 1 : 0;
                const uint64_t pair = (leads | leads << 1) & in;
                const uint64_t change = (pair ^ (pair << 1 | was)) & in;
                char conv[2 * block];
                const unsigned char *from = p;
                if constexpr (code == kcodejis) {
                    std::memset(conv + block, 0, block);
                    jisblock(p, conv, leads, 0);
                    from = reinterpret_cast<const unsigned char *>(conv);
                }
                for (uint64_t m = change | 1; m;) {
                    const unsigned i = static_cast<unsigned>(std::countr_zero(m));
                    m &= m - 1;
                    const unsigned j = m ? static_cast<unsigned>(std::countr_zero(m)) : cut;
                    const bool kanji = pair >> i & 1;
                    if constexpr (code == kcodejis) {
                        putesc(o, kanji ? '$' : '(', kanji ? out.kanjiin : out.kanjiout);
                        o += change >> i & 1 ? 3 : 0;
                    } else if (kanji) {
                        unsigned k = i;
                        for (; k < j; k += 2) {
                            const utf8entry &e =
                                sjisutf8tab[(p[k] - sjisfirstlead) * 256u + p[k + 1]];
                            if (e.len == 0) break; // the code page lacks it
                            std::memcpy(o, &e, sizeof e);
                            o += e.len;
                        }
                        if (k < j) {
                            done = k;
                            break;
                        }
                        continue;
                    }
                    std::memcpy(o, from + i, block);
                    o += j - i;
                }
                if constexpr (code == kcodejis) shifted = pair >> (cut - 1) & 1;
            }
            p += done;
            if (done > 0) continue;
        }
        // One character.
        const unsigned c = *p;
        if (c < 0x81) {
            if constexpr (code == kcodejis) {
                if (shifted) {
                    putesc(o, '(', out.kanjiout);
                    o += 3;
                    shifted = false;
                }
            }
            if (code == kcodeutf8 && c == 0x80) {
                std::memcpy(o, utf8byte80, sizeof utf8byte80 - 1);
                o += sizeof utf8byte80 - 1;
            } else {
                *o++ = static_cast<char>(c);
            }
            p++;
            continue;
        }
        if (static_cast<int>(c) >= stop || end - p < 2) break;
        if constexpr (code == kcodeutf8) {
            o += utf8pair(static_cast<int>(c), p[1], o);
        } else {
            if constexpr (code == kcodejis) {
                if (!shifted) {
                    putesc(o, '$', out.kanjiin);
                    o += 3;
                    shifted = true;
                }
            }
            jispair(c, p[1], code == kcodeeuc ? 0x80 : 0, o);
            o += 2;
        }
        p += 2;
    }
    out.o = o;
    out.shifted = shifted;
    return p;
}

template <int code>
const unsigned char *convertcode(const unsigned char *p, const unsigned char *end, int stop,
                                 runout &out) {
    return stop == extlead ? convertin<code, extlead>(p, end, out)
                           : convertin<code, nolead>(p, end, out);
}

} // namespace

const unsigned char *jisrun(const unsigned char *p, const unsigned char *end, int stop,
                            runout &out) {
    return convertcode<kcodejis>(p, end, stop, out);
}

const unsigned char *eucrun(const unsigned char *p, const unsigned char *end, int stop,
                            runout &out) {
    return convertcode<kcodeeuc>(p, end, stop, out);
}

const unsigned char *utf8run(const unsigned char *p, const unsigned char *end, int stop,
                             runout &out) {
    return convertcode<kcodeutf8>(p, end, stop, out);
}

const unsigned char *sjisrunend(const unsigned char *p, const unsigned char *end, int stop) {
    if (stop == extlead) {
        while (end - p >= blockneed) {
            const blockbytes b = classify<true, false>(p);
            const uint64_t lead = leadsof(b.high);
            if (const uint64_t ext = lead & b.ext) return p + std::countr_zero(ext);
            p += lead >> 63 ? block - 1 : block;
        }
        // The last bytes (most texts are shorter than a block needs) from
        // a copy with NULs after them, which begin no pair: the run ends at
        // an external character's lead, or at a lead that the end cuts off.
        unsigned char tail[blockneed + block] = {};
        const auto n = static_cast<unsigned>(end - p);
        std::memcpy(tail, p, n);
        for (unsigned at = 0; at < n;) {
            const blockbytes b = classify<true, false>(tail + at);
            const uint64_t lead = leadsof(b.high) & below(n - at);
            const uint64_t cut = n - at <= block ? lead & (uint64_t{1} << (n - at - 1)) : 0;
            if (const uint64_t stops = (lead & b.ext) | cut)
                return p + at + std::countr_zero(stops);
            at += lead >> 63 ? block - 1 : block;
        }
        return end;
    }
    while (p < end) {
        if (*p < 0x81) {
            p++;
            continue;
        }
        if (*p >= stop || end - p < 2) break;
        p += 2;
    }
    return p;
}
