// DAT reader (not built yet).
#include "data/dat.h"

std::string entrybuf;
int datopen(const char *) { return -1; }
int datclose() { return -1; }
int dathead() { return -1; }
int datpage(uint32_t) { return -1; }
int dattext(uint32_t, uint32_t, std::string &) { return -1; }
int datdump(uint32_t, uint32_t) { return -1; }
char *datgetpage() { return nullptr; }
uint32_t datgetlen() { return 0; }
uint32_t datgetcount() { return 0; }
