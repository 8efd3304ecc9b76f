// Debug dispatch (-z) and the -zh file header report.
#pragma once

#include "commands/session.h"

// The report of letter for the request's menu and index rows, its files
// located in the session; the page range of the dumps is the settings'.
int debuginfo(int letter, session &s, const request &rq);
