// Multimedia links: the files that the link marks of an entry name.
#pragma once

#include <cstdint>

#include "commands/results.h"
#include "commands/session.h"

// Hands each file that a link mark of text names to out (link), and
// linksdone when the text was scanned to its end; -1 when it stopped early.
// The information file (the session's paths.inf) and the link tables are
// opened through files when a mark first needs them, and stay open for the
// next entry of the operation.
int showlinks(termfiles &files, uint32_t page, uint32_t offset, const char *text,
              resultwriter &out);
