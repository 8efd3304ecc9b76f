// The scan of a text (--scan): the words of the main text that a text holds,
// read from its start, each the longest the dictionary has there.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// Reads term as a text: from each character, the longest word that the
// dictionary holds (as it stands, or as a base form its deinflection gives
// with a fitting mark; by reading, or by written form where the spelling
// index is), then on after it; a character that no word begins at is
// passed over. Each word goes to out between wordbegin and wordend with its
// first entry (-l its headword, -x its key), then a closing with the count
// of words. 0, -1 when a file cannot be opened, termrefused for an empty
// text or one that is no text of the input code (said why).
int scantext(const char *term, session &s, const request &rq, resultwriter &out);
