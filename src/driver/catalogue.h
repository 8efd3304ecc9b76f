// The catalogue: the menu table (texts) and the index table (search
// indexes), and the search of the dictionary directories for a file.
#pragma once

#include <string>

#include "driver/settings.h"

struct menurow {
    const char *id;
    const char *title;
    const char *datname;
    const char *infname;
};

struct idxrow {
    const char *id;
    const char *title;
    const char *idxname;
    const char *lstname;
    const char *revidxname; // null: no suffix-match index
    const char *revlstname;
};

constexpr int menucount = 6;
constexpr int idxcount = 38;
extern const menurow menutab[menucount];
extern const idxrow idxtab[idxcount];

// The path of name in subdir of the first dictionary directory that has it.
path_t findfile(const char *subdir, const char *name);
// dir + '/' + subdir + '/' + name (without dir and its '/' when dir is null).
std::string makepath(const char *dir, const char *subdir, const char *name);

// Located paths (settings.h) of the files a word search of the selected menu
// and index rows reads: idxpath, revidxpath, lstpath, revlstpath, datpath,
// infpath.
void locatewords();
// Located paths of the kanji dictionary's fixed files, for its search.
void locatekanji();
