// Key and headword listings of a whole index (-x, -r, -l without terms).
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// Each locates its files in the session first.
int keylist(session &s, const request &rq, resultwriter &out);
int headlist(session &s, const request &rq, resultwriter &out);
