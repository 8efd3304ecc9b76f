// Key and headword listings of a whole index (-x, -r, -l without terms).
#pragma once

#include "commands/results.h"

int keylist(resultwriter &out = printer());
int headlist(resultwriter &out = printer());
