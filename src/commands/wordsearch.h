// Word search: exact, prefix and suffix match of a reading in an index row.
#pragma once

#include <cstdint>
#include <string>

#include "commands/results.h"
#include "commands/session.h"

// 0 when the search ran (also when it found nothing), -1 when a file cannot
// be opened, termrefused for a malformed or empty term (searchkey has
// said why, if anything). The files are the session's located paths
// (locatewords).
int wordsearch(const char *term, session &s, const request &rq, resultwriter &out);

// Shows element n of a list open in files (its entry, or in the headword
// list its headword and position); false when its LST record cannot be read
// (the caller reports that with lstmissing, since what follows differs by
// match kind).
bool showelement(uint32_t n, termfiles &files, const request &rq, resultwriter &out);
// "LST: "%s"が見つかりません" with the key searched.
void lstmissing(const std::string &key, resultwriter &out);
