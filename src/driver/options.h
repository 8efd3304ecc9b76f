// Options from KOTOMARU and the command line into settings; the usage text,
// the version, and the -m / -i lists.
#pragma once

#include <cstdint>
#include <string_view>

// Applies the words of KOTOMARU; -1 (message printed) at the first bad word,
// an unknown letter or long option too, which on the command line ends the
// program with the usage text.
int envopts();
// Applies one option argument ("-" letter value, or "--" name); -1 when
// malformed. An unknown letter or long option, -m / -i with an id that no
// row has, and --help and --version end the program.
int parseopt(const char *arg);
// The same for an argument of the command line followed by next (null when
// it is the last): a bare -d or -g, or a long option whose value is given
// apart, takes next as its value. used is set to the arguments taken, 1 or 2.
int parseoptnext(const char *arg, const char *next, int &used);

// The code of the run: the output code kcode, but UTF-8 with JSON output,
// which the debug reports and the suffix build (reportorbuild) do not use.
int16_t runcode(int16_t kcode, bool json, bool reportorbuild);
// The code of the run that KOTOMARU and the options of the command line
// choose, read ahead of applying them (the letter of each -c, --json and
// --export, -z and -f), from kcode, the code that no -c chooses: where the
// system hands over the arguments in a form of its own, they come in that
// code before they are applied.
int16_t optcode(int16_t kcode, int argc, char **argv);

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
