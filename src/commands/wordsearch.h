// Word search: exact, prefix and suffix match of a reading in an index row.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// The line by which an entry's text marks its word as common (what the
// EDICT importer writes for (P)): a request with commonfirst shows such
// entries before the others filed under the same key.
constexpr char commonmark[] = "〔常用〕";

// 0 when the search ran (also when it found nothing), -1 when a file cannot
// be opened, termrefused for a malformed or empty term (searchkey has
// said why, if anything). The files are the session's located paths
// (locatewords).
int wordsearch(const char *term, session &s, const request &rq, resultwriter &out);
