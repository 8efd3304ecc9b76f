// Options from KOTOMARU and the command line into settings; the usage text,
// the version, and the -m / -i lists.
#pragma once

#include <string_view>

// Applies the words of KOTOMARU; -1 (message printed) at the first bad word.
int envopts();
// Applies one option argument ("-" letter value, or "--" name); -1 when
// malformed. An unknown letter or long option, -m / -i with an id that no
// row has, and --help and --version end the program.
int parseopt(const char *arg);
// The same for an argument of the command line followed by next (null when
// it is the last): a bare -d or -g, or a long option whose value is given
// apart, takes next as its value. used is set to the arguments taken, 1 or 2.
int parseoptnext(const char *arg, const char *next, int &used);

// The usage text (with its debug lines when -v or -z was given); the driver
// installs it as what usage() prints.
void printusage();
// The program's name, version and date, and the build's own version.
void printversion();
void setbuildversion(const char *v);
// The -m list, and the -i list of the rows whose id begins with prefix (all
// rows when none does). They only print: -m and -i with an unknown id then
// end the program with status 1.
void printmenulist();
void printidxlist(std::string_view prefix);

// Numbers of -w, -f and -z stop growing here: a longer digit string reads
// as this much (then, where the field is 16-bit, as the field's maximum).
constexpr long optnummax = 999999999L;
