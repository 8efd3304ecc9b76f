// Word search: exact, prefix and suffix match of a reading in an index row.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// 0 when the search ran (also when it found nothing), -1 when a file cannot
// be opened, termrefused for a malformed or empty term (searchkey has
// said why, if anything). The files are the session's located paths
// (locatewords).
int wordsearch(const char *term, session &s, const request &rq, resultwriter &out);
