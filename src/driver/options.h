// Options from KOTOMARU and the command line into settings; the usage text
// and the -m / -i lists.
#pragma once

// Applies the words of KOTOMARU; -1 (message printed) at the first bad word.
int envopts();
// Applies one option argument ("-" letter value); -1 when malformed. An
// unknown letter, or -m / -i with an id that no row has, ends the program.
int parseopt(const char *arg);
// Prints the usage text (with its debug lines when -v or -z was given);
// the driver installs it as what usage() prints.
void printusage();

// Numbers of -w, -f and -z stop growing here: a longer digit string reads
// as this much (then, where the field is 16-bit, as the field's maximum).
constexpr long optnummax = 999999999L;
