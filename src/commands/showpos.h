// Position display (page.offset terms) and the full-text print (-p).
#pragma once

#include "commands/results.h"

int showpos(const char *term, resultwriter &out = printer());
int showall(resultwriter &out = printer());
