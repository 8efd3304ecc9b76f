// Search terms to their commands: in the main text a term that begins with
// a digit is a text position for the position display and any other a word
// for the word search; in the kanji dictionary the others go to the kanji
// search; with --text every term is a full-text query of the menu's text.
// The program's terms and those of a server pass through here.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// Locates in the session the files the request's menu's terms read; false
// for a menu whose terms no command takes.
bool termsetup(session &s, const request &rq);
// One term, between out.termbegin and out.termend: the command's result
// (termrefused after out.refused() for a malformed term). The session's
// messages go to out meanwhile.
int searchterm(const char *term, session &s, const request &rq, resultwriter &out);
