// Word search: exact, prefix and suffix match of a reading in an index row.
#pragma once

int wordsearch(const char *term);
