// Suffix-match index builder (-f).
#pragma once

#include <cstddef>

#include "commands/itemreading.h"
#include "files/readers.h"

// The build from the whole-dictionary index, its list and its text, open in
// rs (step 2 reads none of them); 0 or -1 after its message.
int buildrevidx(readerset &rs, const char *outname, int step);
const char *revchars(const char *text);

// The memory budget of a build: every byte it holds at once, 32 MiB unless
// set (0 sets that again); above it the sort spills to scratch files. For the
// tests and benchmarks, which force the spill with a small one. Returns the
// budget it replaces.
size_t revbudget(size_t bytes);
