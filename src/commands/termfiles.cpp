// Files kept open between terms. Each reader holds one file at a time, so a
// kept reader is known by the path it was opened with; a term that needs
// another file of the same kind closes it and opens its own. The text and
// information files are read-only during a run, so a page cached for one
// term is as good for the next. The information file is opened by the link
// display itself; it is kept only while the menu's path stays the same.
#include "commands/termfiles.h"

#include <optional>
#include <string>

#include "base/catalogue.h"
#include "commands/links.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/inf.h"
#include "files/lst.h"

namespace {
struct heldstate {
    bool keep = false;
    // The path of each reader kept open; none: not kept.
    std::optional<std::string> idx, lst, dat, inf;
};
heldstate hs;

int use(std::optional<std::string> &held, bool &mine, const char *path, int (*open)(const char *),
        int (*close)()) {
    if (held) {
        if (hs.keep && path && *held == path) return 0;
        close();
        held.reset();
    }
    if (open(path) != 0) return -1;
    if (hs.keep)
        held = path;
    else
        mine = true;
    return 0;
}
} // namespace

termfiles::termfiles() {
    // An information file kept for another menu's text is not this one's.
    if (hs.inf && (!infpath || *hs.inf != *infpath)) {
        if (infisopen()) infclose();
        hs.inf.reset();
    }
}

termfiles::~termfiles() {
    if (hs.keep) {
        if (infisopen() && infpath) hs.inf = *infpath;
    } else {
        infdone();
    }
    if (dat_) datclose();
    if (lst_) lstclose();
    if (idx_) idxclose();
}

int termfiles::idx(const char *path) {
    return use(hs.idx, idx_, path, idxopen, idxclose);
}
int termfiles::lst(const char *path) {
    return use(hs.lst, lst_, path, lstopen, lstclose);
}
int termfiles::dat(const char *path) {
    return use(hs.dat, dat_, path, datopen, datclose);
}

void releasefiles() {
    if (hs.idx) idxclose();
    if (hs.lst) lstclose();
    if (hs.dat) datclose();
    if (hs.inf && infisopen()) infclose();
    const bool keep = hs.keep;
    hs = heldstate{};
    hs.keep = keep;
}

void keepfiles(bool keep) {
    if (!keep) releasefiles();
    hs.keep = keep;
}
