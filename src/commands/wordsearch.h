// Word search: exact, prefix and suffix match of a reading in an index row.
#pragma once

#include "commands/results.h"

// 0 when the search ran (also when it found nothing), -1 when a file cannot
// be opened, termrefused for a malformed or empty term (searchkey has
// printed why, if anything).
int wordsearch(const char *term, resultwriter &out = printer());
