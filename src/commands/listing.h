// Key and headword listings of a whole index (-x, -r, -l without terms).
#pragma once

int keylist();
int headlist();
