// Suffix-match index builder (-f).
#pragma once

#include <cstddef>

#include "files/readers.h"

// The build from the whole-dictionary index, its list and its text, open in
// rs (step 2 reads none of them); 0 or -1 after its message.
int buildrevidx(readerset &rs, const char *outname, int step);
const char *kanaread(const char *text);
const char *revchars(const char *text);
const char *findchars(const char *text, const char *set);

// The memory budget of a build: every byte it holds at once, 32 MiB unless
// set (0 sets that again); above it the sort spills to scratch files. For the
// tests and benchmarks, which force the spill with a small one. Returns the
// budget it replaces.
size_t revbudget(size_t bytes);
