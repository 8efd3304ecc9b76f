// DAT reader: a directory of pages and their Shift-JIS text (CR line ends),
// with a one-page cache. One file open at a time in a reader object; its
// state is private to dat.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/datformat.h"
#include "files/reader.h"

// A text position: DAT page (from 1) and byte offset in the page; "%ld.%ld".
struct textpos {
    uint32_t page;
    uint32_t offset;
};

struct datstate;
using datreader = readerof<datstate>;
extern template class readerof<datstate>;

int datopen(datreader &r, const char *path);
int datclose(datreader &r);
int dathead(datreader &r);
int datpage(datreader &r, uint32_t page);
// The entry text at (page, offset), CR turned into LF, up to the empty line.
int dattext(datreader &r, uint32_t page, uint32_t offset, std::string &out);
// The same text as the page stores it, its CRs as they are: a view of the
// loaded page when the entry lies in it (datpage), else of the bytes read
// for it, good until the reader reads again; marks (unless null) says
// whether it holds the lead byte of the link marks anywhere.
int datstored(datreader &r, uint32_t page, uint32_t offset, std::string_view &out,
              bool *marks = nullptr);
// A stored text as dattext gives it.
void storedtext(std::string_view stored, std::string &out);
// Where the entry text at offset of the loaded page ends, as dattext cuts
// it: just after the first CR of the empty line, or at the page's end; 0
// when no page is loaded or offset lies outside it.
uint32_t datentryend(const datreader &r, uint32_t offset);
int datdump(datreader &r, uint32_t first, uint32_t last);

// The loaded page as the dumps and the full print show it: CR as LF, and
// trailing empty lines cut to one line end (a copy; the cache stays as
// stored). Null when no page is loaded.
const char *datpagetext(datreader &r);
// The loaded page: its data (len bytes, read into the page buffer or seen
// in the mapping of the file) and length; the page count of the open file.
// Null / 0 when closed.
const char *datgetpage(const datreader &r);
uint32_t datgetlen(const datreader &r);
uint32_t datgetcount(const datreader &r);
bool datisopen(const datreader &r);
