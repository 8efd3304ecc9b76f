// DN reader: stroke count (item number) to a list of element numbers.
#pragma once

#include <cstdint>

#include "base/numlist.h"
#include "files/lst.h"
#include "files/reader.h"
#include "files/sls.h"

struct dnstate;
using dnreader = readerof<dnstate>;
extern template class readerof<dnstate>;

int dnopen(dnreader &r, const char *path);
int dnclose(dnreader &r);
int dnhead(dnreader &r);
int dnitem(dnreader &r, uint32_t n, numlist &list);
// The items the open file declares: 1 to this (0 when closed).
uint32_t dnitems(const dnreader &r);
// The readers whose records and items the open index's lists name (the
// total-stroke index names records of the kanji list, the radical-stroke
// index radicals), told by the caller after the open: a list is held to
// the larger of those that have a file open. Forgotten when the file closes.
void dnlists(dnreader &r, const lstreader *lst, const slsreader *sls);
bool dnisopen(const dnreader &r);
