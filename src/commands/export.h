// The whole text of the selected menu as entries, for a front end to write
// out as data: every entry of the selected index's list, once per text
// position, in list order; for the whole-dictionary list and the kanji
// dictionary then every entry of the text that no record names, in text
// order; a text without a search index (the front matter) as one entry.
#pragma once

#include <cstdint>

#include "commands/results.h"
#include "commands/session.h"

// Hands every entry of the request's menu and index rows to out (entry,
// then its links), the files located in the session first. progress, when
// given, is told now and then how far the export has come (done of total
// records, then of total pages for the pass over the text). 0, or -1 when a
// file cannot be opened (its reader has said why).
int exporttext(session &s, const request &rq, resultwriter &out,
               void (*progress)(const char *what, uint64_t done, uint64_t total) = nullptr);
