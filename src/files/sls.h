// SLS reader: labelled items, item n for radical n, each with a list of
// element numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "base/numlist.h"
#include "files/lst.h"
#include "files/reader.h"

struct slsstate;
using slsreader = readerof<slsstate>;
extern template class readerof<slsstate>;

int slsopen(slsreader &r, const char *path);
int slsclose(slsreader &r);
int slshead(slsreader &r);
int slsitem(slsreader &r, uint32_t n, numlist &list);
// flag 0: the first item, else the next one; out receives the whole item.
int slsnext(slsreader &r, int flag, std::vector<unsigned char> &out);
// The list reader whose records the open file's lists name, told by the
// caller after the open: while it has a file open, a list is held to its
// records. Forgotten when the file closes.
void slslist(slsreader &r, const lstreader *lst);
// The items the open file has: those its count declares and its file holds.
// A radical list of the stroke index names them; anylength when closed.
uint64_t slsroom(const slsreader &r);
// Label size of the open file's header (0 when closed).
uint32_t slslabelsize(const slsreader &r);
bool slsisopen(const slsreader &r);
