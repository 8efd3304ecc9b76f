// External characters: the built-in substitutes, the -g file, the -zg dump,
// and the two-digit hexadecimal reader shared with the search-term parser.
#pragma once

// Two hex digits at *p: 0..255, or -1; *p advances past what was read.
int hexbyte(const char **p);
int setgaiji(const char *entry);
int loadgaiji();
int readgaiji();
int dumpgaiji();
