// The reader sets, the table of file kinds, and closing them all.
#include "files/readers.h"

#include <cstring>
#include <iterator>
#include <mutex>

#include "base/workqueue.h"
#include "text/output.h"

namespace {

// Every reader set there is, for closeallreaders; sets are made and ended
// by any thread (a server's workers).
std::mutex setslock;
readerset *sets = nullptr;

// One row of the kind table, from the member of the set that holds the
// reader, the reader's own functions, and what tells an opened reader
// about the others that bound its lists (null: nothing).
template <auto member, auto openfn, auto closefn, auto headfn, auto isopenfn, auto wirefn>
constexpr readerkind kindrow(const char *name, bool hashead = true) {
    return {name,
            [](readerset &s, const char *path) {
                const int rc = openfn(s.*member, path);
                if (rc == 0) wirefn(s);
                return rc;
            },
            [](readerset &s) { return closefn(s.*member); },
            hashead ? +[](readerset &s) { return headfn(s.*member); } : nullptr,
            [](const readerset &s) { return isopenfn(s.*member); }};
}

// For a kind whose reader needs to be told nothing, or has no report.
void nowire(readerset &) {}
int nohead(linkreader &) {
    return -1;
}

void wireidx(readerset &s) {
    idxlist(s.idx, &s.lst, nullptr);
}
void wiredn(readerset &s) {
    dnlists(s.dn, &s.lst, &s.sls);
}
void wiresls(readerset &s) {
    slslist(s.sls, &s.lst);
}

const readerkind kinds[] = {
    kindrow<&readerset::idx, idxopen, idxclose, idxhead, idxisopen, wireidx>("idx"),
    kindrow<&readerset::lst, lstopen, lstclose, lsthead, lstisopen, nowire>("lst"),
    kindrow<&readerset::dat, datopen, datclose, dathead, datisopen, nowire>("dat"),
    kindrow<&readerset::inf, infopen, infclose, infhead, infisopen, nowire>("inf"),
    kindrow<&readerset::dn, dnopen, dnclose, dnhead, dnisopen, wiredn>("dn"),
    kindrow<&readerset::sls, slsopen, slsclose, slshead, slsisopen, wiresls>("sls"),
    kindrow<&readerset::link, linkopen, linkclose, nohead, linkisopen, nowire>("dhlink", false),
#if KOTOMARU_FTS
    kindrow<&readerset::fts, ftsopen, ftsclose, ftshead, ftsisopen, nowire>("fts"),
#endif
};

} // namespace

readerset::readerset(msgsink *msgs)
    : idx(msgs), lst(msgs), dat(msgs), inf(msgs), dn(msgs), sls(msgs), link(msgs)
#if KOTOMARU_FTS
      ,
      fts(msgs)
#endif
{
    std::lock_guard<std::mutex> lock(setslock);
    next_ = sets;
    if (sets) sets->prev_ = this;
    sets = this;
}

readerset::~readerset() {
    {
        std::lock_guard<std::mutex> lock(setslock);
        if (prev_)
            prev_->next_ = next_;
        else
            sets = next_;
        if (next_) next_->prev_ = prev_;
    }
    closereaders(*this);
}

void readerset::mapnow(bool map) {
    idx.mapnow = lst.mapnow = dat.mapnow = inf.mapnow = map;
    dn.mapnow = sls.mapnow = link.mapnow = map;
}

static_assert(std::size(kinds) == filekinds);

std::span<const readerkind> readerkinds() {
    return kinds;
}

const readerkind &readerkindof(filekind k) {
    return kinds[static_cast<int>(k)];
}

const readerkind *readerkindof(const char *name) {
    for (const readerkind &k : kinds)
        if (name && std::strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

void closereaders(readerset &s) {
    for (const readerkind &k : kinds)
        if (k.isopen(s)) k.close(s);
}

void closeallreaders() {
    std::lock_guard<std::mutex> lock(setslock);
    for (readerset *s = sets; s; s = s->next_)
        closereaders(*s);
}

void closeall() {
    kflush();
    stopworkers();
    closeallreaders();
}
