// Spelling index builder (--build-spelling).
#pragma once

#include "files/readers.h"

// Builds the spelling index of the whole dictionary under outname in the
// current directory, from the list open in rs (every record's headword) and
// its text (the first line of an entry whose headword was cut), in the
// geometry of its open forward index; the driver opens and closes the
// three. 0 when the index was made, -1 after the message of what failed.
int buildspelling(readerset &rs, const char *outname);

// The memory budget of the keys' sort: every byte it holds at once, 24 MiB
// unless set (0 sets that again); above it the sort spills to scratch
// files. For the tests and benchmarks, which force the spill with a small
// one. Returns the budget it replaces.
size_t spellbudget(size_t bytes);
