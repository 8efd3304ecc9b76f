// Word search (not built yet).
#include "index/wordsearch.h"

int wordsearch(const char *) { return 0; }
