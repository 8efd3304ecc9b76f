// DHLINK table layout and the kinds of multimedia link, understood in this
// one place by the reader, the link display, the writer and the compiler.
//
// OFFSET             SIZE    DESCRIPTION
// 16 * (n - 1)          8    record n (from 1): base name of a multimedia file,
//                            up to 8 characters, NUL-terminated when shorter
// 16 * (n - 1) + 8      8    not read (zero when written)
// There is no header and no count: a record past the end fails at the read.
//
// A link mark in a text is the external character F7 xx. The mark's second
// byte, and for a figure the type of its INF link record, choose a kind;
// the kind names the link table (by number: the names are the catalogue's)
// whose record gives the file's base name, the directory the file lies in
// and its extension. F7 DE is a mark that names no file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int linkrecsize = 16;
enum : size_t { linknamelen = 8 };

// Byte offset of record n (n from 1).
inline uint64_t linkrecpos(uint32_t n) {
    return uint64_t(linkrecsize) * (n - 1);
}

constexpr unsigned char linkmarklead = 0xF7;
// The second bytes of the marks, F7 DA to F7 DF.
constexpr unsigned char linkmarkfirst = 0xDA, linkmarklast = 0xDF;

// Link record types: a plain link, and a figure of the fourth table.
constexpr uint32_t linktypeplain = 20001, linktypeuse = 20003;

struct linkkind {
    unsigned char mark; // second byte of the F7 mark
    uint32_t type;      // the link record type that selects it
    int table;          // link table number, 1 to 4
    const char *dir;    // below a dictionary directory
    const char *ext;
};

enum linkkindid { linkfig, linkuse, linkmovie, linksound, linkstroke, linkcolour, linkkindcount };
inline constexpr linkkind linkkinds[linkkindcount] = {
    {0xDA, linktypeplain, 1, "multim/fractal", "fif"}, // figure
    {0xDA, linktypeuse, 4, "multim/use", "fif"},       // figure of the fourth table
    {0xDB, linktypeplain, 2, "multim/movie", "mov"},   // moving picture
    {0xDC, linktypeplain, 2, "multim/movie", "mov"},   // moving picture with sound
    {0xDD, linktypeplain, 3, "multim/knj", "mov"},     // stroke order
    {0xDF, linktypeplain, 1, "multim/fractal", "fif"}, // colour sample
};

// The kind of the mark F7 t whose link record has the given type: the kind
// of that mark and type, else the mark's first kind; null for a mark that
// names no file.
inline const linkkind *linkkindof(unsigned t, uint32_t type) {
    const linkkind *first = nullptr;
    for (const linkkind &k : linkkinds) {
        if (k.mark != t) continue;
        if (k.type == type) return &k;
        if (!first) first = &k;
    }
    return first;
}
