// Position display (page.offset terms) and the full-text print (-p).
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// The entry at a page.offset term, from the session's located text.
int showpos(const char *term, session &s, const request &rq, resultwriter &out);
// Every page of the request's menu row, its files located first.
int showall(session &s, const request &rq, resultwriter &out);
