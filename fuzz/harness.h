// Fuzz harnesses: one function per file reader (and one for the search-term
// conversion) that writes the input to a file and runs every operation on it.
// Shared by the libFuzzer targets and by the seed regression test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzzfn = void (*)(const uint8_t *data, size_t size);

struct fuzztarget {
    const char *name;
    fuzzfn run;
    // The bytes the regression test damages: [hdroff, hdroff + hdrlen) of
    // the input (file headers, directories, first items).
    size_t hdroff;
    size_t hdrlen;
};

void fuzzidx(const uint8_t *data, size_t size);
void fuzzlst(const uint8_t *data, size_t size);
void fuzzdat(const uint8_t *data, size_t size);
// Input: 2 bytes (little-endian) giving the INF file's length, the INF file,
// then the DAT file; a length beyond the input gives the INF all of it.
void fuzzinf(const uint8_t *data, size_t size);
// Same input as fuzzinf; runs the link display over every page's entries.
void fuzzlinks(const uint8_t *data, size_t size);
// Input: 2 + 2 bytes giving the IDX and LST lengths, the IDX, LST and DAT
// files of a main dictionary; word searches of every kind, the listings, the
// position display and the full print.
void fuzzsearch(const uint8_t *data, size_t size);
void fuzzdhlink(const uint8_t *data, size_t size);
void fuzzdn(const uint8_t *data, size_t size);
void fuzzsls(const uint8_t *data, size_t size);
void fuzzgaiji(const uint8_t *data, size_t size);
// tosjis, searchkey and tokana on the bytes as one NUL-terminated term, in
// every input code.
void fuzzkana(const uint8_t *data, size_t size);

// The spelling index's rules on each line of the input as a headword line
// (record n for line n): its forms lie in the line and match it, and the
// index of all of them is built, opens and finds the first form filed.
void fuzzspelling(const uint8_t *data, size_t size);

// The dictionary compiler on the input as a source file, an EDICT file and a
// KANJIDIC file: reading, then the layout of what was accepted, whose every
// file must open with its reader and whose entries are found by their readings.
void fuzzsource(const uint8_t *data, size_t size);
void fuzzedict(const uint8_t *data, size_t size);
void fuzzkanjidic(const uint8_t *data, size_t size);
// Input: the value of KOTOMARU, then command-line arguments, each ended by a
// NUL (the last one need not be); applied as the program applies them, then
// the parameter report and the usage text.
void fuzzoptions(const uint8_t *data, size_t size);

// The full-text index reader on the input as its database: opened, asked
// queries of every kind (index terms, short terms that scan, phrases, one
// menu's rows), its header reported and closed. In a build with SQLite only.
void fuzzfts(const uint8_t *data, size_t size);

// The web server's reading of a request head, of the chunked body after it
// and of the byte range it asks of files of several sizes; the head read
// from a part of the input agrees with the head read from all of it, as
// the server reads one while its bytes arrive.
void fuzzhttp(const uint8_t *data, size_t size);

extern const fuzztarget fuzztargets[];
extern const size_t fuzztargetcount;
// The target of that name, or null.
const fuzztarget *fuzzfind(const std::string &name);

// The private scratch directory of the harnesses (made on first use,
// removed at exit) and an input written to a file in it.
const std::string &scratchdir();
std::string writeinput(const char *name, const uint8_t *data, size_t size);
// Reports a fault the sanitizers cannot see and aborts.
[[noreturn]] void fault(const char *what);

// Seed inputs for a target, made with the project's writers.
std::vector<std::string> fuzzseeds(const std::string &name);
// The INF-and-DAT input of fuzzinf and fuzzlinks.
std::string fuzzpair(const std::string &inf, const std::string &dat);
// The IDX-LST-DAT input of fuzzsearch.
std::string fuzztriple(const std::string &idx, const std::string &lst, const std::string &dat);
