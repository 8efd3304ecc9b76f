// Multimedia links: the files that the link marks of an entry name.
#pragma once

#include <cstdint>

#include "commands/results.h"

// Hands each file that a link mark of text names to out (link), and
// linksdone when the text was scanned to its end; -1 when it stopped early.
int showlinks(uint32_t page, uint32_t offset, const char *text, resultwriter &out = printer());
int infdone();
