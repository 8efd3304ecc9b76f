// Options from KOTOMARU and the command line into settings; the usage text.
#pragma once

int envopts();
int parseopt(const char *arg);
// Prints the usage text and ends the program with status 1.
[[noreturn]] void usage();
