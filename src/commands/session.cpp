// The session: its readers, its kept files and the route of its messages.
// The dictionary's files are read-only while a session lasts, so a page
// cached for one term is as good for the next.
#include "commands/session.h"

#include <utility>

#include "base/fileio.h"
#include "text/fail.h"

session::session(dirlist dirs) : dirs_(std::move(dirs)), route_(&printsink()), readers(&route_) {}

session::~session() {
    releasefiles();
}

void session::releasefiles() {
    for (int k = 0; k < filekinds; k++) {
        if (!held_[k]) continue;
        const readerkind &rk = readerkinds()[static_cast<size_t>(k)];
        if (rk.isopen(readers)) rk.close(readers);
        held_[k].reset();
    }
}

void session::keepfiles(bool keep) {
    if (!keep) releasefiles();
    keep_ = keep;
    // Files kept open are read again and again: they are mapped.
    readers.mapnow(keep);
}

termfiles::termfiles(session &s) : s_(s) {
    rofile::newrequest(); // the files kept open may have changed meanwhile
}

termfiles::~termfiles() {
    // The last kinds first: the information file before the text, the text
    // before its list and index.
    for (int k = filekinds - 1; k >= 0; k--) {
        if (!mine_[k]) continue;
        const readerkind &rk = readerkinds()[static_cast<size_t>(k)];
        if (rk.isopen(s_.readers)) rk.close(s_.readers);
    }
}

int termfiles::open(filekind kind, const char *path) {
    const int k = static_cast<int>(kind);
    const readerkind &rk = readerkindof(kind);
    std::optional<std::string> &held = s_.keep_ ? s_.held_[k] : mine_[k];
    if (held) {
        // A reader closed since (a page it could not read ends the link
        // display) is opened again.
        if (path && *held == path && rk.isopen(s_.readers)) return 0;
        if (rk.isopen(s_.readers)) rk.close(s_.readers);
        held.reset();
    }
    if (rk.open(s_.readers, path) != 0) return -1;
    held = path;
    return 0;
}

int termfiles::idx(const char *path, const char *lstpath) {
    if (open(filekind::idx, path) != 0) return -1;
    idxlist(s_.readers.idx, &s_.readers.lst, lstpath);
    return 0;
}
