// Radical list (-b): every radical of the kanji dictionary with the number
// that the kanji search's third field accepts after a dot.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

// The list from list/dl330.sls, located in the session; 0, or -1 when the
// file cannot be opened (the SLS reader has said why).
int bushulist(session &s, const request &rq, resultwriter &out);
