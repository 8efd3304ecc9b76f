// Full-text search (--text): a term is a query of the full-text index
// (files/fts.h: words and "phrases", all required), and the entries of the
// menu's text that hold it are shown as the word search shows its entries,
// best first.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// Searches the text of the request's menu (the main text or the kanji
// dictionary) for the query term, typed in the request's code: its entries
// in full, or (-l) the first line of each with its position. 0, or -1 after
// a failure message: a query that is empty, holds only wildcards or leaves a
// phrase open, an index that is missing or damaged, a text that cannot be
// read. A build without the full-text index says so.
int textsearch(const char *term, session &s, const request &rq, resultwriter &out);
